// Draws the brand emblem into a PNG.
//   dessiner-embleme <fichier.png>               the 288-pixel image the brand mark shows; run when
//                                                the drawing changes and commit the result:
//   cmake --build build --target dessiner-embleme && build/dessiner-embleme assets/embleme-velmarin.png
//   dessiner-embleme --icone N <fichier.png>     the same drawing as an icon N pixels square, the
//                                                shield filling it (the build draws the desktop icons
//                                                this way, one per size)
//   dessiner-embleme --ico <fichier.ico>         the Windows program's icon: the icon drawing at each
//                                                side Windows asks for, in one file (the Windows
//                                                build makes it this way)
#include "dessin_embleme.h"

#include <QFile>
#include <QString>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Paths only: no text, so no application object and no display are needed.
    QTextStream erreurs(stderr);
    int cote = embleme::coteDeReference;
    embleme::Cadrage cadrage = embleme::Cadrage::disque;
    QString chemin;
    if (argc == 2) {
        chemin = QString::fromLocal8Bit(argv[1]);
    } else if (argc == 4 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--icone")) {
        cadrage = embleme::Cadrage::icone;
        bool nombre = false;
        cote = QString::fromLocal8Bit(argv[2]).toInt(&nombre);
        // Beyond 4096 the image is only memory: no icon theme goes above 1024.
        if (!nombre || cote < 1 || cote > 4096) {
            erreurs << "côté invalide : " << argv[2] << " (de 1 à 4096)\n";
            return 2;
        }
        chemin = QString::fromLocal8Bit(argv[3]);
    } else if (argc == 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--ico")) {
        chemin = QString::fromLocal8Bit(argv[2]);
        const QByteArray ico = embleme::icoWindows();
        QFile fichier(chemin);
        if (ico.isEmpty() || !fichier.open(QIODevice::WriteOnly) || fichier.write(ico) != ico.size()) {
            erreurs << "impossible d’écrire " << chemin << "\n";
            return 1;
        }
        return 0;
    } else {
        erreurs << "usage: dessiner-embleme [--icone N] <fichier.png> | --ico <fichier.ico>\n";
        return 2;
    }
    if (!embleme::dessiner(cote, cadrage).save(chemin, "PNG")) {
        erreurs << "impossible d’écrire " << chemin << "\n";
        return 1;
    }
    return 0;
}
