#include "commun/anneau_progression.h"

#include "commun/elements_communs.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

const QString texteChargement = QStringLiteral("Chargement en cours");

std::chrono::milliseconds &delaiCourant()
{
    static std::chrono::milliseconds delai = AnneauDeProgression::delaiAvantAnnonce;
    return delai;
}

} // namespace

void AnneauDeProgression::definirDelaiAvantAnnonce(std::chrono::milliseconds delai)
{
    delaiCourant() = delai;
}

AnneauDeProgression::AnneauDeProgression(qreal diametre, qreal trait, QColor couleur, QWidget *parent)
    : QWidget(parent), m_diametre(diametre), m_trait(trait), m_couleur(couleur),
      m_rotation(new QVariantAnimation(this)), m_delaiAnnonce(new QTimer(this)),
      m_annonce(new Annonce(texteChargement, this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    // An animation, nameless while the wait is young: a screen reader says an animation by its
    // name alone, so a ring that takes the focus says nothing until the word is due.
    donnerRoleAccessible<AnneauDeProgression, QAccessible::Animation>();
    m_annonce->hide();
    m_delaiAnnonce->setSingleShot(true);
    connect(m_delaiAnnonce, &QTimer::timeout, this, &AnneauDeProgression::annoncer);
    m_rotation->setStartValue(0.0);
    m_rotation->setEndValue(360.0);
    m_rotation->setDuration(1000);
    m_rotation->setLoopCount(-1);
    connect(m_rotation, &QVariantAnimation::valueChanged, this, [this](const QVariant &valeur) {
        m_angle = valeur.toReal();
        update();
    });
}

QSize AnneauDeProgression::sizeHint() const
{
    const int cote = qCeil(m_diametre);
    return {cote, cote};
}

void AnneauDeProgression::showEvent(QShowEvent *)
{
    m_rotation->start();
    m_delaiAnnonce->start(delaiCourant());
}

void AnneauDeProgression::hideEvent(QHideEvent *)
{
    m_rotation->stop();
    m_delaiAnnonce->stop();
    m_annonce->hide();
    // Nameless again, so that the next wait starts silent too.
    if (!accessibleName().isEmpty())
        setAccessibleName(QString());
}

// Once the wait has lasted the word is said once, in one way: the ring that holds the focus takes
// it as its name (a screen reader says the new name of the focused node), any other ring shows
// its notification (said as it appears).
void AnneauDeProgression::annoncer()
{
    if (!isVisible())
        return;
    setAccessibleName(texteChargement);
    if (!hasFocus())
        m_annonce->show();
}

void AnneauDeProgression::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    QPen stylo(m_couleur, m_trait, Qt::SolidLine, Qt::RoundCap);
    peintre.setPen(stylo);
    const qreal marge = m_trait / 2;
    const QRectF cercle(marge, marge, m_diametre - m_trait, m_diametre - m_trait);
    // A three-quarter arc whose start turns with the animation; angles are in 1/16 degree.
    peintre.drawArc(cercle, int(-m_angle * 16), 270 * 16);
}
