#include "noyau/instance_unique.h"

#include "acces_serveur/entrepot.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

const QByteArray demande = "premier-plan\n";
const QByteArray reponse = "ok\n";
// A request is one short line; a client that sends more is not one of ours.
constexpr qint64 tailleMaximale = 64;
// Between two attempts to reach a first start that holds the lock but is not listening yet.
constexpr auto intervalleAppels = 50ms;

// Who runs the program, whatever its environment says.
QString utilisateur()
{
#ifdef Q_OS_WIN
    wchar_t nom[257];
    DWORD taille = 257;
    return GetUserNameW(nom, &taille) ? QString::fromWCharArray(nom) : qEnvironmentVariable("USERNAME");
#else
    return QString::number(::getuid());
#endif
}

QString empreinte(const QString &texte)
{
    return QString::fromLatin1(QCryptographicHash::hash(texte.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// Gives the first start the right to take the foreground, which Windows grants only to the program
// the user has just started: this one.
void cederLePremierPlan(const QLockFile &verrou)
{
#ifdef Q_OS_WIN
    qint64 pid = 0;
    if (verrou.getLockInfo(&pid, nullptr, nullptr) && pid > 0)
        AllowSetForegroundWindow(static_cast<DWORD>(pid));
#else
    Q_UNUSED(verrou);
#endif
}

} // namespace

InstanceUnique::InstanceUnique(std::chrono::milliseconds patience, QObject *parent)
    : InstanceUnique(repertoireDonnees(), patience, parent)
{
}

InstanceUnique::InstanceUnique(const QString &repertoire, std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent), m_repertoire(repertoire), m_patience(patience), m_verrou(cheminVerrou(repertoire))
{
    // Held for the life of the program, so a lock is stale only when its process is gone (or the
    // machine restarted), never because of its age.
    m_verrou.setStaleLockTime(0ms);
    prendreOuAppeler();
}

InstanceUnique::~InstanceUnique()
{
    // The channel closes before the lock goes: a start that takes the lock next finds no one answering
    // in the old name.
    delete m_serveur;
    m_serveur = nullptr;
}

QString InstanceUnique::cheminVerrou(const QString &repertoire)
{
    return QDir(repertoire).filePath(QStringLiteral("velmarin.verrou"));
}

QString InstanceUnique::nomCanal(const QString &repertoire)
{
    const QFileInfo info(repertoire);
    QString chemin = info.canonicalFilePath();
    if (chemin.isEmpty())
        chemin = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    chemin = chemin.toCaseFolded(); // one directory, however its path is spelled
#endif
    const QString nom = QStringLiteral("velmarin-") + empreinte(utilisateur() + u'\n' + chemin);
#ifndef Q_OS_WIN
    // In the user's own runtime folder rather than the shared temporary one: no other user can take
    // the name or reach the socket, and a socket left by a killed program goes with the session.
    // A socket path holds 104 bytes on some systems: room left for the name.
    const QString prive = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!prive.isEmpty() && QFile::encodeName(prive).size() <= 64)
        return QDir(prive).filePath(nom);
#endif
    return nom;
}

void InstanceUnique::prendreOuAppeler()
{
    // tryLock removes a lock whose process is gone, and fails at once while it lives.
    if (m_verrou.tryLock(0ms)) {
        ecouter();
        return;
    }
    if (m_verrou.error() != QLockFile::LockFailedError) {
        // The directory refuses the lock file (its write test passed, so this is rare): running
        // unguarded is better than not running at all.
        return;
    }
    cederLePremierPlan(m_verrou);
    m_issue = appeler() ? Issue::avertie : Issue::muette;
}

void InstanceUnique::ecouter()
{
    m_serveur = new QLocalServer(this);
    m_serveur->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_serveur, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
    const QString nom = nomCanal(m_repertoire);
    if (!m_serveur->listen(nom)) {
        // A socket file left by a start that was killed; ours to remove, since we hold the lock.
        QLocalServer::removeServer(nom);
        m_serveur->listen(nom);
    }
    // Should it still fail, the program runs; a later start will say that it did not answer.
}

void InstanceUnique::accueillir()
{
    while (QLocalSocket *client = m_serveur->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { lire(client); });
    }
}

void InstanceUnique::lire(QLocalSocket *client)
{
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > tailleMaximale) {
            client->abort();
            client->deleteLater();
        }
        return;
    }
    if (client->readLine(tailleMaximale + 1) == demande) {
        emit premierPlanDemande();
        client->write(reponse);
    }
    // Closes once the answer is written.
    client->disconnectFromServer();
}

bool InstanceUnique::appeler()
{
    // Runs the event loop while it waits: a first start in this same process (a test) answers too.
    const QString nom = nomCanal(m_repertoire);
    QLocalSocket client;
    QEventLoop boucle;
    QByteArray recu;
    bool averti = false;
    QTimer rappel;
    rappel.setSingleShot(true);
    rappel.setInterval(intervalleAppels);
    QTimer fin;
    fin.setSingleShot(true);

    connect(&client, &QLocalSocket::connected, &client, [&] { client.write(demande); });
    connect(&client, &QLocalSocket::readyRead, &client, [&] {
        recu += client.read(tailleMaximale);
        if (recu.contains('\n')) {
            averti = recu == reponse;
            boucle.quit();
        }
    });
    // Not listening yet (it took the lock a moment ago), or gone before it answered: try again
    // until the time is up.
    connect(&client, &QLocalSocket::errorOccurred, &client, [&] {
        if (!rappel.isActive())
            rappel.start();
    });
    connect(&rappel, &QTimer::timeout, &client, [&] {
        if (averti)
            return;
        client.abort();
        recu.clear();
        client.connectToServer(nom);
    });
    connect(&fin, &QTimer::timeout, &boucle, &QEventLoop::quit);

    fin.start(m_patience);
    client.connectToServer(nom);
    if (!averti && fin.isActive())
        boucle.exec();
    client.abort();
    return averti;
}

void amenerAuPremierPlan(QWidget &fenetre)
{
    // A maximized window stays maximized.
    fenetre.setWindowState(fenetre.windowState() & ~Qt::WindowMinimized);
    fenetre.show();
    fenetre.raise();
    fenetre.activateWindow();
    // A dialog in progress stays the window to answer.
    if (QWidget *dialogue = QApplication::activeModalWidget(); dialogue && dialogue != &fenetre) {
        dialogue->raise();
        dialogue->activateWindow();
    }
}

void signalerInstanceMuette(const QString &repertoire)
{
    const QString message =
        QStringLiteral("VELMARIN est déjà ouvert avec le dossier de données « %1 », mais ne répond pas : sa "
                       "fenêtre n’a pas pu être mise au premier plan. Fermez-la, ou arrêtez le programme "
                       "s’il est bloqué, puis relancez VELMARIN.")
            .arg(QDir::toNativeSeparators(repertoire));
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
    // Without a screen (offscreen, minimal) a box would wait for a click that cannot come.
    const QString plateforme = QGuiApplication::platformName();
    if (plateforme == QLatin1String("offscreen") || plateforme == QLatin1String("minimal"))
        return;
    QMessageBox boite(QMessageBox::Information, QStringLiteral("VELMARIN"),
                      QStringLiteral("VELMARIN est déjà ouvert…"), QMessageBox::Ok);
    boite.setInformativeText(QStringLiteral("Sa fenêtre ne répond pas et n’a pas pu être mise au premier plan. "
                                            "Fermez-la, ou arrêtez le programme s’il est bloqué, puis relancez "
                                            "VELMARIN."));
    boite.exec();
}
