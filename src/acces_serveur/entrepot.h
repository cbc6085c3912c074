#pragma once

#include "acces_serveur/instants.h"

#include <QFileDevice>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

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

    // The file is tiny and every call finishes its work before returning: a save started is a save
    // done, so the file always holds the latest snapshot whole. The file is a cache, so its failures
    // stop nothing; they are only reported.

    // Reads the session file, the first time only; a damaged file counts as empty.
    void charger();
    // Writes the jar and the resume record as they are now; false when the file could not be written
    // (the one before it, or none, stays).
    bool enregistrer();
    // Empties the jar and the resume record and deletes the session file; false when the file stays.
    bool vider();

    // Applies one answer's Set-Cookie headers and saves the jar when it changed.
    void ranger(const QUrl &adresse, const QList<QByteArray> &enTetesSetCookie, const QString &hoteAttendu);
    std::optional<QString> enTeteCookie(const QUrl &adresse, bool securise) const;

private:
    QByteArray instantane() const;
    void oublierTout();

    QString m_fichier;
    Retrecissement m_retrecir;
    QList<Temoin> m_temoins;
    bool m_charge = false;
};

// The data directory: first writable candidate, else the temporary directory.
QString repertoireDonnees();
QStringList candidatsDonnees();
