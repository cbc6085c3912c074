#pragma once

#include <QFileDevice>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// An instant in UTC with microsecond precision: the session file keeps microseconds, QDateTime cannot.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;
Instant maintenant();

// One stored cookie. Immutable once built.
struct Temoin
{
    QString nom;
    QString valeur;
    Instant expireLe;
    QString domaine;
    QString chemin = QStringLiteral("/");
    bool securise = false;

    bool vivant() const;

    static std::optional<Temoin> depuisJson(const QJsonObject &objet);
    QJsonObject versJson() const;
};

// The resume record, updated directly by the opening state machine.
struct Reprise
{
    std::optional<QString> typeCompte;
    std::optional<QString> libelleEspace;
    std::optional<QString> dernierMembreId;
    std::optional<QString> dernierMembrePrenom;
    std::optional<QString> referenceVue;

    static Reprise depuisJson(const QJsonObject &objet);
    QJsonObject versJson() const;

    friend bool operator==(const Reprise &, const Reprise &) = default;
};

// The cookie jar and its session file "temoins.json".
class Entrepot
{
public:
    // Chooses the data directory at once (with its write test).
    Entrepot();
    // Narrows a new session file to its owner; false where the file system cannot.
    using Retrecissement = std::function<bool(QFileDevice &)>;
    static bool retrecirAuProprietaire(QFileDevice &fichier);

    // Uses the given directory as it is; for tests, which may also stand in for the file system's
    // narrowing.
    explicit Entrepot(const QString &repertoire, Retrecissement retrecir = retrecirAuProprietaire);

    const QString &fichier() const { return m_fichier; }
    const QList<Temoin> &temoins() const { return m_temoins; }
    bool charge() const { return m_charge; }

    Reprise reprise;

    QCoro::Task<> charger();
    QCoro::Task<> enregistrer();
    QCoro::Task<> vider();

    void ranger(const QUrl &adresse, const QList<QByteArray> &enTetesSetCookie, const QString &hoteAttendu);
    std::optional<QString> enTeteCookie(const QUrl &adresse, bool securise) const;

private:
    QByteArray instantane() const;
    bool ecrire(const QByteArray &contenu) const;
    void oublierTout();

    QString m_fichier;
    Retrecissement m_retrecir;
    QList<Temoin> m_temoins;
    bool m_charge = false;
};

// The data directory: first writable candidate, else the temporary directory.
QString repertoireDonnees();
QStringList candidatsDonnees();

// ISO 8601 reader shared by the session file and the "expires=" attribute. Every instant read is held
// within the years 0000 to 9999 (a farther one is clamped to the nearest bound).
std::optional<Instant> lireIso8601(const QString &texte);
// The HTTP date of "expires=" (RFC 6265's reading, which takes the obsolete forms too), in UTC.
std::optional<Instant> lireDateHttp(const QString &texte);
// depart + secondes, clamped to the same bounds as the readers; never overflows.
Instant decalerBorne(Instant depart, qint64 secondes);
// UTC writing with milliseconds, and microseconds when there are some.
QString ecrireIso8601(Instant instant);
