#include "commun/theme_style.h"

#include "commun/modalite_clavier.h"
#include "commun/theme.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QApplication>
#include <QCheckBox>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

// Written with {name} tokens so the colours come from the palette rather than being retyped.
const char *const modeleFeuille = R"(
QToolTip { background-color: {marineClair}; color: {blancCasse}; border: 1px solid {orFin}; padding: 4px 8px; }
QDialog, QMessageBox { background-color: {marine}; }
QMenu { background-color: {marine}; color: {blancCasse}; border: 1px solid {orFin}; padding: 4px; }
QMenu::item { padding: 6px 18px; border-radius: 6px; }
QMenu::item:selected { background-color: {marineClair}; }
QMenu::item:disabled { color: {inactif}; }
QMenu::separator { height: 1px; background: {separateur}; margin: 4px 8px; }

QLineEdit, QTextEdit, QPlainTextEdit {
  background-color: {marineClair}; color: {blancCasse};
  border: 1px solid {orFin}; border-radius: 10px; padding: 11px 13px;
  selection-background-color: {or}; selection-color: {marineProfond};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid {or}; padding: 10px 12px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: {inactif}; border-color: {voileInactif}; }

QPushButton {
  background-color: transparent; color: {or}; border: none; border-radius: 12px;
  padding: 8px 12px; min-height: 24px;
}
QPushButton:hover { background-color: {orSurvol}; }
QPushButton:pressed { background-color: {orPresse}; }
QPushButton:disabled { color: {inactif}; background-color: transparent; }
QPushButton[ton="erreur"] { color: {rouge}; }
QPushButton[ton="erreur"]:hover { background-color: {rougeSurvol}; }
QPushButton[ton="info"] { color: {cyan}; }
QPushButton[ton="info"]:hover { background-color: {cyanSurvol}; }
QPushButton[variante="rempli"] {
  background-color: {or}; color: {marineProfond}; padding: 12px 24px; font-size: 15px; font-weight: 600;
}
QPushButton[variante="rempli"]:hover { background-color: {orRempliSurvol}; }
QPushButton[variante="rempli"]:pressed { background-color: {orRempliPresse}; }
QPushButton[variante="rempli"]:disabled { background-color: {voileInactif}; color: {inactif}; }
QPushButton[variante="contour"] {
  background-color: transparent; color: {orClair}; border: 1px solid {orContour}; padding: 11px 24px;
}
QPushButton[variante="contour"]:hover { background-color: {orClairSurvol}; }
QPushButton[variante="contour"]:pressed { background-color: {orClairPresse}; }
QPushButton[variante="contour"]:disabled { color: {inactif}; border-color: {voileInactif}; background-color: transparent; }

QToolButton { background-color: transparent; color: {blancCasse}; border: none; border-radius: 20px; padding: 8px; }
QToolButton:hover { background-color: {blancSurvol}; }
QToolButton:pressed { background-color: {blancPresse}; }

QCheckBox { color: {blancCasse}; spacing: 12px; }
QCheckBox:disabled { color: {inactif}; }

QFrame[classe="carte"] { background-color: {marine}; border: 1px solid {orFin}; border-radius: 16px; }
QFrame[classe="barreApplication"] { background-color: {marineProfond}; border: none; }
QFrame[classe="separateur"], QFrame[frameShape="4"] {
  background-color: {separateur}; border: none; min-height: 1px; max-height: 1px;
}
QFrame[frameShape="5"] { background-color: {separateur}; border: none; min-width: 1px; max-width: 1px; }
QFrame[classe="avis"] { background-color: {marineClair}; border: none; border-radius: 6px; }

QProgressBar { background-color: {marineClair}; border: none; border-radius: 3px; color: transparent; }
QProgressBar::chunk { background-color: {or}; border-radius: 3px; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: {poignee}; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: {poigneeSurvol}; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)";

QString feuilleAvecCouleurs()
{
    using namespace Palette;
    const std::pair<const char *, QRgb> couleurs[] = {
        {"marineProfond", marineProfond}, {"marine", marine}, {"marineClair", marineClair},
        {"or", or_}, {"orClair", orClair}, {"blancCasse", blancCasse}, {"rouge", rouge},
        {"cyan", cyan}, {"orFin", orFin},
        {"orContour", 0x55D4AF37}, {"separateur", 0x22FFFFFF},
        {"inactif", 0x61E9EEF7},      // on-surface at 38 %
        {"voileInactif", 0x1FE9EEF7}, // on-surface at 12 %
        {"orSurvol", 0x14D4AF37}, {"orPresse", 0x1FD4AF37},
        {"orClairSurvol", 0x14E8C766}, {"orClairPresse", 0x1FE8C766},
        {"rougeSurvol", 0x14EF4444}, {"cyanSurvol", 0x1406B6D4},
        {"blancSurvol", 0x14FFFFFF}, {"blancPresse", 0x1FFFFFFF},
        {"orRempliSurvol", 0xFFDAB94F}, {"orRempliPresse", 0xFFDDBE5A},
        {"poignee", 0x38FFFFFF}, {"poigneeSurvol", 0x5CFFFFFF},
    };
    QString feuille = QString::fromUtf8(modeleFeuille);
    for (const auto &[nom, valeur] : couleurs)
        feuille.replace(QLatin1Char('{') + QLatin1String(nom) + QLatin1Char('}'), couleurCss(valeur));
    return feuille;
}

