#pragma once

// One running program per user and data directory. The first start holds a lock file in the data
// directory for its whole life and listens on a local channel; a later start asks it, through that
// channel, to come to the front, and leaves before anything reads or writes the session file: two
// windows saving one session file would each overwrite what the other did (a logout among it).

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;
class QWidget;

class InstanceUnique : public QObject
{
    Q_OBJECT
public:
    enum class Issue {
        seule,   // this start holds the lock: it runs
        avertie, // another start holds it and has brought its window to the front
        muette,  // another start holds it but did not answer in time
    };

    // Long enough for a first start that is still building its window on a busy machine.
    static constexpr std::chrono::milliseconds patienceParDefaut{5000};

    // Chooses the data directory as the session file will, then takes its lock or calls its holder.
    explicit InstanceUnique(std::chrono::milliseconds patience = patienceParDefaut, QObject *parent = nullptr);
    // The same for a directory already chosen.
    explicit InstanceUnique(const QString &repertoire, std::chrono::milliseconds patience = patienceParDefaut,
                            QObject *parent = nullptr);
    ~InstanceUnique() override;

    Issue issue() const { return m_issue; }
    const QString &repertoire() const { return m_repertoire; }

    // The lock file of a data directory.
    static QString cheminVerrou(const QString &repertoire);
    // The local channel of a data directory: one per user and directory, short enough for a Windows
    // pipe name and a Unix socket path (in the user's runtime folder, else the temporary one).
    static QString nomCanal(const QString &repertoire);

signals:
    // A later start asked this one to come to the front. It is answered once the handlers have run.
    void premierPlanDemande();

private:
    void prendreOuAppeler();
    void ecouter();
    void accueillir();
    void lire(QLocalSocket *client);
    bool appeler();

    QString m_repertoire;
    std::chrono::milliseconds m_patience;
    QLockFile m_verrou;
    QLocalServer *m_serveur = nullptr;
    Issue m_issue = Issue::seule;
};

// Restores a window if it was minimized, raises it and asks for the focus (a desktop that refuses
// focus to a program in the background still flags it).
void amenerAuPremierPlan(QWidget &fenetre);

// Tells the user that VELMARIN is already open but did not answer: on the standard error stream,
// and in a small box where there is a screen to show it on (a start from the desktop has no terminal).
void signalerInstanceMuette(const QString &repertoire);
