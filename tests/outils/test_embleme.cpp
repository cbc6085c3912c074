// The emblem drawing at every size the desktop icons use, checked on its pixels: the committed
// 288-pixel image is exactly this drawing, and each icon is the same drawing at its own size (not a
// crop, an offset or a blur of another one).
#include "dessin_embleme.h"
#include "ecran_de_test.h"

#include <QTest>

static void initialiserAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

// A point given in the shield's units (origin at its top point) on an image of the given side.
QPoint pixelDe(int cote, qreal x, qreal y)
{
    const qreal echelle = cote / 144.0;
    return QPoint(int(cote / 2.0 + x * echelle), int(cote / 2.0 + (y - 52) * echelle));
}

// The smallest rectangle holding every pixel that is not fully transparent.
QRect encombrement(const QImage &image)
{
    QRect boite;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                boite |= QRect(x, y, 1, 1);
    return boite;
}

} // namespace

class TestEmbleme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initialiserAssets(); }
    void imageCommiseEstLeDessinDeReference();
    void chaqueTaille_data();
    void chaqueTaille();
};

void TestEmbleme::imageCommiseEstLeDessinDeReference()
{
    const QImage commise = QImage(QStringLiteral(":/assets/embleme-velmarin.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(commise.size(), QSize(embleme::coteDeReference, embleme::coteDeReference));
    QCOMPARE(embleme::dessiner(embleme::coteDeReference).convertToFormat(QImage::Format_ARGB32), commise);
}

void TestEmbleme::chaqueTaille_data()
{
    QTest::addColumn<int>("cote");
    QTest::addColumn<bool>("detailsLisibles"); // leaves and background wide enough for one clean pixel
    for (int cote : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        QTest::addRow("%d", cote) << cote << (cote >= 64);
    QTest::addRow("odd side") << 97 << true;
}

void TestEmbleme::chaqueTaille()
{
    QFETCH(int, cote);
    QFETCH(bool, detailsLisibles);
    const QImage image = embleme::dessiner(cote).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(cote, cote));

    // The shield (92 x 104 units plus its 3-unit outline) centred across, its top point 1.5 units
    // below the same place at every size: nothing cropped, nothing shifted.
    const qreal unite = cote / 144.0;
    const QRect boite = encombrement(image);
    QVERIFY2(qAbs(boite.left() - (cote - 1 - boite.right())) <= 1,
             qPrintable(QStringLiteral("not centred: %1 .. %2").arg(boite.left()).arg(boite.right())));
    QVERIFY(qAbs(boite.width() - 95 * unite) <= 2);
    QVERIFY(qAbs(boite.height() - 107 * unite) <= 2);
    QVERIFY(qAbs(boite.top() - (cote / 2.0 - 53.5 * unite)) <= 1.5);

    // The same drawing as a large one brought down to this size: any shape drawn elsewhere or in
    // another colour shows up in the mean difference.
    const QImage reduite = embleme::dessiner(1024)
                               .scaled(cote, cote, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_ARGB32);
    qint64 ecart = 0;
    for (int y = 0; y < cote; ++y)
        for (int x = 0; x < cote; ++x) {
            const QRgb a = image.pixel(x, y), b = reduite.pixel(x, y);
            ecart += qAbs(qAlpha(a) - qAlpha(b)) + qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                     + qAbs(qBlue(a) - qBlue(b));
        }
    const double ecartMoyen = double(ecart) / (4.0 * cote * cote);
    QVERIFY2(ecartMoyen < 4.0, qPrintable(QStringLiteral("mean channel difference %1").arg(ecartMoyen)));

    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(cote - 1, cote - 1)), 0);
    if (detailsLisibles) {
        for (qreal sens : {+1.0, -1.0}) {
            const QPoint feuille = pixelDe(cote, 13 * sens, 28);
            VERIFIER_COULEUR(image.pixel(feuille), embleme::or_, 8);
        }
        const QRgb fond = image.pixel(pixelDe(cote, 0, 96)); // inside the shield, below the stem
        QVERIFY(qAbs(qAlpha(fond) - 140) <= 2);                // navy at 55 %
        VERIFIER_COULEUR(qRgb(qRed(fond), qGreen(fond), qBlue(fond)), embleme::marineProfond, 6);
        QCOMPARE(qAlpha(image.pixel(pixelDe(cote, 0, -8))), 0); // above the shield's top point
    }
}

QTEST_MAIN(TestEmbleme)
#include "test_embleme.moc"
