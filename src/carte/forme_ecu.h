#pragma once

// The shield with its two-leaf sprout, in its own units (the shield is 92 wide, 104 tall, its top
// centre at the origin). The card draws it, and outils/dessiner_embleme.cpp draws the emblem image
// from the same shapes.

#include <QPainterPath>

namespace formeEcu {

inline QPainterPath bouclier()
{
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(46, 8);
    p.lineTo(46, 52);
    p.cubicTo(46, 76, 24, 92, 0, 104);
    p.cubicTo(-24, 92, -46, 76, -46, 52);
    p.lineTo(-46, 8);
    p.closeSubpath();
    return p;
}

// sens = +1 for the right leaf, -1 for its mirror image.
inline QPainterPath feuille(qreal sens)
{
    QPainterPath p;
    p.moveTo(0, 40);
    p.cubicTo(5 * sens, 24, 16 * sens, 12, 27 * sens, 6);
    p.cubicTo(24 * sens, 22, 18 * sens, 34, 8 * sens, 46);
    p.closeSubpath();
    return p;
}

inline QPainterPath tige()
{
    QPainterPath p;
    p.moveTo(-3, 46);
    p.lineTo(3, 46);
    p.lineTo(1.6, 88);
    p.lineTo(-1.6, 88);
    p.closeSubpath();
    return p;
}

} // namespace formeEcu
