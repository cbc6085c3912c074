// The wrapping, centred flow layout, checked on real widgets in a shown window.
#include "commun/disposition_flux.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

// A widget of a fixed preferred size, as a chip is.
class Bloc : public QWidget
{
public:
    Bloc(QSize taille, QWidget *parent) : QWidget(parent), m_taille(taille)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return m_taille; }

private:
    QSize m_taille;
};

// A window of the given width whose column holds the flow under a fixed-height bar, so the
// flow's height comes from the column (height for width) and not from its own size hint.
struct Banc
{
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();
    QWidget *zone = new QWidget;
    DispositionFlux *flux = new DispositionFlux(zone, 8, 8);
    QList<Bloc *> blocs;

    explicit Banc(const QList<QSize> &tailles)
    {
        for (QSize taille : tailles) {
            blocs << new Bloc(taille, zone);
            flux->addWidget(blocs.last());
        }
        auto *colonne = new QVBoxLayout(fenetre.get());
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->setSpacing(0);
        colonne->addWidget(zone);
        auto *dessous = new QWidget;
        dessous->setFixedHeight(10);
        colonne->addWidget(dessous);
        colonne->addStretch();
    }

    bool montrer(int largeur)
    {
        fenetre->resize(largeur, 400);
        fenetre->show();
        return QTest::qWaitForWindowExposed(fenetre.get());
    }
};

} // namespace

class TestDispositionFlux : public QObject
{
    Q_OBJECT

private slots:
    void lignes_data();
    void lignes();
    void elementsCachesIgnores();
    void elementTropLarge();
    void tailles();
};

void TestDispositionFlux::lignes_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QList<QRect>>("attendus");

    // Three blocks 100, 60 and 80 wide (30, 30 and 40 high).
    QTest::newRow("une ligne centrée") << 400 << QList<QRect>{{72, 5, 100, 30}, {180, 5, 60, 30}, {248, 0, 80, 40}};
    QTest::newRow("largeur exacte") << 256 << QList<QRect>{{0, 5, 100, 30}, {108, 5, 60, 30}, {176, 0, 80, 40}};
    QTest::newRow("deux lignes") << 255 << QList<QRect>{{43, 0, 100, 30}, {151, 0, 60, 30}, {87, 38, 80, 40}};
    QTest::newRow("un par ligne") << 120 << QList<QRect>{{10, 0, 100, 30}, {30, 38, 60, 30}, {20, 76, 80, 40}};
}

void TestDispositionFlux::lignes()
{
    QFETCH(int, largeur);
    QFETCH(QList<QRect>, attendus);

    Banc banc({{100, 30}, {60, 30}, {80, 40}});
    QVERIFY(banc.montrer(largeur));
    for (qsizetype i = 0; i < attendus.size(); ++i)
        QCOMPARE(banc.blocs.at(i)->geometry(), attendus.at(i));
    // The column gives the flow exactly the height of its lines.
    QCOMPARE(banc.zone->height(), attendus.last().bottom() + 1);
    QCOMPARE(banc.flux->heightForWidth(largeur), banc.zone->height());
}

void TestDispositionFlux::elementsCachesIgnores()
{
    Banc banc({{100, 30}, {60, 30}, {80, 30}});
    banc.blocs.at(1)->hide();
    QVERIFY(banc.montrer(200));
    // Without the hidden one, the first and third share a line: 100 + 8 + 80 = 188.
    QCOMPARE(banc.blocs.at(0)->geometry(), QRect(6, 0, 100, 30));
    QCOMPARE(banc.blocs.at(2)->geometry(), QRect(114, 0, 80, 30));
    QCOMPARE(banc.zone->height(), 30);
}

void TestDispositionFlux::elementTropLarge()
{
    Banc banc({{300, 30}, {50, 30}});
    // A window cannot be narrower than its widest item; a layout can be given less.
    banc.flux->setGeometry(QRect(0, 0, 200, 0));
    // Narrowed to the line rather than spilling out of it; the next one goes below.
    QCOMPARE(banc.blocs.at(0)->geometry(), QRect(0, 0, 200, 30));
    QCOMPARE(banc.blocs.at(1)->geometry(), QRect(75, 38, 50, 30));
    QCOMPARE(banc.flux->heightForWidth(200), 30 + 8 + 30);
}

void TestDispositionFlux::tailles()
{
    Banc banc({{100, 30}, {60, 30}, {80, 40}});
    QCOMPARE(banc.flux->sizeHint(), QSize(100 + 8 + 60 + 8 + 80, 40));
    QCOMPARE(banc.flux->minimumSize(), QSize(100, 40));
    QVERIFY(banc.flux->hasHeightForWidth());
    QCOMPARE(banc.flux->heightForWidth(1000), 40);
    QCOMPARE(banc.flux->heightForWidth(100), 30 + 8 + 30 + 8 + 40);

    DispositionFlux vide(nullptr, 8, 8);
    QCOMPARE(vide.heightForWidth(300), 0);
    QCOMPARE(vide.sizeHint(), QSize(0, 0));
}

QTEST_MAIN(TestDispositionFlux)
#include "test_disposition_flux.moc"
