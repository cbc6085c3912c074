#pragma once

// The brand emblem (the card's shield with its two-leaf sprout, gold on translucent navy) drawn
// into a square image of any side. The committed assets/embleme-velmarin.png is this drawing at
// 288 pixels; the desktop icons are the same drawing at each of their sizes, so small icons are
// drawn sharp rather than scaled down from the PNG.

#include "carte/forme_ecu.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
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

// The sides of the Windows program's icon: those Explorer, the taskbar and the Start menu ask for
// from 100 % to 200 % display scaling.
inline const QList<int> cotesIconeWindows{16, 20, 24, 32, 40, 48, 64, 128, 256};

// The Windows icon file: the icon drawing at each side, each one a PNG entry (read by Windows since
// Vista). A 6-byte header, one 16-byte entry per image, then the images; numbers little-endian.
// Empty if an image cannot be encoded.
inline QByteArray icoWindows(const QList<int> &cotes = cotesIconeWindows)
{
    QList<QByteArray> images;
    for (int c : cotes) {
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        if (!dessiner(c, Cadrage::icone).save(&tampon, "PNG"))
            return {};
        images.append(png);
    }
    QByteArray ico;
    const auto mot = [&ico](quint16 v) { ico.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto doubleMot = [&mot](quint32 v) { mot(quint16(v & 0xFFFF)); mot(quint16(v >> 16)); };
    mot(0);
    mot(1); // an icon, not a cursor
    mot(quint16(images.size()));
    quint32 position = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const char cote = char(cotes[i] >= 256 ? 0 : cotes[i]); // 0 stands for 256
        ico.append(cote).append(cote);
        ico.append(char(0)).append(char(0)); // no palette; reserved
        mot(1);                              // planes
        mot(32);                             // bits per pixel
        doubleMot(quint32(images[i].size()));
        doubleMot(position);
        position += quint32(images[i].size());
    }
    for (const QByteArray &png : std::as_const(images))
        ico.append(png);
    return ico;
}

} // namespace embleme
