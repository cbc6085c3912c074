// Draws the brand emblem (a shield with a two-leaf sprout, gold on navy) into the PNG that the
// brand mark shows. Run once when the drawing changes and commit the result:
//   cmake --build build --target dessiner-embleme && build/dessiner-embleme assets/embleme-velmarin.png
// Given a path ending in ".ico" it writes the Windows program's icon instead, drawn anew at each of
// the sizes Windows asks for, so the small ones stay sharp; the Windows build does that at build time.
// The shapes are those of the card's shield, in its own 92 x 104 frame whose origin is the
// shield's top point.
#include "carte/forme_ecu.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

constexpr int cotePng = 288; // 72 logical pixels inside the disc, sharp up to a device ratio of 4
constexpr QRgb marineProfond = 0xFF0A1931;
constexpr QRgb or_ = 0xFFD4AF37;

QImage dessiner(int cote)
{
    QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    // The image sits in a round disc: the shield's farthest points (its top corners, about
    // 64 units from its centre, plus half the outline) must stay inside the inscribed circle.
    const qreal echelle = cote / 144.0;
    peintre.translate(cote / 2.0, cote / 2.0 - 52 * echelle);
    peintre.scale(echelle, echelle);

    QColor fond = QColor::fromRgba(marineProfond);
    fond.setAlphaF(0.55);
    const QPainterPath contour = formeEcu::bouclier();
    peintre.fillPath(contour, fond);
    peintre.strokePath(contour, QPen(QColor::fromRgba(or_), 3.0));
    const QColor or_opaque = QColor::fromRgba(or_);
    peintre.fillPath(formeEcu::feuille(+1), or_opaque);
    peintre.fillPath(formeEcu::feuille(-1), or_opaque);
    peintre.fillPath(formeEcu::tige(), or_opaque);
    peintre.end();
    return image;
}

// An ICO file whose entries are PNG images (read by Windows since Vista): a 6-byte header, one
// 16-byte entry per image, then the images. All numbers little-endian.
bool ecrireIcone(const QString &chemin)
{
    const int cotes[] = {16, 20, 24, 32, 40, 48, 64, 128, 256};
    QList<QByteArray> images;
    for (int c : cotes) {
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        if (!dessiner(c).save(&tampon, "PNG"))
            return false;
        images.append(png);
    }
    QByteArray ico;
    const auto mot = [&ico](quint16 v) { ico.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto double_mot = [&mot](quint32 v) { mot(quint16(v & 0xFFFF)); mot(quint16(v >> 16)); };
    mot(0);
    mot(1); // an icon, not a cursor
    mot(quint16(images.size()));
    quint32 position = 6 + 16 * quint32(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int c = cotes[i];
        ico.append(char(c >= 256 ? 0 : c)).append(char(c >= 256 ? 0 : c)); // 0 stands for 256
        ico.append(char(0)).append(char(0)); // no palette, reserved
        mot(1);  // planes
        mot(32); // bits per pixel
        double_mot(quint32(images[i].size()));
        double_mot(position);
        position += quint32(images[i].size());
    }
    for (const QByteArray &png : images)
        ico.append(png);
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly) && fichier.write(ico) == ico.size();
}

} // namespace

int main(int argc, char *argv[])
{
    // Paths only: no text, so no application object and no display are needed.
    QTextStream erreurs(stderr);
    if (argc != 2) {
        erreurs << "usage: dessiner-embleme <fichier.png | fichier.ico>\n";
        return 2;
    }
    const QString chemin = QString::fromLocal8Bit(argv[1]);
    const bool fait = chemin.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive)
                          ? ecrireIcone(chemin)
                          : dessiner(cotePng).save(chemin, "PNG");
    if (!fait) {
        erreurs << "impossible d’écrire " << chemin << "\n";
        return 1;
    }
    return 0;
}
