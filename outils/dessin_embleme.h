#pragma once

// The brand emblem (the card's shield with its two-leaf sprout, gold on translucent navy) drawn
// into a square image of any side. The committed assets/embleme-velmarin.png is this drawing at
// 288 pixels; the desktop icons are the same drawing at each of their sizes, so small icons are
// drawn sharp rather than scaled down from the PNG.

#include "carte/forme_ecu.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace embleme {

// The side the emblem was designed at: 72 logical pixels inside the brand mark's disc, sharp up to
// a device ratio of 4.
inline constexpr int coteDeReference = 288;
inline constexpr QRgb marineProfond = 0xFF0A1931;
inline constexpr QRgb or_ = 0xFFD4AF37;

// Where the shield sits in its square. The brand mark shows the emblem inside a round disc; a
// desktop icon is a square of its own that the shield should fill, as other icons fill theirs.
enum class Cadrage { disque, icone };

inline QImage dessiner(int cote, Cadrage cadrage = Cadrage::disque)
{
    QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    // In the disc the shield's farthest points (its top corners, about 64 units from its centre,
    // plus half the outline) must stay inside the inscribed circle; at the reference side this is
    // a scale of exactly 2, which keeps the committed PNG unchanged. As an icon, the shield and its
    // outline (107 units tall) take 7/8 of the side.
    const qreal echelle = cadrage == Cadrage::disque ? cote / 144.0 : cote * 0.875 / 107.0;
    peintre.translate(cote / 2.0, cote / 2.0 - 52 * echelle);
    peintre.scale(echelle, echelle);
    // Below about 40 pixels the 3-unit outline would be a faint fraction of a pixel: it keeps one
    // device pixel so the shield's edge still reads in a menu.
    const qreal trait = qMax(3.0, 1.0 / echelle);

    QColor fond = QColor::fromRgba(marineProfond);
    fond.setAlphaF(0.55);
    const QPainterPath contour = formeEcu::bouclier();
    peintre.fillPath(contour, fond);
    peintre.strokePath(contour, QPen(QColor::fromRgba(or_), trait));
    const QColor or_opaque = QColor::fromRgba(or_);
    peintre.fillPath(formeEcu::feuille(+1), or_opaque);
    peintre.fillPath(formeEcu::feuille(-1), or_opaque);
    peintre.fillPath(formeEcu::tige(), or_opaque);
    peintre.end();
    return image;
}

} // namespace embleme
