#include "commun/theme_style.h"

#include "commun/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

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

// Fusion underneath (the same on every platform and friendly to style sheets); only the check
// box is drawn here, because a style sheet can give it a tick only through an image.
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
        default:
            return QProxyStyle::pixelMetric(metrique, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *peintre,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorCheckBox)
            dessinerCaseACocher(option, peintre);
        else
            QProxyStyle::drawPrimitive(element, option, peintre, widget);
    }

private:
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
};

} // namespace

QString feuilleDeStyleVelmarin()
{
    return feuilleAvecCouleurs();
}

QStyle *creerStyleVelmarin()
{
    return new StyleVelmarin;
}
