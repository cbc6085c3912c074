#pragma once

#include "acces_serveur/fichiers_prives.h"
#include "acces_serveur/instants.h"

#include <QFileDevice>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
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

// The resume record: what the opening state machine notes through the jar's operations.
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
//
// Saves are coalesced: a change schedules one save a short while later (on the window's thread, as
// everything else), and the changes made meanwhile join it; a cookie whose expiry alone moved waits
// for the next real change. What is pending is written when the jar goes away, and a logout
// (vider) drops it with the file. Every save writes the whole snapshot of its moment through an
// atomic replace, so the file always holds one complete snapshot.
class Entrepot
{
public:
    // Between a change and its save.
    static constexpr std::chrono::milliseconds delaiSauvegarde{1000};

    // Chooses the data directory at once (with its write test).
    Entrepot();
    using Retrecissement = prive::Retrecissement;
    // Narrows a new session file to its owner; false where the file system cannot.
    static bool retrecirAuProprietaire(QFileDevice &fichier);

    // Uses the given directory as it is; an empty one keeps nothing on disk (no trustworthy
    // directory was found). For tests, which may also stand in for the file system's narrowing.
    explicit Entrepot(const QString &repertoire, Retrecissement retrecir = retrecirAuProprietaire);
    // Writes what is pending.
    ~Entrepot();
    Entrepot(const Entrepot &) = delete;
    Entrepot &operator=(const Entrepot &) = delete;

    // Empty when nothing is kept on disk.
    const QString &fichier() const { return m_fichier; }
    const QList<Temoin> &temoins() const { return m_temoins; }
    const Reprise &reprise() const { return m_reprise; }
    bool charge() const { return m_charge; }

    // The resume record's updates; each schedules a save when it changes something. A failed
    // save is not the caller's concern: the file is a cache.
    // A version answer: the reference it served, or none.
    void noterReferenceVue(const std::optional<QString> &reference);
    // A space opened: the account type the user chose and the space's label.
    void noterEspaceOuvert(const QString &typeCompte, const QString &libelleEspace);
    // A member connected.
    void noterMembreConnecte(const QString &id, const QString &prenom);

    // Reads the session file, the first time only; a damaged or untrusted file counts as empty.
    void charger();
    // Writes the jar and the resume record as they are now, and drops any pending save; false
    // when the file could not be written (the one before it, or none, stays).
    bool enregistrer();
    // A save is scheduled (written by the timer, or when the jar ends where no event loop runs).
    bool sauvegardeProgrammee() const { return m_changementsEnAttente; }
    // A save is scheduled, or a change of expiry waits for one.
    bool sauvegardeEnAttente() const { return sauvegardeProgrammee() || m_expirationsEnAttente; }
    // Empties the jar and the resume record, drops any pending save and deletes the session
    // file; false when the file stays.
    bool vider();

    // Applies one answer's Set-Cookie headers; a change schedules a save.
    void ranger(const QUrl &adresse, const QList<QByteArray> &enTetesSetCookie, const QString &hoteAttendu);
    std::optional<QString> enTeteCookie(const QUrl &adresse, bool securise) const;

private:
    QByteArray instantane() const;
    void oublierTout();
    void programmer();

    QString m_fichier;
    Retrecissement m_retrecir;
    QList<Temoin> m_temoins;
    Reprise m_reprise;
    bool m_charge = false;
    QTimer m_minuterie;
    bool m_changementsEnAttente = false;
    bool m_expirationsEnAttente = false;
};

// The data directory: the first candidate that is the user's own and passes the write test. Then, on
// Windows, the temporary directory (per user there); elsewhere a folder of the user's alone
// (prive::dossierPrive), or none at all (empty): the program then keeps nothing on disk.
QString repertoireDonnees();
QStringList candidatsDonnees();
