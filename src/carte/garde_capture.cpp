#include "carte/garde_capture.h"

#include "carte/canal_hote.h"
#include "noyau/taches.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A window that paints nothing (hidden, minimised) still gets its capture allowed after this.
constexpr auto attenteRepeinte = 250ms;

// The forbids sent through each channel, counted apart: an allow still waiting for its repaint is
// dropped when its own channel has forbidden capture since, or it would lift the new forbid; a
// forbid on another channel leaves it be. One entry per channel ever used (the program has one);
// only a change of count matters, so a channel built where a gone one stood may take its entry.
int &interdictions(const CanalHote &canal)
{
    static QHash<const CanalHote *, int> nombres;
    return nombres[&canal];
}

// The answer is dropped: a host that could not honour the request changes nothing here.
QCoro::Task<> demanderCapture(CanalHote &canal, bool bloquee)
{
    co_await canal.appeler(CanalHote::captureBloquee, argumentCaptureBloquee(bloquee));
}

// An allow waiting for the window's next repaint, for a short while at most, or for the window
// to go.
class AutorisationDifferee : public QObject
{
public:
    AutorisationDifferee(QWidget *fenetre, CanalHote &canal)
        : m_fenetre(fenetre), m_canal(canal), m_generation(interdictions(canal))
    {
        fenetre->installEventFilter(this);
        connect(fenetre, &QObject::destroyed, this, [this] { envoyer(); });
        QTimer::singleShot(attenteRepeinte, this, [this] { envoyer(); });
    }

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        // Queued, so it runs once the repaint this request starts has been flushed.
        if (evenement->type() == QEvent::UpdateRequest)
            QMetaObject::invokeMethod(this, [this] { envoyer(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void envoyer()
    {
        if (m_envoyee)
            return;
        m_envoyee = true;
        if (m_fenetre)
            m_fenetre->removeEventFilter(this);
        if (m_generation == interdictions(m_canal))
            lancerSansAttendre(demanderCapture(m_canal, false));
        deleteLater();
    }

    QPointer<QWidget> m_fenetre;
    CanalHote &m_canal;
    int m_generation;
    bool m_envoyee = false;
};

} // namespace

QCoro::Task<> GardeCapture::interdire() const
{
    ++interdictions(*m_canal);
    return demanderCapture(*m_canal, true);
}

void GardeCapture::autoriser(QWidget *fenetre) const
{
    if (fenetre && fenetre->isVisible() && !QCoreApplication::closingDown())
        new AutorisationDifferee(fenetre, *m_canal);
    else
        lancerSansAttendre(demanderCapture(*m_canal, false));
}