// The focus ring lies this far outside the focused control: a 2-pixel gold line with the
// background showing between it and the control, so it stands out against a gold button too.
constexpr int margeAnneau = 5;
constexpr qreal traitAnneau = 2.0;

// The part of the focus frame its parent shows (the window, or a scroll area's viewport). A
// control against that edge keeps a closed ring: on that side the line is drawn just inside the
// edge, over the control's own margin, rather than out of sight.
QRect partMontree(const QRect &zone, const QWidget *cadre)
{
    if (!cadre || !cadre->parentWidget())
        return zone;
    const QRect parent(cadre->mapFromParent(QPoint(0, 0)), cadre->parentWidget()->size());
    const QRect montree = zone & parent;
    return montree.width() > 2 * margeAnneau && montree.height() > 2 * margeAnneau ? montree : zone;
}

// The band the ring is drawn in, margeAnneau wide inside the rectangle.
QRegion bande(const QRect &zone)
{
    return QRegion(zone) - QRegion(zone.adjusted(margeAnneau, margeAnneau, -margeAnneau, -margeAnneau));
}

// Text fields draw their own gold border and item views mark their current row: every other
// control that takes the keyboard focus gets the ring, and only while the keyboard is in use.
bool veutAnneau(const QWidget *widget)
{
    return widget && !widget->isWindow() && !qobject_cast<const QLineEdit *>(widget)
        && !qobject_cast<const QTextEdit *>(widget) && !qobject_cast<const QAbstractItemView *>(widget);
}

// Fusion underneath (the same on every platform and friendly to style sheets). Drawn here: the
// check box, because a style sheet can give it a tick only through an image, and the focus ring,
// which a style sheet can only draw inside a control's own rectangle.
//
// Push and tool buttons take Enter as well as Space everywhere, as the keypad and the tiles do;
// Qt gives Enter only to a dialog's default button.
class StyleVelmarin : public QProxyStyle
{
public:
    StyleVelmarin() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metrique, const QStyleOption *option, const QWidget *widget) const override
    {
        switch (metrique) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
            return 18;
        case PM_FocusFrameHMargin:
        case PM_FocusFrameVMargin:
            return margeAnneau;
        default:
            return QProxyStyle::pixelMetric(metrique, option, widget);
        }
    }

    int styleHint(StyleHint indice, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *retour) const override
    {
        switch (indice) {
        case SH_FocusFrame_AboveWidget:
            // Above the control's siblings and out of its containers' clipping.
            return 1;
        case SH_FocusFrame_Mask:
            // Only the band around the control (or just inside where the parent ends): clicks go
            // through to the control.
            if (auto *masque = qstyleoption_cast<QStyleHintReturnMask *>(retour); masque && option)
                masque->region = bande(option->rect) + bande(partMontree(option->rect, widget));
            return 1;
        default:
            return QProxyStyle::styleHint(indice, option, widget, retour);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *peintre,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorCheckBox)
            dessinerCaseACocher(option, peintre);
        else if (element == PE_FrameFocusRect)
            return; // the ring says it instead
        else
            QProxyStyle::drawPrimitive(element, option, peintre, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *peintre,
                     const QWidget *widget) const override
    {
        if (element == CE_FocusFrame)
            dessinerAnneau(partMontree(option->rect, widget), peintre, anneauCarre(widget));
        else
            QProxyStyle::drawControl(element, option, peintre, widget);
    }

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (qobject_cast<QPushButton *>(widget) || qobject_cast<QToolButton *>(widget))
            widget->installEventFilter(this);
    }

    void unpolish(QWidget *widget) override
    {
        widget->removeEventFilter(this);
        QProxyStyle::unpolish(widget);
    }

    void polish(QApplication *application) override
    {
        QProxyStyle::polish(application);
        m_suivi = QObject::connect(application, &QApplication::focusChanged, this,
                                   [this](QWidget *, QWidget *actuel) { suivreFocus(actuel); });
        m_suiviModalite = QObject::connect(&ModaliteClavier::instance(), &ModaliteClavier::changee, this,
                                           [this] { suivreFocus(QApplication::focusWidget()); });
        suivreFocus(QApplication::focusWidget());
    }

    void unpolish(QApplication *application) override
    {
        QObject::disconnect(m_suivi);
        QObject::disconnect(m_suiviModalite);
        delete m_anneau.data();
        QProxyStyle::unpolish(application);
    }

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::KeyPress) {
            auto *touche = static_cast<QKeyEvent *>(evenement);
            auto *bouton = qobject_cast<QAbstractButton *>(objet);
            if ((touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter)
                && (touche->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && bouton && bouton->isEnabled()) {
                if (!touche->isAutoRepeat())
                    bouton->click();
                return true;
            }
        }
        return QProxyStyle::eventFilter(objet, evenement);
    }

