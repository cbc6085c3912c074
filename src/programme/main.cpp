#include "commun/theme.h"
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VELMARIN"));
    chargerPolices();
    themeVelmarin().appliquer(application);

    ApplicationVelmarin fenetre{tableDesEcrans()};
    // The design's column, shortened on a screen too small for it; the size is kept nowhere.
    QSize taille = fenetre.sizeHint();
    if (const QScreen *ecran = fenetre.screen())
        taille = taille.boundedTo(ecran->availableGeometry().size() * 0.9).expandedTo(fenetre.minimumSize());
    fenetre.resize(taille);
    fenetre.show();
    return application.exec();
}
