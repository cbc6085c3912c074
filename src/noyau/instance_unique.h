#pragma once

// One running program per user and data directory. The first start holds a kernel lock on a file in
// the data directory for its whole life (verrou_exclusif.h) and listens on a local channel; a later
// start asks it, through that channel, to come to the front, and leaves before anything reads or
// writes the session file: two windows saving one session file would each overwrite what the other
// did (a logout among it).
//
// The channel lives only in a folder of the user's alone (prive::dossierPrive), never under a name in
// a shared folder that another user could take first; without such a folder there is no channel, and
// a later start that finds the lock held says so. The channel is bounded: a connection that says
// nothing is closed after a while, and only a few are served at once.

#include "noyau/verrou_exclusif.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QWidget;

class InstanceUnique : public QObject
{
    Q_OBJECT
public:
    enum class Issue {
        seule,   // this start holds the lock (or has nothing on disk to guard): it runs
        avertie, // another start holds it and has brought its window to the front
        muette,  // another start holds it but did not answer in time
    };

    // Long enough for a first start that is still building its window on a busy machine.
    static constexpr std::chrono::milliseconds patienceParDefaut{5000};
    // A start that finds the lock held and no channel to call waits only for a holder that is closing.
    static constexpr std::chrono::milliseconds patienceSansCanal{1000};
    // A connection to the channel that has not sent its request by then is closed.
    static constexpr std::chrono::milliseconds delaiInactivite{2000};
    // Connections served at once; any more are closed as they come.
    static constexpr int connexionsMax = 8;

    // Chooses the data directory as the session file will, then takes its lock or calls its holder.
    explicit InstanceUnique(std::chrono::milliseconds patience = patienceParDefaut, QObject *parent = nullptr);
    // The same for a directory already chosen (empty: nothing on disk, nothing to guard).
    explicit InstanceUnique(const QString &repertoire, std::chrono::milliseconds patience = patienceParDefaut,
                            QObject *parent = nullptr);
    ~InstanceUnique() override;

    Issue issue() const { return m_issue; }
    // The directory the session file goes in: empty when the program must keep nothing on disk (no
    // trustworthy directory, or a lock file planted by someone else).
    const QString &repertoire() const { return m_repertoire; }

    // The lock file of a data directory.
    static QString cheminVerrou(const QString &repertoire);
    // The local channel of a data directory: one per user and directory, short enough for a Windows
    // pipe name and a Unix socket path, in the user's private folder; absent when there is none.
    static std::optional<QString> nomCanal(const QString &repertoire);

signals:
    // A later start asked this one to come to the front. It is answered once the handlers have run.
    void premierPlanDemande();

private:
    void prendreOuAppeler();
    void ecouter();
    void accueillir();
    void lire(QLocalSocket *client);
    Issue appeler();

    QString m_repertoire;
    std::chrono::milliseconds m_patience;
    VerrouExclusif m_verrou;
    QLocalServer *m_serveur = nullptr;
    int m_connexions = 0;
    Issue m_issue = Issue::seule;
};

// Restores a window if it was minimized, raises it and asks for the focus (a desktop that refuses
// focus to a program in the background still flags it).
void amenerAuPremierPlan(QWidget &fenetre);

// Tells the user that VELMARIN is already open but did not answer: on the standard error stream,
// and in a small box where there is a screen to show it on (a start from the desktop has no terminal).
void signalerInstanceMuette(const QString &repertoire);
