#include "espace_connecte/barre_navigation.h"

#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace {

constexpr QSizeF taillePilule{64, 32};
constexpr qreal hautPilule = 12;
constexpr qreal tailleIcone = 24;
// The label starts 4 pixels under the pill, at 12 + 32 + 4 = 48, and with its height of 16 ends at
// 64 of the bar's 80.
constexpr qreal hautLibelle = hautPilule + 32 + 4;
constexpr qreal hauteurLibelle = 16;

// A destination is a page tab to assistive technologies, selected or not, rather than the
// check box that a checkable button would be; pressing it selects its page.
class OngletAccessible : public QAccessibleWidget
{
public:
    explicit OngletAccessible(BoutonDestination *bouton) : QAccessibleWidget(bouton, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        QAccessible::State etat = QAccessibleWidget::state();
        // Every tab can take the focus (the arrows, or an assistive technology, give it); only
        // the selected one is a Tab stop.
        etat.focusable = bouton()->isEnabled();
        etat.selectable = true;
        etat.selected = bouton()->isChecked();
        return etat;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        // Going through click() gives an assistive press the same path as the mouse, including the
        // group's idClicked; setChecked() would select the tab without telling the bar.
        if (action == pressAction() && bouton()->isEnabled())
            bouton()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    // The cast holds because the constructor accepts nothing but a BoutonDestination.
    QAbstractButton *bouton() const { return static_cast<QAbstractButton *>(widget()); }
};

} // namespace

BoutonDestination::BoutonDestination(DestinationNavigation destination, QWidget *parent)
    : QAbstractButton(parent), m_destination(std::move(destination))
{
    installerAccessibilite<BoutonDestination, OngletAccessible>();
    setCheckable(true);
    setAutoExclusive(false); // the bar's group keeps the one selection
    setText(m_destination.libelle);
    setAccessibleName(m_destination.libelle);
    setFocusPolicy(Qt::NoFocus); // until the bar selects it
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover); // repaints the hover layer on enter and leave
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(policeTexte(12, 500));
    connect(this, &QAbstractButton::toggled, this, [this] {
        QAccessible::State change;
        change.selected = true;
        QAccessibleStateChangeEvent evenement(this, change);
        QAccessible::updateAccessibility(&evenement);
    });
}

QSize BoutonDestination::sizeHint() const
{
    // Room for the pill or the label, whichever is wider, with 8 pixels to spare: a 50 pixel label
    // gives 72 (64 + 8), a 90 pixel one gives 98.
    const int texte = fontMetrics().horizontalAdvance(text()) + 8;
    return {qMax(int(taillePilule.width()) + 8, texte), BarreDeNavigation::hauteur};
}

QSize BoutonDestination::minimumSizeHint() const
{
    // The bar may squeeze a destination down to its pill; paintEvent() then shortens a longer
    // label with an ellipsis.
    return {int(taillePilule.width()), BarreDeNavigation::hauteur};
}

