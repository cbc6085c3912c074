// The start benchmark's reference: a bare Qt window of the given size, nothing else (no fonts, theme
// or network of the program's), which prints one line once its first frame is painted, as the
// program does on its start-up category. Given a text, the window shows it in one label: what any
// window that shows a line of text pays (the system's font configuration, a font, its glyphs).
//   velmarin-fenetre-nue LARGEUR HAUTEUR [TEXTE]
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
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
    if (arguments.size() != 3 && arguments.size() != 4) {
        std::fputs("usage : velmarin-fenetre-nue LARGEUR HAUTEUR [TEXTE]\n", stderr);
        return 2;
    }
    QWidget fenetre;
    fenetre.resize(arguments.at(1).toInt(), arguments.at(2).toInt());
    if (arguments.size() == 4)
        (new QVBoxLayout(&fenetre))->addWidget(new QLabel(arguments.at(3)));
    Guetteur guetteur;
    fenetre.installEventFilter(&guetteur);
    fenetre.show();
    return application.exec();
}
