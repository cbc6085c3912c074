#include "commun/controles_choix.h"

#include "commun/elements_communs.h"
#include "commun/onde_encre.h"
#include "commun/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int hauteurPuce = 36;
constexpr int margePuce = 16;
constexpr qreal rayonPuce = 8;
constexpr QRgb bordPuce = 0x44D4AF37;
constexpr int ecartCaseLibelle = 12;

QFont policePuce()
{
    return policeTexte(14, 600);
}

} // namespace

PuceDeChoix::PuceDeChoix(const QString &libelle, QWidget *parent)
    : BoutonAOnde(parent)
{
    setText(libelle);
    setCheckable(true);
    setFont(policePuce());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Measured with the font set in the constructor: a text 50 pixels wide gives 50 + 2 * 16 = 82 by
// 36.
QSize PuceDeChoix::sizeHint() const
{
    const int texte = QFontMetrics(font()).horizontalAdvance(text());
    return {texte + 2 * margePuce, hauteurPuce};
}

// Contrasts with the fill of the current state; the hover veil and the ripple take the same colour
// so that they show on both fills.
QRgb PuceDeChoix::premierPlan() const
{
    return isChecked() ? Palette::marineProfond : Palette::blancCasse;
}

void PuceDeChoix::checkStateSet()
{
    update();
}

void PuceDeChoix::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke inside
    // the widget: at 36 high the path runs from 0.5 to 35.5 and the stroke covers 0 to 36.
    const QRectF cadre = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath forme;
    forme.addRoundedRect(cadre, rayonPuce, rayonPuce);
    peintre.fillPath(forme, QColor::fromRgba(isChecked() ? Palette::or_ : Palette::marineClair));
    if (underMouse())
        peintre.fillPath(forme, avecAlpha(premierPlan(), 0.08));
    onde().peindre(peintre, forme, premierPlan());
    // The same thin border focused or not: the window's focus ring shows the keyboard's place.
    peintre.setPen(QPen(QColor::fromRgba(bordPuce), 1));
    peintre.drawPath(forme);
    peintre.setPen(QColor::fromRgba(premierPlan()));
    peintre.setFont(font());
    peintre.drawText(rect(), Qt::AlignCenter, text());
}

CaseADeuxLignes::CaseADeuxLignes(const QString &titre, const QString &sousTitre, QWidget *parent)
    : QWidget(parent), m_case(new QCheckBox(this))
{
    m_case->setAccessibleName(titre);
    m_case->setAccessibleDescription(sousTitre);
    m_case->setCursor(Qt::PointingHandCursor);
    setCursor(Qt::PointingHandCursor);

    // The check box is its box alone, so that the focus ring goes round the box and the label
    // sits the style's 12 pixels from it (an empty QCheckBox is wider than its box).
    const int cote = m_case->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_case);
    m_case->setFixedSize(cote, m_case->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, m_case));
    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 8, 0, 8);
    ligne->setSpacing(ecartCaseLibelle);
    ligne->addWidget(m_case, 0, Qt::AlignVCenter);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *libelleTitre = new Libelle(titre, {.taille = 14});
    libelleTitre->setObjectName(QStringLiteral("titreCase"));
    auto *libelleSousTitre = new Libelle(sousTitre, {.taille = 12, .couleur = Palette::grisBleuAttenue});
    libelleSousTitre->setObjectName(QStringLiteral("sousTitreCase"));
    for (Libelle *libelle : {libelleTitre, libelleSousTitre}) {
        QSizePolicy politique = libelle->sizePolicy();
        politique.setHorizontalPolicy(QSizePolicy::Expanding);
        libelle->setSizePolicy(politique);
        textes->addWidget(libelle);
    }
    ligne->addLayout(textes, 1);
}

void CaseADeuxLignes::mousePressEvent(QMouseEvent *evenement)
{
    // A left press stops here; other buttons are ignored and go on to the parent.
    evenement->setAccepted(evenement->button() == Qt::LeftButton);
}

void CaseADeuxLignes::mouseReleaseEvent(QMouseEvent *evenement)
{
    // Sliding off the row before releasing cancels the press. click() flips the box and emits its
    // signals as a direct press would.
    if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()) && isEnabled())
        m_case->click();
}
