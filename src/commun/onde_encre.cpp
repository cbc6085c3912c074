/*
 * Draws the expanding disc of a pressed surface and decides which button events start or fade it.
 * Two animations write the radius fraction and the opacity, and each step asks the surface to
 * repaint; the surface's paint code then calls peindre, which reads both. An opacity of 0 means
 * there is no ripple. The button either drives the ripple from its own event handlers or lets the
 * pressed and released signals do it, never both.
 */
#include "commun/onde_encre.h"

#include "commun/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

OndeEncre::OndeEncre(QWidget *surface) : QObject(surface), m_surface(surface)
{
    m_expansion.setDuration(300);
    m_expansion.setStartValue(0.0);
    m_expansion.setEndValue(1.0);
    m_expansion.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_expansion, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progres = v.toReal();
        m_surface->update();
    });
    m_estompe.setDuration(250);
    connect(&m_estompe, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacite = v.toReal();
        m_surface->update();
    });
}

void OndeEncre::lancer(QPointF centre)
{
    m_centre = centre;
    // The fade must stop before the opacity is reset, or its next step would overwrite the 1.
    m_estompe.stop();
    m_opacite = 1;
    // start() does nothing on a running animation, so a quick second press needs this stop to
    // spread again from zero.
    m_expansion.stop();
    m_expansion.start();
}

void OndeEncre::estomper()
{
    if (m_opacite <= 0)
        return;
    m_estompe.stop();
    // Starting from the current opacity avoids a jump when a fade is already under way. The spread
    // is left running, so a short click still grows as it fades.
    m_estompe.setStartValue(m_opacite);
    m_estompe.setEndValue(0.0);
    m_estompe.start();
}

void OndeEncre::peindre(QPainter &peintre, const QPainterPath &forme, QRgb couleur) const
{
    if (m_opacite <= 0)
        return;
    // Reaches the farthest corner of the shape when fully spread.
    const QRectF r = forme.boundingRect();
    // The larger distance on each axis gives the farthest corner: pressed at (10, 10) in a 100 by
    // 40 shape, dx is 90, dy is 30 and the full radius about 95.
    const qreal dx = std::max(m_centre.x() - r.left(), r.right() - m_centre.x());
    const qreal dy = std::max(m_centre.y() - r.top(), r.bottom() - m_centre.y());
    const qreal rayon = std::hypot(dx, dy) * m_progres;
    peintre.save();
    peintre.setClipPath(forme);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(avecAlpha(couleur, 0.18 * m_opacite));
    peintre.drawEllipse(m_centre, rayon, rayon);
    peintre.restore();
}

BoutonAOnde::BoutonAOnde(QWidget *parent, AppuisOnde appuis)
    : QAbstractButton(parent), m_appuis(appuis), m_onde(new OndeEncre(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    if (appuis == AppuisOnde::tousLesAppuis) {
        connect(this, &QAbstractButton::pressed, m_onde, [this] { m_onde->lancer(centreOnde()); });
        connect(this, &QAbstractButton::released, m_onde, &OndeEncre::estomper);
    }
}

QPointF BoutonAOnde::centreOnde() const
{
    return m_pointSouris.value_or(QRectF(rect()).center());
}

void BoutonAOnde::mousePressEvent(QMouseEvent *evenement)
{
    if (evenement->button() == Qt::LeftButton) {
        // Stored before the base class runs, because its pressed signal leads to centreOnde().
        m_pointSouris = evenement->position();
        if (m_appuis == AppuisOnde::sourisEtEntree)
            m_onde->lancer(*m_pointSouris);
    }
    QAbstractButton::mousePressEvent(evenement);
}

void BoutonAOnde::mouseReleaseEvent(QMouseEvent *evenement)
{
    if (evenement->button() == Qt::LeftButton)
        m_pointSouris.reset();
    if (m_appuis == AppuisOnde::sourisEtEntree)
        m_onde->estomper();
    QAbstractButton::mouseReleaseEvent(evenement);
}

void BoutonAOnde::keyPressEvent(QKeyEvent *evenement)
{
    const int touche = evenement->key();
    const bool entree = touche == Qt::Key_Return || touche == Qt::Key_Enter;
    // A key presses the button as a whole, wherever the mouse is held.
    if (entree || touche == Qt::Key_Space || touche == Qt::Key_Select)
        m_pointSouris.reset();
    // Auto-repeats skip this branch, so holding Enter clicks only once.
    if (entree && !evenement->isAutoRepeat()) {
        // click() reports a press and a release, which ripple by themselves for tousLesAppuis.
        if (m_appuis == AppuisOnde::sourisEtEntree) {
            // No release is awaited here: the disc fades out in 250 ms while still spreading.
            m_onde->lancer(centreOnde());
            m_onde->estomper();
        }
        click();
        return;
    }
    QAbstractButton::keyPressEvent(evenement);
}
