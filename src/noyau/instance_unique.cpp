#include "noyau/instance_unique.h"

#include "acces_serveur/entrepot.h"
#include "acces_serveur/fichiers_prives.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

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
// Room for a Unix socket path: 104 bytes on some systems, the terminating zero included.
constexpr qsizetype longueurSocketMax = 103;

// Who runs the program, whatever its environment says.
QString utilisateur()
{
#ifdef Q_OS_WIN
    wchar_t nom[257];
    DWORD taille = 257;
    return GetUserNameW(nom, &taille) ? QString::fromWCharArray(nom) : qEnvironmentVariable("USERNAME");
#else
    return QString::number(::geteuid());
#endif
}

QString empreinte(const QString &texte)
{
    return QString::fromLatin1(QCryptographicHash::hash(texte.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// Gives the first start the right to take the foreground, which Windows grants only to the program
// the user has just started: this one. The first start is the process serving the pipe.
void cederLePremierPlan([[maybe_unused]] const QLocalSocket &client)
{
#ifdef Q_OS_WIN
    ULONG pid = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(client.socketDescriptor()), &pid) && pid > 0)
        AllowSetForegroundWindow(pid);
#endif
}

#ifdef Q_OS_WIN
// The user a process runs as (its token's TOKEN_USER); empty when it cannot be read, with `refuse`
// set when that is because access was denied.
std::vector<BYTE> utilisateurDe(HANDLE processus, bool &refuse)
{
    HANDLE jeton = nullptr;
    if (!OpenProcessToken(processus, TOKEN_QUERY, &jeton)) {
        refuse = GetLastError() == ERROR_ACCESS_DENIED;
        return {};
    }
    DWORD taille = 0;
    GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    std::vector<BYTE> tampon(taille);
    if (taille == 0 || !GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille))
        tampon.clear();
    CloseHandle(jeton);
    return tampon;
}
#endif

// False when the channel is known to be served by another user's process. A pipe name is global on
// Windows, so anyone may create it first and answer for the window, or stay silent; elsewhere the
// channel's private folder already rules that out. What cannot be told is not held against it.
bool servieParLUtilisateur([[maybe_unused]] const QLocalSocket &client)
{
#ifdef Q_OS_WIN
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(client.socketDescriptor()), &pid) || pid == 0)
        return true;
    // The program keeps this right open to its own user's processes (its hardened DACL included).
    HANDLE serveur = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!serveur)
        return GetLastError() != ERROR_ACCESS_DENIED;
    bool refuse = false;
    const std::vector<BYTE> sien = utilisateurDe(serveur, refuse);
    CloseHandle(serveur);
    if (sien.empty())
        return !refuse;
    bool refuseAMoi = false;
    const std::vector<BYTE> mien = utilisateurDe(GetCurrentProcess(), refuseAMoi);
    if (mien.empty())
        return true;
    return EqualSid(reinterpret_cast<const TOKEN_USER *>(sien.data())->User.Sid,
                    reinterpret_cast<const TOKEN_USER *>(mien.data())->User.Sid);
#else
    return true;
#endif
}

} // namespace

InstanceUnique::InstanceUnique(std::chrono::milliseconds patience, QObject *parent)
    : InstanceUnique(repertoireDonnees(), patience, parent)
{
}