void BoutonDestination::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    const bool choisi = isChecked();
    const QRectF pilule(QPointF((width() - taillePilule.width()) / 2, hautPilule), taillePilule);
    const qreal rayon = taillePilule.height() / 2;

    peintre.setPen(Qt::NoPen);
    if (choisi) {
        peintre.setBrush(avecAlpha(Palette::or_, 0.22));
        peintre.drawRoundedRect(pilule, rayon, rayon);
    }
    // Laid over the gold pill when the destination is selected, so both stay visible. A press
    // takes precedence over hovering: 0.12 instead of 0.08.
    if (underMouse() || isDown()) {
        peintre.setBrush(avecAlpha(Palette::blancCasse, isDown() ? 0.12 : 0.08));
        peintre.drawRoundedRect(pilule, rayon, rayon);
    }
    // No focus outline of its own: the window's focus ring goes round the destination.

    const QRectF zoneIcone(pilule.center() - QPointF(tailleIcone / 2, tailleIcone / 2),
                           QSizeF(tailleIcone, tailleIcone));
    peindreIcone(peintre, zoneIcone);

    peintre.setPen(QColor::fromRgba(choisi ? Palette::blancCasse : Palette::grisBleu));
    peintre.setFont(font());
    const QRectF zoneLibelle(0, hautLibelle, width(), hauteurLibelle);
    peintre.drawText(zoneLibelle, Qt::AlignHCenter | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

void BoutonDestination::keyPressEvent(QKeyEvent *evenement)
{
    if ((evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) && !evenement->isAutoRepeat()) {
        click();
        return;
    }
    // The arrows, Home and End go from tab to tab and select as they go; a button's own arrows
    // would move the focus alone, away from the selection.
    switch (evenement->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if ((evenement->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto *barre = qobject_cast<BarreDeNavigation *>(parentWidget()))
                barre->deplacer(this, evenement->key());
            return;
        }
        break;
    default:
        break;
    }
    QAbstractButton::keyPressEvent(evenement);
}

void BoutonDestination::peindreIcone(QPainter &peintre, const QRectF &zone) const
{
    const bool choisi = isChecked();
    const QColor couleur = QColor::fromRgba(choisi ? Palette::or_ : Palette::grisBleu);
    const QFont police = policeIcones(tailleIcone);
    // A selected icon is drawn as filled text even when contourTrace is set; the flag matters only
    // for the unselected state. That lets one ligature serve both states and still look different.
    if (choisi || !m_destination.contourTrace) {
        peintre.setFont(police);
        peintre.setPen(couleur);
        peintre.drawText(zone, Qt::AlignCenter, choisi ? m_destination.iconePleine : m_destination.iconeContour);
        return;
    }
    // The glyph's own outline, stroked: holes in the glyph become inner contours, as in the
    // outlined icons of the same family.
    QPainterPath chemin;
    // The path is built at the origin, on the text baseline, then moved so that its real bounds
    // are centred in the zone. With bounds centred on (12, -10) and a zone centred on (50, 28),
    // the shift is (38, 38).
    chemin.addText(0, 0, police, m_destination.iconeContour);
    const QRectF bornes = chemin.boundingRect();
    chemin.translate(zone.center() - bornes.center());
    peintre.setPen(QPen(couleur, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    peintre.setBrush(Qt::NoBrush);
    peintre.drawPath(chemin);
}

BarreDeNavigation::BarreDeNavigation(const QList<DestinationNavigation> &destinations, QWidget *parent)
    : QWidget(parent), m_groupe(new QButtonGroup(this))
{
    // The bar is the list of those tabs.
    donnerRoleAccessible<BarreDeNavigation, QAccessible::PageTabList>();
    setObjectName(QStringLiteral("barreNavigation"));
    setAccessibleName(QStringLiteral("Navigation"));
    setFixedHeight(hauteur);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_groupe->setExclusive(true);
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        auto *bouton = new BoutonDestination(destinations[i], this);
        bouton->setObjectName(QStringLiteral("destination%1").arg(i));
        m_groupe->addButton(bouton, int(i));
        rangee->addWidget(bouton, 1);
    }
    selectionner(0);
    connect(m_groupe, &QButtonGroup::idClicked, this, [this](int index) {
        // The tab clicked takes the keyboard too: the next arrow or Space starts from it.
        const bool changee = index != m_choisie;
        m_choisie = index;
        suivreLaSelection();
        m_groupe->button(index)->setFocus(Qt::OtherFocusReason);
        if (changee)
            emit choisie(index);
    });
}

void BarreDeNavigation::deplacer(BoutonDestination *depuis, int touche)
{
    const int nombre = int(m_groupe->buttons().size());
    const int ici = m_groupe->id(depuis);
    int cible = ici;
    switch (touche) {
    case Qt::Key_Home:
        cible = 0;
        break;
    case Qt::Key_End:
        cible = nombre - 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        cible = (ici + nombre - 1) % nombre; // round from the first to the last
        break;
    default:
        cible = (ici + 1) % nombre;
        break;
    }
    QAbstractButton *bouton = m_groupe->button(cible);
    if (cible == ici || !bouton || !bouton->isEnabled())
        return;
    // Focus first, so that the page the selection brings never finds it elsewhere.
    bouton->setFocus(Qt::TabFocusReason);
    bouton->click();
}

void BarreDeNavigation::suivreLaSelection()
{
    // Tab and Shift+Tab stop on the selected tab alone, wherever it is in the bar.
    const bool focusDedans = isAncestorOf(QApplication::focusWidget());
    for (QAbstractButton *bouton : m_groupe->buttons()) {
        const bool choisi = m_groupe->id(bouton) == m_choisie;
        bouton->setFocusPolicy(choisi ? Qt::TabFocus : Qt::NoFocus);
        if (choisi && focusDedans && !bouton->hasFocus())
            bouton->setFocus(Qt::OtherFocusReason);
    }
}

int BarreDeNavigation::selection() const
{
    return m_choisie;
}

void BarreDeNavigation::selectionner(int index)
{
    if (QAbstractButton *bouton = m_groupe->button(index)) {
        bouton->setChecked(true);
        m_choisie = index;
        suivreLaSelection();
    }
}

void BarreDeNavigation::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.fillRect(rect(), QColor::fromRgba(Palette::marine));
}
