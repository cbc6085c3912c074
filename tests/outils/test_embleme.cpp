// The emblem drawing, checked on its pixels: the committed 288-pixel image is exactly this drawing,
// and each desktop icon is the same drawing at its own size, filling its square (not a crop, an
// offset or a blur of another one), with an outline that still reads at 16 pixels.
#include "dessin_embleme.h"
#include "ecran_de_test.h"

#include <QTest>

static void initialiserAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

// Pixels per shield unit in an icon: the shield and its 3-unit outline take 7/8 of the side.
qreal echelleIcone(int cote)
{
    return cote * 0.875 / 107.0;
}

// A point given in the shield's units (origin at its top point) on an icon of the given side.
QPoint pixelDe(int cote, qreal x, qreal y)
{
    const qreal echelle = echelleIcone(cote);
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
    void toleranceRefuseUnVraiChangement_data();
    void toleranceRefuseUnVraiChangement();
    void chaqueTaille_data();
    void chaqueTaille();
    void iconeWindows();
};

void TestEmbleme::imageCommiseEstLeDessinDeReference()
{
    const QImage commise = QImage(QStringLiteral(":/assets/embleme-velmarin.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(commise.size(), QSize(embleme::coteDeReference, embleme::coteDeReference));
    // Drawn here, on whatever processor runs the test: the same within that processor's rounding.
    VERIFIER_IMAGES_PROCHES(embleme::dessiner(embleme::coteDeReference), commise);
}

// The tolerance lets another processor's rounding through, and nothing more: the committed image
// altered as a real fault would alter it is refused.
void TestEmbleme::toleranceRefuseUnVraiChangement_data()
{
    QTest::addColumn<int>("modification");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("every channel one level off") << 0 << true;
    QTest::newRow("every channel two levels off") << 1 << true;
    QTest::newRow("shifted one pixel right") << 2 << false;
    QTest::newRow("gold a little redder") << 3 << false;
    QTest::newRow("one pixel three levels off") << 4 << false;
}

void TestEmbleme::toleranceRefuseUnVraiChangement()
{
    QFETCH(int, modification);
    QFETCH(bool, accepte);
    const QImage commise = QImage(QStringLiteral(":/assets/embleme-velmarin.png")).convertToFormat(QImage::Format_ARGB32);
    QImage modifiee = commise;
    const auto decaler = [](int canal, int pas) { return canal + (canal + pas <= 255 ? pas : -pas); };
    for (int y = 0; y < modifiee.height(); ++y)
        for (int x = 0; x < modifiee.width(); ++x) {
            const QRgb p = commise.pixel(x, y);
            switch (modification) {
            case 0:
            case 1: {
                const int pas = modification + 1;
                modifiee.setPixel(x, y, qRgba(decaler(qRed(p), pas), decaler(qGreen(p), pas), decaler(qBlue(p), pas),
                                              qAlpha(p) == 0 ? 0 : decaler(qAlpha(p), pas)));
                break;
            }
            case 2:
                modifiee.setPixel(x, y, x == 0 ? 0u : commise.pixel(x - 1, y));
                break;
            case 3:
                if (ecran::proche(p, embleme::or_, 6) && qAlpha(p) == 255)
                    modifiee.setPixel(x, y, qRgba(qMin(qRed(p) + 8, 255), qGreen(p), qBlue(p), 255));
                break;
            }
        }
    if (modification == 4) {
        const QPoint centre(modifiee.width() / 2, modifiee.height() / 2);
        const QRgb p = commise.pixel(centre);
        modifiee.setPixel(centre, qRgba(decaler(qRed(p), 3), qGreen(p), qBlue(p), qAlpha(p)));
    }
    const ecran::EcartImages ecart = ecran::comparer(modifiee, commise, ecran::toleranceProcesseur);
    QVERIFY2(ecart.pixelsDifferents > 0, "the altered image must differ");
    QVERIFY2((ecart.pixelsHorsTolerance == 0) == accepte, ecran::decrire(ecart).constData());
}

void TestEmbleme::chaqueTaille_data()
{
    QTest::addColumn<int>("cote");
    QTest::addColumn<double>("ecartPermis");   // mean channel difference from a large icon scaled down
    QTest::addColumn<bool>("detailsLisibles"); // leaves and background wide enough for one clean pixel
    // Below 48 pixels the outline is widened to one pixel, so the icon departs from a scaled-down one.
    for (int cote : {16, 22, 24, 32})
        QTest::addRow("%d", cote) << cote << 16.0 << false;
    for (int cote : {48, 64, 128, 256, 512})
        QTest::addRow("%d", cote) << cote << 4.0 << (cote >= 64);
    QTest::addRow("odd side") << 97 << 4.0 << true;
}

void TestEmbleme::chaqueTaille()
{
    QFETCH(int, cote);
    QFETCH(double, ecartPermis);
    QFETCH(bool, detailsLisibles);
    const QImage image = embleme::dessiner(cote, embleme::Cadrage::icone).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(cote, cote));

    // The shield (92 x 104 units) and its outline, at least one pixel wide, centred across and down,
    // filling 7/8 of the square: nothing cropped, nothing shifted.
    const qreal unite = echelleIcone(cote);
    const qreal trait = qMax(3 * unite, 1.0);
    const QRect boite = encombrement(image);
    const QByteArray vu = QStringLiteral("box %1,%2 %3x%4")
                              .arg(boite.x()).arg(boite.y()).arg(boite.width()).arg(boite.height()).toUtf8();
    QVERIFY2(qAbs(boite.left() - (cote - 1 - boite.right())) <= 1, vu.constData());
    QVERIFY2(qAbs(boite.top() - (cote - 1 - boite.bottom())) <= 1, vu.constData());
    QVERIFY2(qAbs(boite.width() - (92 * unite + trait)) <= 2, vu.constData());
    QVERIFY2(qAbs(boite.height() - (104 * unite + trait)) <= 2, vu.constData());

    // The same drawing as a large icon brought down to this size: any shape drawn elsewhere or in
    // another colour shows up in the mean difference.
    const QImage reduite = embleme::dessiner(1024, embleme::Cadrage::icone)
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
    QVERIFY2(ecartMoyen < ecartPermis, qPrintable(QStringLiteral("mean channel difference %1").arg(ecartMoyen)));

    // The shield's left edge at mid-height is the gold outline, nearly opaque: it reads at every size.
    const int milieu = pixelDe(cote, 0, 52).y();
    int bord = 0;
    while (bord < cote && qAlpha(image.pixel(bord, milieu)) == 0)
        ++bord;
    QRgb plusOpaque = 0;
    for (int x = bord; x < qMin(bord + 2, cote); ++x)
        if (qAlpha(image.pixel(x, milieu)) > qAlpha(plusOpaque))
            plusOpaque = image.pixel(x, milieu);
    // The outline straddles the edge, so its pixel mixes gold with the navy inside; without the
    // one-pixel minimum a 16-pixel icon's edge is about 150 opaque and mostly navy.
    QVERIFY2(qAlpha(plusOpaque) >= 170 && qRed(plusOpaque) >= 128,
             qPrintable(QStringLiteral("outline pixel %1").arg(plusOpaque, 8, 16, QLatin1Char('0'))));

    if (detailsLisibles) {
        for (qreal sens : {+1.0, -1.0})
            VERIFIER_COULEUR(image.pixel(pixelDe(cote, 13 * sens, 28)), embleme::or_, 8); // the leaves
        const QRgb fond = image.pixel(pixelDe(cote, 0, 96)); // inside the shield, below the stem
        QVERIFY(qAbs(qAlpha(fond) - 140) <= 2);                // navy at 55 %
        VERIFIER_COULEUR(qRgb(qRed(fond), qGreen(fond), qBlue(fond)), embleme::marineProfond, 6);
    }
}

// The Windows icon file, read back as Windows reads it: one entry per side, each a PNG that is the
// icon drawing at that side, the entries' sizes and offsets covering the file exactly.
void TestEmbleme::iconeWindows()
{
    const QByteArray ico = embleme::icoWindows();
    const auto mot = [&ico](qsizetype i) { return quint32(quint8(ico[i])) | quint32(quint8(ico[i + 1])) << 8; };
    const auto doubleMot = [&mot](qsizetype i) { return mot(i) | mot(i + 2) << 16; };
    QVERIFY(ico.size() > 6);
    QCOMPARE(mot(0), 0u);
    QCOMPARE(mot(2), 1u);
    const QList<int> &cotes = embleme::cotesIconeWindows;
    QCOMPARE(mot(4), quint32(cotes.size()));
    QVERIFY(cotes.contains(16) && cotes.contains(32) && cotes.contains(48) && cotes.contains(256));
    quint32 attendue = 6 + 16 * quint32(cotes.size());
    for (qsizetype i = 0; i < cotes.size(); ++i) {
        const qsizetype entree = 6 + 16 * i;
        const int cote = cotes[i];
        QCOMPARE(int(quint8(ico[entree])), cote % 256);
        QCOMPARE(int(quint8(ico[entree + 1])), cote % 256);
        QCOMPARE(mot(entree + 6), 32u);
        const quint32 taille = doubleMot(entree + 8), position = doubleMot(entree + 12);
        QCOMPARE(position, attendue);
        attendue += taille;
        QVERIFY(position + taille <= quint32(ico.size()));
        const QImage image = QImage::fromData(ico.mid(position, taille), "PNG");
        QCOMPARE(image.size(), QSize(cote, cote));
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                 embleme::dessiner(cote, embleme::Cadrage::icone).convertToFormat(QImage::Format_ARGB32));
    }
    QCOMPARE(attendue, quint32(ico.size()));
}

QTEST_MAIN(TestEmbleme)
#include "test_embleme.moc"