private:
    // A mouse press hides the ring at once, a navigation key brings it back on the focused
    // control, and focus placed by the program keeps the state the last input left.
    void suivreFocus(QWidget *actuel)
    {
        if (!veutAnneau(actuel) || !ModaliteClavier::enCours()) {
            if (m_anneau)
                m_anneau->setWidget(nullptr);
            return;
        }
        if (!m_anneau) {
            m_anneau = new QFocusFrame(actuel);
            m_anneau->setObjectName(QStringLiteral("anneauFocus"));
        }
        m_anneau->setWidget(actuel);
    }

    // A check box's ring follows its square box: a ring as round as a button's would cut its corners.
    static bool anneauCarre(const QWidget *widget)
    {
        const auto *cadre = qobject_cast<const QFocusFrame *>(widget);
        return cadre && qobject_cast<const QCheckBox *>(cadre->widget());
    }

    static void dessinerAnneau(const QRect &zone, QPainter *peintre, bool carre)
    {
        const QRectF ligne = QRectF(zone).adjusted(1 + traitAnneau / 2, 1 + traitAnneau / 2,
                                                    -1 - traitAnneau / 2, -1 - traitAnneau / 2);
        const qreal rayon = carre ? 6.0 : std::min(16.0, ligne.height() / 2);
        peintre->save();
        peintre->setRenderHint(QPainter::Antialiasing);
        peintre->setPen(QPen(QColor::fromRgba(Palette::or_), traitAnneau));
        peintre->setBrush(Qt::NoBrush);
        peintre->drawRoundedRect(ligne, rayon, rayon);
        peintre->restore();
    }

    static void dessinerCaseACocher(const QStyleOption *option, QPainter *peintre)
    {
        const bool actif = option->state & State_Enabled;
        const qreal opacite = actif ? 1.0 : 0.38;
        const QRectF boite = QRectF(option->rect).adjusted(1, 1, -1, -1);
        peintre->save();
        peintre->setRenderHint(QPainter::Antialiasing);
        if (option->state & (State_On | State_NoChange)) {
            peintre->setPen(Qt::NoPen);
            peintre->setBrush(avecAlpha(Palette::or_, opacite));
            peintre->drawRoundedRect(boite, 2, 2);
            QPen trait(QColor::fromRgba(Palette::marineProfond), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            peintre->setPen(trait);
            peintre->setBrush(Qt::NoBrush);
            const qreal c = boite.width();
            const QPointF o = boite.topLeft();
            if (option->state & State_NoChange) {
                peintre->drawLine(o + QPointF(0.25 * c, 0.5 * c), o + QPointF(0.75 * c, 0.5 * c));
            } else {
                QPainterPath coche;
                coche.moveTo(o + QPointF(0.22 * c, 0.52 * c));
                coche.lineTo(o + QPointF(0.42 * c, 0.72 * c));
                coche.lineTo(o + QPointF(0.80 * c, 0.30 * c));
                peintre->drawPath(coche);
            }
        } else {
            peintre->setPen(QPen(avecAlpha(Palette::grisBleu, opacite), 2.0));
            peintre->setBrush(Qt::NoBrush);
            peintre->drawRoundedRect(boite.adjusted(1, 1, -1, -1), 2, 2);
        }
        peintre->restore();
    }

    QPointer<QFocusFrame> m_anneau;
    QMetaObject::Connection m_suivi;
    QMetaObject::Connection m_suiviModalite;
};

// Qt exposes a plain QFrame as a window frame, and a screen reader takes a frame for a window:
// it ignores the focus inside one that is not the active window. The boxes of the theme are
// groupings (or separators) instead; a frame may name its own role in "roleAccessible".
void installerRoleDesCadres()
{
    static const bool installee = [] {
        QAccessible::installFactory([](const QString &classe, QObject *objet) -> QAccessibleInterface * {
            auto *cadre = qobject_cast<QFrame *>(objet);
            if (!cadre || classe != QLatin1String("QFrame"))
                return nullptr;
            QAccessible::Role role = QAccessible::Grouping;
            if (const QVariant voulu = cadre->property("roleAccessible"); voulu.isValid())
                role = QAccessible::Role(voulu.toInt());
            else if (cadre->frameShape() == QFrame::HLine || cadre->frameShape() == QFrame::VLine)
                role = QAccessible::Separator;
            return new QAccessibleWidget(cadre, role);
        });
        return true;
    }();
    Q_UNUSED(installee);
}

} // namespace

QString feuilleDeStyleVelmarin()
{
    return feuilleAvecCouleurs();
}

QStyle *creerStyleVelmarin()
{
    installerRoleDesCadres();
    return new StyleVelmarin;
}