InstanceUnique::InstanceUnique(const QString &repertoire, std::chrono::milliseconds patience, QObject *parent)
    : QObject(parent), m_repertoire(repertoire), m_patience(patience),
      m_verrou(repertoire.isEmpty() ? QString() : cheminVerrou(repertoire))
{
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

std::optional<QString> InstanceUnique::nomCanal(const QString &repertoire)
{
    const QFileInfo info(repertoire);
    QString chemin = info.canonicalFilePath();
    if (chemin.isEmpty())
        chemin = QDir::cleanPath(info.absoluteFilePath());
#ifdef Q_OS_WIN
    chemin = chemin.toCaseFolded(); // one directory, however its path is spelled
#endif
    const QString nom = QStringLiteral("velmarin-") + empreinte(utilisateur() + u'\n' + chemin);
#ifdef Q_OS_WIN
    return nom;
#else
    // Never a name in the shared temporary folder, where another user could listen first and answer
    // for the window, or stay silent.
    const std::optional<QString> prive = prive::dossierPrive();
    if (!prive)
        return std::nullopt;
    const QString socket = QDir(*prive).filePath(nom);
    if (QFile::encodeName(socket).size() > longueurSocketMax)
        return std::nullopt;
    return socket;
#endif
}

void InstanceUnique::prendreOuAppeler()
{
    // Nothing on disk, nothing to guard.
    if (m_repertoire.isEmpty())
        return;
    switch (m_verrou.prendre()) {
    case VerrouExclusif::Etat::tenu:
        ecouter();
        return;
    case VerrouExclusif::Etat::refuse:
        // A lock file that is not the user's own (planted by someone else, or left by a start as
        // another user) guards nothing: running is better than not running at all, but then the
        // session file of that directory is neither read nor written.
        m_repertoire.clear();
        return;
    case VerrouExclusif::Etat::pris:
        break;
    }
    m_issue = appeler();
    // The holder went away while this start waited: the lock is now this one's.
    if (m_issue == Issue::seule)
        ecouter();
}

void InstanceUnique::ecouter()
{
    const std::optional<QString> nom = nomCanal(m_repertoire);
    if (!nom)
        return;
    m_serveur = new QLocalServer(this);
    m_serveur->setSocketOptions(QLocalServer::UserAccessOption);
    m_serveur->setMaxPendingConnections(connexionsMax);
    connect(m_serveur, &QLocalServer::newConnection, this, &InstanceUnique::accueillir);
    if (!m_serveur->listen(*nom)) {
        // A socket file left by a start that was killed; ours to remove, since we hold the lock.
        QLocalServer::removeServer(*nom);
        m_serveur->listen(*nom);
    }
    // Should it still fail, the program runs; a later start will say that it did not answer.
}

void InstanceUnique::accueillir()
{
    while (QLocalSocket *client = m_serveur->nextPendingConnection()) {
        if (m_connexions >= connexionsMax) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_connexions;
        connect(client, &QObject::destroyed, this, [this] { --m_connexions; });
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] { lire(client); });
        // A connection that says nothing does not hold a place for ever.
        QTimer::singleShot(delaiInactivite, client, [client] {
            client->abort();
            client->deleteLater();
        });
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

InstanceUnique::Issue InstanceUnique::appeler()
{
    // Runs the event loop while it waits: a first start in this same process (a test) answers too.
    const std::optional<QString> nom = nomCanal(m_repertoire);
    QLocalSocket client;
    QEventLoop boucle;
    QByteArray recu;
    Issue issue = Issue::muette;
    bool fini = false;
    const auto terminer = [&](Issue laquelle) {
        issue = laquelle;
        fini = true;
        boucle.quit();
    };
    QTimer rappel;
    rappel.setSingleShot(true);
    rappel.setInterval(intervalleAppels);
    QTimer fin;
    fin.setSingleShot(true);

    connect(&client, &QLocalSocket::connected, &client, [&] {
        // Nothing is said to another user's process, and nothing it says is believed.
        if (!servieParLUtilisateur(client)) {
            client.abort();
            terminer(Issue::muette);
            return;
        }
        cederLePremierPlan(client);
        client.write(demande);
    });
    connect(&client, &QLocalSocket::readyRead, &client, [&] {
        recu += client.read(tailleMaximale);
        if (recu.contains('\n'))
            terminer(recu == reponse ? Issue::avertie : Issue::muette);
    });
    // Not listening yet (it took the lock a moment ago), or gone before it answered: try again
    // until the time is up.
    connect(&client, &QLocalSocket::errorOccurred, &client, [&] {
        if (!fini && !rappel.isActive())
            rappel.start();
    });
    connect(&rappel, &QTimer::timeout, &client, [&] {
        if (fini)
            return;
        // A holder that ended meanwhile left the lock free: this start runs.
        if (m_verrou.prendre() == VerrouExclusif::Etat::tenu) {
            terminer(Issue::seule);
            return;
        }
        if (!nom) {
            rappel.start();
            return;
        }
        client.abort();
        recu.clear();
        client.connectToServer(*nom);
    });
    connect(&fin, &QTimer::timeout, &boucle, &QEventLoop::quit);

    fin.start(nom ? m_patience : std::min(m_patience, patienceSansCanal));
    if (nom)
        client.connectToServer(*nom);
    else
        rappel.start();
    if (!fini && fin.isActive())
        boucle.exec();
    client.abort();
    return issue;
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
