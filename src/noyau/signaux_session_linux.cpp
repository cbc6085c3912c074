// The desktop session's lock signals on Linux, over D-Bus: the screen savers on the session bus, and
// logind on the system bus (sleep, and the user's own session locked or left for another user's).

#include "noyau/gardien_verrouillage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString gestionnaire = QStringLiteral("org.freedesktop.login1.Manager");
const QString interfaceSession = QStringLiteral("org.freedesktop.login1.Session");
const QString proprietes = QStringLiteral("org.freedesktop.DBus.Properties");

// Whether the session has a bus at all. Without one, asking Qt for it makes libdbus autolaunch a bus of
// its own through dbus-launch (under X), which outlives the program and has no screen saver on it.
bool busDeSession()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

class SignauxSessionLinux final : public SignauxSession
{
    Q_OBJECT
public:
    SignauxSessionLinux()
    {
        QDBusConnection session = busDeSession() ? QDBusConnection::sessionBus()
                                                 : QDBusConnection(QStringLiteral("aucun"));
        if (session.isConnected()) {
            // Any sender, any path: KDE, GNOME and the others each have their own.
            for (const char *interface : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
                session.connect(QString(), QString(), QString::fromLatin1(interface), QStringLiteral("ActiveChanged"),
                                this, SLOT(economiseur(bool)));
        }
        QDBusConnection systeme = QDBusConnection::systemBus();
        if (!systeme.isConnected())
            return;
        systeme.connect(login1, QStringLiteral("/org/freedesktop/login1"), gestionnaire,
                        QStringLiteral("PrepareForSleep"), this, SLOT(veille(bool)));
        chercherSession(systeme);
    }

private slots:
    void economiseur(bool actif)
    {
        if (actif)
            emit verrouillage(RaisonVerrouillage::sessionVerrouillee);
    }

    void veille(bool avant)
    {
        if (avant)
            emit verrouillage(RaisonVerrouillage::miseEnVeille);
    }

    void sessionVerrouillee() { emit verrouillage(RaisonVerrouillage::sessionVerrouillee); }

    void proprietesChangees(const QString &interface, const QVariantMap &changees, const QStringList &invalidees)
    {
        if (interface != interfaceSession)
            return;
        const auto actif = changees.constFind(QStringLiteral("Active"));
        if (actif != changees.constEnd()) {
            if (!actif->toBool())
                emit verrouillage(RaisonVerrouillage::autreUtilisateur);
        } else if (invalidees.contains(QStringLiteral("Active"))) {
            lireActif();
        }
    }

private:
    // Our own session's object: the session of this process, else the one the environment names. The
    // answers come back on the event loop; nothing waits for them.
    void chercherSession(const QDBusConnection &systeme)
    {
        QDBusMessage demande = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                              gestionnaire, QStringLiteral("GetSessionByPID"));
        demande << quint32(QCoreApplication::applicationPid());
        auto *attente = new QDBusPendingCallWatcher(systeme.asyncCall(demande), this);
        connect(attente, &QDBusPendingCallWatcher::finished, this, [this, systeme](QDBusPendingCallWatcher *appel) {
            appel->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reponse = *appel;
            if (!reponse.isError()) {
                suivreSession(systeme, reponse.value().path());
                return;
            }
            const QString identifiant = qEnvironmentVariable("XDG_SESSION_ID");
            if (identifiant.isEmpty())
                return;
            QDBusMessage parNom = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                                 gestionnaire, QStringLiteral("GetSession"));
            parNom << identifiant;
            auto *second = new QDBusPendingCallWatcher(systeme.asyncCall(parNom), this);
            connect(second, &QDBusPendingCallWatcher::finished, this, [this, systeme](QDBusPendingCallWatcher *a) {
                a->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> chemin = *a;
                if (!chemin.isError())
                    suivreSession(systeme, chemin.value().path());
            });
        });
    }

    void suivreSession(QDBusConnection systeme, const QString &chemin)
    {
        m_chemin = chemin;
        systeme.connect(login1, chemin, interfaceSession, QStringLiteral("Lock"), this, SLOT(sessionVerrouillee()));
        systeme.connect(login1, chemin, proprietes, QStringLiteral("PropertiesChanged"), this,
                        SLOT(proprietesChangees(QString, QVariantMap, QStringList)));
        emit suivie(chemin);
    }

    void lireActif()
    {
        QDBusMessage lecture = QDBusMessage::createMethodCall(login1, m_chemin, proprietes, QStringLiteral("Get"));
        lecture << interfaceSession << QStringLiteral("Active");
        auto *attente = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(lecture), this);
        connect(attente, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *appel) {
            appel->deleteLater();
            const QDBusPendingReply<QDBusVariant> reponse = *appel;
            if (!reponse.isError() && !reponse.value().variant().toBool())
                emit verrouillage(RaisonVerrouillage::autreUtilisateur);
        });
    }

signals:
    // The session object now listened to (for the tests).
    void suivie(const QString &chemin);

private:
    QString m_chemin;
};

} // namespace

std::unique_ptr<SignauxSession> signauxDeLaPlateforme(QWidget *)
{
    return std::make_unique<SignauxSessionLinux>();
}

#include "signaux_session_linux.moc"
