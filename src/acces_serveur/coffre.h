#pragma once

// The platform's secret store, where a remembered device keeps its space code: the Secret Service
// (through QtKeychain) on Linux, the Credential Manager on Windows. Never a file of ours.
//
// A store that cannot answer now (none on this desktop, a locked keyring, an unlock prompt the user
// dismissed) is not the same as a store that holds nothing: the first means "nothing kept this
// time", and a code kept earlier stays where it is.

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

struct LectureCoffre
{
    enum class Issue { code, aucun, indisponible };
    Issue issue = Issue::indisponible;
    std::optional<QString> code; // only with Issue::code

    static LectureCoffre trouve(QString code) { return {Issue::code, std::move(code)}; }
    static LectureCoffre aucun() { return {Issue::aucun, std::nullopt}; }
    static LectureCoffre indisponible() { return {Issue::indisponible, std::nullopt}; }
};

class Coffre
{
public:
    virtual ~Coffre() = default;

    // True once the store holds the code; false when nothing was kept this time.
    virtual QCoro::Task<bool> garder(QString code) = 0;
    virtual QCoro::Task<LectureCoffre> lire() = 0;
    // Removes the code; a store that cannot answer keeps whatever it held.
    virtual QCoro::Task<> oublier() = 0;
};

// The store of this platform, its entry named after the site (a code is only ever sent back to the
// site that accepted it).
std::unique_ptr<Coffre> coffreDeLaPlateforme(const QString &adresseSite);

// The entry's name in the store for that site.
QString entreeDuCoffre(const QString &adresseSite);
