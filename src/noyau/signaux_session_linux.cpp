// The desktop session's lock signals on Linux, over D-Bus: the screen savers on the session bus, and
// logind on the system bus (sleep, and the user's own session locked or left for another user's).

#include "noyau/gardien_verrouillage.h"

#include "acces_serveur/bus_de_session.h"

#include <QCoreApplication>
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
    // Our own session's object: the session of this process, else the one the environment names, else
    // the one logind picks for this user when the process is in none (GetSession("auto"): the user's
    // graphical session, for a program started by the user's service manager). The answers come back on
    // the event loop; nothing waits for them.
    void chercherSession(const QDBusConnection &systeme)
    {
        QDBusMessage parPid = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                             gestionnaire, QStringLiteral("GetSessionByPID"));
        parPid << quint32(QCoreApplication::applicationPid());
        QList<QDBusMessage> demandes{parPid};
        const QString identifiant = qEnvironmentVariable("XDG_SESSION_ID");
        for (const QString &nom : {identifiant, QStringLiteral("auto")}) {
            if (nom.isEmpty())
                continue;
            QDBusMessage parNom = QDBusMessage::createMethodCall(login1, QStringLiteral("/org/freedesktop/login1"),
                                                                 gestionnaire, QStringLiteral("GetSession"));
            parNom << nom;
            demandes.append(parNom);
        }
        essayer(systeme, demandes);
    }

    void essayer(const QDBusConnection &systeme, QList<QDBusMessage> demandes)
    {
        if (demandes.isEmpty())
            return;
        const QDBusMessage demande = demandes.takeFirst();
        auto *attente = new QDBusPendingCallWatcher(systeme.asyncCall(demande), this);
        connect(attente, &QDBusPendingCallWatcher::finished, this,
                [this, systeme, demandes](QDBusPendingCallWatcher *appel) {
                    appel->deleteLater();
                    const QDBusPendingReply<QDBusObjectPath> reponse = *appel;
                    const QString chemin = reponse.isError() ? QString() : reponse.value().path();
                    // logind emits on a session's own path only: an alias such as …/session/auto never fires.
                    if (!chemin.isEmpty() && !chemin.endsWith(QLatin1String("/auto"))
                        && !chemin.endsWith(QLatin1String("/self")))
                        suivreSession(systeme, chemin);
                    else
                        essayer(systeme, demandes);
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
