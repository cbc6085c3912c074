// The start benchmark's reference: a bare Qt window of the given size, nothing else (no fonts, theme
// or network of the program's), which prints one line once its first frame is painted, as the
// program does on its start-up category.
//   velmarin-fenetre-nue LARGEUR HAUTEUR
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class Guetteur : public QObject
{
protected:
    bool eventFilter(QObject *fenetre, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint) {
            fenetre->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                std::fputs("première image\n", stderr);
                std::fflush(stderr);
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage : velmarin-fenetre-nue LARGEUR HAUTEUR\n", stderr);
        return 2;
    }
    QWidget fenetre;
    fenetre.resize(arguments.at(1).toInt(), arguments.at(2).toInt());
    Guetteur guetteur;
    fenetre.installEventFilter(&guetteur);
    fenetre.show();
    return application.exec();
}
