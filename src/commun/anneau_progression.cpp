#include "commun/anneau_progression.h"

#include "commun/elements_communs.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// How long a wait goes unannounced.
constexpr int delaiAvantAnnonce = 400;

const QString texteChargement = QStringLiteral("Chargement en cours");

} // namespace

AnneauDeProgression::AnneauDeProgression(qreal diametre, qreal trait, QColor couleur, QWidget *parent)
    : QWidget(parent), m_diametre(diametre), m_trait(trait), m_couleur(couleur),
      m_rotation(new QVariantAnimation(this)), m_delaiAnnonce(new QTimer(this)),
      m_annonce(new Annonce(texteChargement, this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    // The ring itself is an animation (what a screen reader says when it holds the focus); the
    // word is its announcement, which appears once the wait has lasted.
    donnerRoleAccessible<AnneauDeProgression, QAccessible::Animation>();
    setAccessibleName(texteChargement);
    m_annonce->hide();
    m_delaiAnnonce->setSingleShot(true);
    m_delaiAnnonce->setInterval(delaiAvantAnnonce);
    connect(m_delaiAnnonce, &QTimer::timeout, this, [this] {
        if (isVisible())
            m_annonce->show();
    });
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
    m_delaiAnnonce->start();
}

void AnneauDeProgression::hideEvent(QHideEvent *)
{
    m_rotation->stop();
    m_delaiAnnonce->stop();
    m_annonce->hide();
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
