/*
 * Turns a pull past the top of a scroll area into the declenchee signal. The event filter on the
 * viewport feeds mouse drags and wheel turns to suivre, which moves the ring, and a pull that
 * reaches its threshold goes through declencher. From then on m_enCours makes the filter ignore
 * gestures, so the owner must call terminer when its refresh ends or no other pull can start. This
 * object and the ring are children of the scroll area and are destroyed with it.
 */
#include "espace_connecte/tiree_actualiser.h"

#include "commun/anneau_progression.h"
#include "commun/theme.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int diametreAnneau = 36;  // the disc
constexpr int diametreTrait = 20;   // the turning ring inside it
constexpr int reposAnneau = 16;     // top of the disc while it turns

// The ring on a small navy disc, so it stays readable over the figures it passes.
class PastilleActualisation : public QWidget
{
public:
    explicit PastilleActualisation(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("anneauActualisation"));
        setAccessibleName(QStringLiteral("Actualisation en cours"));
        setFixedSize(diametreAnneau, diametreAnneau);
        // The disc lies over the list, so clicks and wheel turns must pass through it to what is
        // underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *anneau = new AnneauDeProgression(diametreTrait, 2.5, QColor::fromRgba(Palette::or_), this);
        // Centres the ring in the disc: (36 - 20) / 2 puts it 8 pixels from each edge.
        anneau->move((diametreAnneau - diametreTrait) / 2, (diametreAnneau - diametreTrait) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(QPen(QColor::fromRgba(Palette::orFin), 1.0));
        peintre.setBrush(QColor::fromRgba(Palette::marineClair));
        // The half-pixel inset keeps the one-pixel outline inside the widget, which would
        // otherwise clip it.
        peintre.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

TireePourActualiser::TireePourActualiser(QAbstractScrollArea *zone)
    : QObject(zone), m_zone(zone), m_anneau(new PastilleActualisation(zone)), m_finMolette(new QTimer(this))
{
    m_anneau->hide();
    // A pause in the wheel ends its gesture: the next turn starts counting from zero.
    m_finMolette->setSingleShot(true);
    m_finMolette->setInterval(500);
    connect(m_finMolette, &QTimer::timeout, this, [this] {
        if (!m_enCours)
            suivre(0);
        m_molette = 0;
    });
    // Events on the list's items that they leave unused come up to the viewport.
    zone->viewport()->installEventFilter(this);
}

void TireePourActualiser::terminer()
{
    // Without this test, a call made while no refresh runs would hide the ring of a pull in
    // progress.
    if (!m_enCours)
        return;
    m_enCours = false;
    m_anneau->hide();
}

bool TireePourActualiser::enHaut() const
{
    // A list too short to scroll has its value at the minimum, so it counts as being at the top.
    const QScrollBar *barre = m_zone->verticalScrollBar();
    return barre->value() <= barre->minimum();
}

bool TireePourActualiser::eventFilter(QObject *objet, QEvent *evenement)
{
    if (m_enCours)
        return QObject::eventFilter(objet, evenement);
    switch (evenement->type()) {
    case QEvent::MouseButtonPress: {
        auto *souris = static_cast<QMouseEvent *>(evenement);
        // Only a press made at the top arms the pull; a drag that begins lower and reaches the top
        // later does not move the ring.
        m_tire = souris->button() == Qt::LeftButton && enHaut();
        m_departY = souris->globalPosition().y();
        break;
    }
    case QEvent::MouseMove: {
        auto *souris = static_cast<QMouseEvent *>(evenement);
        // The ring travels half the drag: 96 pixels down give 48, exactly the threshold. Moving
        // above the starting point counts as 0.
        if (m_tire && (souris->buttons() & Qt::LeftButton))
            suivre(std::max<qreal>(0, souris->globalPosition().y() - m_departY) / 2);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_tire)
            relacher();
        break;
    case QEvent::Wheel: {
        const int vers = static_cast<QWheelEvent *>(evenement)->angleDelta().y();
        if (vers > 0 && enHaut()) {
            m_molette += vers;
            m_finMolette->start();
            // One notch of 120 moves the ring 120 * 48 / 360 = 16 pixels, so the third notch
            // brings both the count and the ring to their thresholds.
            suivre(qreal(m_molette) * seuil / seuilMolette);
            if (m_molette >= seuilMolette)
                declencher();
            // The turn is consumed here, so the viewport does not handle it as well.
            return true;
        }
        // Turning downward, or anywhere but at the top, drops the notches counted so far.
        m_molette = 0;
        suivre(0);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(objet, evenement);
}

void TireePourActualiser::suivre(qreal course)
{
    m_course = std::min<qreal>(course, courseMaximale);
    placerAnneau(m_course);
}

void TireePourActualiser::relacher()
{
    m_tire = false;
    if (m_course >= seuil)
        declencher();
    else
        suivre(0);
}

void TireePourActualiser::declencher()
{
    m_tire = false;
    m_molette = 0;
    m_finMolette->stop();
    // Must be set before the signal goes out: a slot that calls terminer directly would otherwise
    // find no refresh running, and the ring would stay. It also keeps placerAnneau from treating
    // the ring as idle.
    m_enCours = true;
    placerAnneau(reposAnneau + diametreAnneau);
    emit declenchee();
}

// The ring slides down from above the list's top edge as the pull grows.
void TireePourActualiser::placerAnneau(qreal course)
{
    if (course <= 0 && !m_enCours) {
        m_anneau->hide();
        return;
    }
    const QRect vue = m_zone->viewport()->geometry();
    const int x = vue.left() + (vue.width() - diametreAnneau) / 2;
    // A course of 0 puts the disc just above the viewport, and 48 puts its top 12 pixels below the
    // edge. The disc stops at 52, with its top at 16, although suivre lets the course grow to 72.
    const int y = vue.top() + qRound(std::min<qreal>(course, reposAnneau + diametreAnneau)) - diametreAnneau;
    m_anneau->move(x, y);
    m_anneau->show();
    m_anneau->raise();
}
