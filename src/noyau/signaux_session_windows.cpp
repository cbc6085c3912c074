// The desktop session's lock signals on Windows: the window registers for its session's change
// messages (locked, console or remote session disconnected) and hears the suspend of power
// broadcasts. Qt may recreate the native window (a change of screen, of some window flags): the new
// handle is registered again.

#include "noyau/gardien_verrouillage.h"
#include "noyau/signaux_session_windows.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <windows.h>
#include <wtsapi32.h>

namespace sessionwindows {

namespace {
// Holds one entry for each registration attempt, failed ones included. The list is a
// function-local static, so it is built on first use and shared by every instance in the process.
QList<Inscription> &journal()
{
    static QList<Inscription> liste;
    return liste;
}
} // namespace

// Returned by value: the caller's list doesn't change when inscrire() appends later.
QList<Inscription> inscriptions()
{
    return journal();
}

} // namespace sessionwindows

namespace {

// The constants declared in the header are checked against the Windows SDK's here, so a wrong
// value stops the build.
static_assert(sessionwindows::messageSession == WM_WTSSESSION_CHANGE);
static_assert(sessionwindows::messageEnergie == WM_POWERBROADCAST);
static_assert(sessionwindows::sessionVerrouillee == WTS_SESSION_LOCK);
static_assert(sessionwindows::consoleDeconnectee == WTS_CONSOLE_DISCONNECT);
static_assert(sessionwindows::distanteDeconnectee == WTS_REMOTE_DISCONNECT);
static_assert(sessionwindows::miseEnVeille == PBT_APMSUSPEND);

class SignauxSessionWindows final : public SignauxSession, public QAbstractNativeEventFilter
{
public:
    explicit SignauxSessionWindows(QWidget *fenetre) : m_fenetre(fenetre)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        if (m_fenetre) {
            m_fenetre->installEventFilter(this);
            // winId() would force the creation of a native window. When there is none yet,
            // registration waits for the WinIdChange event that eventFilter() receives.
            if (m_fenetre->testAttribute(Qt::WA_WState_Created))
                inscrire();
        }
    }

    ~SignauxSessionWindows() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
        // m_fenetre becomes null once the widget is destroyed, and its handle is then no longer
        // valid to unregister.
        if (m_fenetre && m_inscrite)
            WTSUnRegisterSessionNotification(m_inscrite);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        // The cast below holds only for this event type, where Qt passes a MSG.
        if (type != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_WTSSESSION_CHANGE) {
            // Other session changes, such as an unlock, emit nothing.
            if (msg->wParam == WTS_SESSION_LOCK)
                emit verrouillage(RaisonVerrouillage::sessionVerrouillee);
            else if (msg->wParam == WTS_CONSOLE_DISCONNECT || msg->wParam == WTS_REMOTE_DISCONNECT)
                emit verrouillage(RaisonVerrouillage::autreUtilisateur);
        } else if (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMSUSPEND) {
            emit verrouillage(RaisonVerrouillage::miseEnVeille);
        }
        // False leaves the message to Qt and the other filters; this class only listens.
        return false;
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (objet == m_fenetre && evenement->type() == QEvent::WinIdChange)
            inscrire();
        return false;
    }

private:
    void inscrire()
    {
        const HWND fenetre = reinterpret_cast<HWND>(m_fenetre->winId());
        // WinIdChange may come with no handle, or with the one already registered, which must not
        // be registered twice.
        if (!fenetre || fenetre == m_inscrite)
            return;
        const bool reussie = WTSRegisterSessionNotification(fenetre, NOTIFY_FOR_THIS_SESSION) != FALSE;
        sessionwindows::journal().append({reinterpret_cast<quintptr>(fenetre), reussie});
        // After a failure m_inscrite keeps its former value, so a later call with this handle
        // tries again.
        if (reussie)
            m_inscrite = fenetre;
    }

    QPointer<QWidget> m_fenetre;
    HWND m_inscrite = nullptr;
};

} // namespace

std::unique_ptr<SignauxSession> signauxDeLaPlateforme(QWidget *fenetre)
{
    return std::make_unique<SignauxSessionWindows>(fenetre);
}
