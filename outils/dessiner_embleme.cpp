// Draws the brand emblem (a shield with a two-leaf sprout, gold on navy) into the PNG that the
// brand mark shows. Run once when the drawing changes and commit the result:
//   cmake --build build --target dessiner-embleme && build/dessiner-embleme assets/embleme-velmarin.png
// The shapes are those of the card's shield, in its own 92 x 104 frame whose origin is the
// shield's top point.
#include "carte/forme_ecu.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

namespace {

constexpr int cote = 288; // 72 logical pixels inside the disc, sharp up to a device ratio of 4
constexpr QRgb marineProfond = 0xFF0A1931;
constexpr QRgb or_ = 0xFFD4AF37;

QImage dessiner()
{
    QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    // The image sits in a round disc: the shield's farthest points (its top corners, about
    // 64 units from its centre, plus half the outline) must stay inside the inscribed circle.
    const qreal echelle = 2.0;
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

} // namespace

int main(int argc, char *argv[])
{
    // Paths only: no text, so no application object and no display are needed.
    QTextStream erreurs(stderr);
    if (argc != 2) {
        erreurs << "usage: dessiner-embleme <fichier.png>\n";
        return 2;
    }
    const QString chemin = QString::fromLocal8Bit(argv[1]);
    if (!dessiner().save(chemin, "PNG")) {
        erreurs << "impossible d’écrire " << chemin << "\n";
        return 1;
    }
    return 0;
}
