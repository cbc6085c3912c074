#include "compteur_peintures.h"
#include "ecran_de_test.h"
#include "carte/tube.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using ecran::proche;

// The tube at its size in use, over opaque black.
QImage rendre(double niveau)
{
    QImage image(TubeQuiSeVide::largeur, TubeQuiSeVide::hauteur, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter canvas(&image);
    PeintreTube(niveau).peindre(canvas, QSizeF(image.size()));
    return image;
}

QByteArray decrire(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toUtf8();
}

const QColor verre(0x0A, 0x19, 0x31);

} // namespace

class TestTube : public QObject
{
    Q_OBJECT

private slots:
    void niveaux_data();
    void niveaux();
    void bornes_data();
    void bornes();
    void verreEtBord();
    void repeintSeulementSiLeNiveauChange();
};

void TestTube::niveaux_data()
{
    QTest::addColumn<double>("niveau");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("attendue");
    // The liquid's gradient spans the liquid only: 0xFFE8C766 at its surface, 0xFFD4AF37 at 89.
    QTest::newRow("plein, bas") << 1.0 << QPoint(13, 80) << QColor(214, 177, 60);
    QTest::newRow("plein, haut") << 1.0 << QPoint(13, 10) << QColor(230, 197, 98);
    QTest::newRow("vide, bas") << 0.0 << QPoint(13, 80) << verre;
    QTest::newRow("vide, haut") << 0.0 << QPoint(13, 10) << verre;
    QTest::newRow("moitie, dans le liquide") << 0.5 << QPoint(13, 70) << QColor(221, 185, 75);
    QTest::newRow("moitie, au-dessus") << 0.5 << QPoint(13, 30) << verre;
    // Surface line at y = 46: 0xFFFFF3C4 at 0.9 over the top of the liquid.
    QTest::newRow("moitie, surface") << 0.5 << QPoint(13, 46) << QColor(253, 239, 187);
}

void TestTube::niveaux()
{
    QFETCH(double, niveau);
    QFETCH(QPoint, point);
    QFETCH(QColor, attendue);
    const QColor lue = rendre(niveau).pixelColor(point);
    QVERIFY2(proche(lue, attendue, 3), decrire(lue));
}

void TestTube::bornes_data()
{
    QTest::addColumn<double>("niveau");
    QTest::addColumn<double>("commeSi");
    QTest::newRow("au-dessus de 1") << 1.7 << 1.0;
    QTest::newRow("negatif") << -0.3 << 0.0;
    QTest::newRow("moins d'un demi-pixel") << 0.005 << 0.0;
    QTest::newRow("pas un nombre") << std::numeric_limits<double>::quiet_NaN() << 0.0;
}

void TestTube::bornes()
{
    QFETCH(double, niveau);
    QFETCH(double, commeSi);
    QVERIFY(rendre(niveau) == rendre(commeSi));
}

void TestTube::verreEtBord()
{
    const QImage vide = rendre(0.0);
    // Rim: 2 pixels of 0xFFD4AF37 at 0.55 from the outer edge, then a gap before the glass.
    for (const int x : {0, 1}) {
        const QColor bord = vide.pixelColor(x, 46);
        QVERIFY2(proche(bord, QColor(117, 96, 30), 3), decrire(bord));
    }
    QCOMPARE(vide.pixelColor(2, 46), QColor(Qt::black));
    // The highlight, white at 0.1, runs from x 7.28 to 10.4 over the glass and over the liquid.
    QVERIFY2(proche(vide.pixelColor(8, 50), QColor(35, 48, 70), 3), decrire(vide.pixelColor(8, 50)));
    const QColor refletSurLiquide = rendre(1.0).pixelColor(8, 50);
    const QColor liquide = rendre(1.0).pixelColor(13, 50);
    QVERIFY2(refletSurLiquide.blue() > liquide.blue() + 10, decrire(refletSurLiquide));
    // Just above the level the glass shows, just below it the liquid.
    const QImage presque = rendre(0.006);
    QVERIFY(presque != vide);
}

void TestTube::repeintSeulementSiLeNiveauChange()
{
    QWidget fenetre;
    auto *tube = new TubeQuiSeVide(0.5, &fenetre);
    auto *temoin = new QWidget(&fenetre);
    temoin->setGeometry(60, 0, 20, 20);
    fenetre.resize(100, 100);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QCOMPARE(tube->size(), QSize(26, 92));
    CompteurPeintures peinturesTube(tube);
    CompteurPeintures peinturesTemoin(temoin);

    // Same level: the window repaints the witness and leaves the tube alone in that pass.
    tube->setNiveau(0.5);
    temoin->update();
    QTRY_COMPARE(peinturesTemoin.nombre, 1);
    QCOMPARE(peinturesTube.nombre, 0);

    // Any change, however small, repaints.
    tube->setNiveau(0.5 + 1e-9);
    QTRY_COMPARE(peinturesTube.nombre, 1);

    // A level that is not a number always counts as a change, even after itself.
    tube->setNiveau(std::nan(""));
    QTRY_COMPARE(peinturesTube.nombre, 2);
    tube->setNiveau(std::nan(""));
    QTRY_COMPARE(peinturesTube.nombre, 3);
}

QTEST_MAIN(TestTube)
#include "test_tube.moc"
