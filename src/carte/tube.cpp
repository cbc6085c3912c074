/*
 * Paints a capsule whose liquid height follows a level. The widget keeps that level in a small
 * painter object: a new level replaces the object, a difference requests a repaint, and the paint
 * event draws at the widget's current size. Layers go from back to front: interior, liquid,
 * highlight, rim.
 */
#include "carte/tube.h"

#include "commun/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

void PeintreTube::peindre(QPainter &canvas, const QSizeF &taille) const
{
    const qreal w = taille.width();
    const qreal h = taille.height();
    // NaN is tested apart, since clamping cannot bring it into range; it draws as empty.
    const double niveau = std::isnan(m_niveau) ? 0.0 : std::clamp(m_niveau, 0.0, 1.0);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);

    QPainterPath interieur;
    interieur.addRoundedRect(QRectF(QPointF(3, 3), QPointF(w - 3, h - 3)), (w - 6) / 2, (w - 6) / 2);
    canvas.fillPath(interieur, QColor::fromRgba(Palette::marineProfond));

    // Below half a pixel the liquid would be a smear; the tube reads as empty instead.
    const qreal liquide = (h - 6) * niveau;
    if (liquide > 0.5) {
        // y grows downwards: at height 92 and level 0.5, liquide is 43 and surface 46.
        const qreal surface = h - 3 - liquide;
        canvas.save();
        // The liquid is filled as a plain rectangle; this clip rounds it to the interior until the
        // inner restore.
        canvas.setClipPath(interieur, Qt::IntersectClip);
        QLinearGradient degrade(QPointF(0, surface), QPointF(0, h - 3));
        degrade.setColorAt(0, QColor::fromRgba(Palette::orClair));
        degrade.setColorAt(1, QColor::fromRgba(Palette::or_));
        canvas.fillRect(QRectF(QPointF(3, surface), QPointF(w - 3, h - 3)), degrade);
        QPen ligne(avecAlpha(0xFFFFF3C4, 0.9), 2.0);
        ligne.setCapStyle(Qt::FlatCap);
        canvas.setPen(ligne);
        canvas.drawLine(QPointF(3, surface), QPointF(w - 3, surface));
        canvas.restore();
    }

    QPainterPath reflet;
    reflet.addRoundedRect(QRectF(0.28 * w, 8, 0.12 * w, h - 16), 0.06 * w, 0.06 * w);
    canvas.fillPath(reflet, avecAlpha(0xFFFFFFFF, 0.1));

    QPen bord(avecAlpha(Palette::or_, 0.55), 2.0);
    bord.setCapStyle(Qt::FlatCap);
    canvas.setPen(bord);
    canvas.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the stroke's outer edge meets the bounds without being
    // cut.
    canvas.drawRoundedRect(QRectF(QPointF(1, 1), QPointF(w - 1, h - 1)), w / 2 - 1, w / 2 - 1);
    canvas.restore();
}

bool PeintreTube::doitRepeindre(const PeintreTube &precedent) const
{
    return !(m_niveau == precedent.m_niveau);
}

TubeQuiSeVide::TubeQuiSeVide(double niveau, QWidget *parent)
    : QWidget(parent)
    , m_peintre(niveau)
{
    setFixedSize(largeur, hauteur);
}

void TubeQuiSeVide::setNiveau(double niveau)
{
    const PeintreTube nouveau(niveau);
    // Compared before the assignment below overwrites the old level.
    const bool repeindre = nouveau.doitRepeindre(m_peintre);
    m_peintre = nouveau;
    if (repeindre)
        update();
}

QSize TubeQuiSeVide::sizeHint() const
{
    return {largeur, hauteur};
}

void TubeQuiSeVide::paintEvent(QPaintEvent *)
{
    QPainter canvas(this);
    m_peintre.peindre(canvas, QSizeF(size()));
}
