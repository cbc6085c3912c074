#include "commun/defilement_stable.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// Clear space kept above and below a control scrolled into view, so its focus ring shows too.
constexpr int margeFocus = 12;

// The visible bar: a twin of the area's own (hidden) vertical bar, laid over the view's right edge.
class BarreSuperposee : public QScrollBar
{
public:
    explicit BarreSuperposee(QAbstractScrollArea *zone)
        : QScrollBar(Qt::Vertical, zone), m_zone(zone), m_vue(zone->viewport())
    {
        setObjectName(QStringLiteral("barreFlottante"));
        // A pointer control, as the bars of every scroll area: the keys scroll the page itself.
        setFocusPolicy(Qt::NoFocus);
        QScrollBar *interne = zone->verticalScrollBar();
        suivre(interne->minimum(), interne->maximum());
        setValue(interne->value());
        connect(interne, &QScrollBar::rangeChanged, this, &BarreSuperposee::suivre);
        connect(interne, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
        connect(this, &QScrollBar::valueChanged, interne, &QScrollBar::setValue);
        // The view is resized once the area has laid its children out, after the area's own resize.
        zone->viewport()->installEventFilter(this);
        placer();
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        // The view is compared as it was taken: while the area is being destroyed its view still gets
        // events, and the area is no longer a scroll area to ask.
        if (objet == m_vue && (evenement->type() == QEvent::Resize || evenement->type() == QEvent::Move))
            placer();
        return QScrollBar::eventFilter(objet, evenement);
    }

private:
    void suivre(int minimum, int maximum)
    {
        setRange(minimum, maximum);
        const QScrollBar *interne = m_zone->verticalScrollBar();
        setPageStep(interne->pageStep());
        setSingleStep(interne->singleStep());
        setVisible(maximum > minimum);
        raise();
    }

    void placer()
    {
        const int largeur = sizeHint().width();
        const QRect vue = m_vue->geometry();
        setGeometry(vue.right() + 1 - largeur, vue.top(), largeur, vue.height());
        raise();
    }

    QAbstractScrollArea *m_zone;
    QWidget *m_vue;
};

} // namespace

void barreFlottante(QAbstractScrollArea *zone)
{
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar stays the model (wheel, Page Up and Down go through it) but never shows.
    zone->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new BarreSuperposee(zone);
}

void defilementStable(QScrollArea *zone)
{
    barreFlottante(zone);
    // Asked again each time with qobject_cast: while the area is being destroyed the focus still
    // moves, and the object is then no longer a scroll area (a QPointer<QScrollArea> would cast it).
    const QPointer<QWidget> garde(zone);
    const auto vivante = [](const QPointer<QWidget> &g) { return qobject_cast<QScrollArea *>(g.data()); };
    QObject::connect(qApp, &QApplication::focusChanged, zone, [garde, vivante](QWidget *, QWidget *actuel) {
        QScrollArea *zoneVivante = vivante(garde);
        if (!zoneVivante || !actuel || !zoneVivante->widget() || !zoneVivante->widget()->isAncestorOf(actuel))
            return;
        // Once the layouts have placed it: the focus often arrives with the page that holds it.
        const QPointer<QWidget> cible(actuel);
        QTimer::singleShot(0, zoneVivante, [garde, cible, vivante] {
            QScrollArea *zoneVivante = vivante(garde);
            if (zoneVivante && cible && cible->hasFocus() && cible->isVisible())
                zoneVivante->ensureWidgetVisible(cible, 0, margeFocus);
        });
    });
}
