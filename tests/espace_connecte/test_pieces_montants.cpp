// The figure pieces of the connected space, shown in a themed window and read on their pixels.
#include "ecran_de_test.h"
#include "espace_connecte/montants.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace ecran;

namespace {

// QRgb is laid out as 0xAARRGGBB, so the leading FF makes both colours fully opaque. The other
// expected colours are taken from Palette.
constexpr QRgb vert = 0xFF10B981;
constexpr QRgb neutre = 0xFFE9EEF7;

// Swaps two characters that are easy to misread for plain ASCII: U+202F becomes "_" and U+2212
// becomes "~". An ordinary space or hyphen is left alone, so an amount written with the wrong one
// fails the comparison.
QString visible(QString texte)
{
    return texte.replace(QChar(0x202F), QLatin1Char('_')).replace(QChar(0x2212), QLatin1Char('~'));
}

} // namespace

// Lets Qt's meta-type system carry the optional in a test data column. The macro has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<double>)

class TestPiecesMontants : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // QtTest pairs slots by name: the _data slot fills the table, then the slot without the suffix
    // runs once per row.
    void chiffre_data();
    void chiffre();
    void barreDuMillion_data();
    void barreDuMillion();
    void grandChiffreEtTitre();
    void ligneDroit_data();
    void ligneDroit();
    void vide();
};

// QtTest runs this once before the other slots, so the fonts and theme that the pixel checks
// depend on are in place before a piece is built.
void TestPiecesMontants::initTestCase()
{
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

// The colour follows the rate, not the amount; "~" is U+2212.
void TestPiecesMontants::chiffre_data()
{
    QTest::addColumn<double>("montant");
    QTest::addColumn<std::optional<double>>("taux");
    QTest::addColumn<QString>("montantEcrit");
    QTest::addColumn<QString>("tauxEcrit"); // null: no rate line
    QTest::addColumn<QRgb>("couleur");
    QTest::addColumn<QRgb>("couleurAbsente");

    // The rate is a fraction: 0.0123 is shown as a percentage with two decimals and an explicit
    // sign, "+1.23 %".
    QTest::newRow("taux positif") << 123.0 << std::optional(0.0123) << "123,00 €" << "+1.23 %" << vert << Palette::rouge;
    QTest::newRow("taux negatif") << -50.0 << std::optional(-0.05) << "~50,00 €" << "-5.00 %" << Palette::rouge << vert;
    QTest::newRow("taux nul en vert") << 0.0 << std::optional(0.0) << "0,00 €" << "+0.00 %" << vert << Palette::rouge;
    // The amount is negative and the rate positive, so a colour taken from the amount's sign would
    // fail here.
    QTest::newRow("perte mais taux positif") << -8.0 << std::optional(0.008) << "~8,00 €" << "+0.80 %" << vert
                                             << Palette::rouge;
    // Negative zero equals zero but can keep its sign when formatted; it must still read "+0.00 %"
    // and stay green.
    QTest::newRow("taux zero negatif") << 0.0 << std::optional(-0.0) << "0,00 €" << "+0.00 %" << vert << Palette::rouge;
    QTest::newRow("sans taux neutre") << -75.5 << std::optional<double>() << "~75,50 €" << QString() << neutre << vert;
}

void TestPiecesMontants::chiffre()
{
    QFETCH(double, montant);
    QFETCH(std::optional<double>, taux);
    QFETCH(QString, montantEcrit);
    QFETCH(QString, tauxEcrit);
    QFETCH(QRgb, couleur);
    QFETCH(QRgb, couleurAbsente);

    Fenetre fenetre;
    auto *piece = fenetre.montrer(new Chiffre(QStringLiteral("Aujourd’hui"), montant, QStringLiteral("EUR"), taux),
                                  QSize(260, 140));
    // A failed QVERIFY leaves the test function at once, so the lines below can use the pointer.
    QVERIFY(piece);
    QCOMPARE(texte(piece, QStringLiteral("intituleChiffre")), QStringLiteral("Aujourd’hui"));
    QCOMPARE(visible(texte(piece, QStringLiteral("montantChiffre"))), montantEcrit);
    // Compared without visible(), since a negative rate is expected with an ASCII hyphen, unlike
    // the amount. A null QString equals an empty one, which covers the row without a rate.
    QCOMPARE(texte(piece, QStringLiteral("tauxChiffre")), tauxEcrit);

    const QImage pixels = image(piece->findChild<QLabel *>(QStringLiteral("montantChiffre")));
    QVERIFY(compter(pixels, couleur, 4) > 10);
    // The opposite colour is ruled out with a wider margin, 40 against 4, so that even a near
    // shade of it fails.
    QCOMPARE(compter(pixels, couleurAbsente, 40), 0);
    if (taux) {
        const QImage ligneTaux = image(piece->findChild<QLabel *>(QStringLiteral("tauxChiffre")));
        QVERIFY(compter(ligneTaux, couleur, 4) > 5);
        QCOMPARE(compter(ligneTaux, couleurAbsente, 40), 0);
    }
}

void TestPiecesMontants::barreDuMillion_data()
{
    QTest::addColumn<double>("capitaux");
    QTest::addColumn<double>("capitalMax");
    QTest::addColumn<QString>("pourcentage");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("legende");

    QTest::newRow("un quart") << 250000.0 << 1000000.0 << "25.0 %" << 0.25 << "250_000,00 € sur 1_000_000,00 €";
    // The percentage and the bar stop at 100 % although the ratio is 1.5, while the legend keeps
    // the real amount. The next row does the same at the lower end, with 0.
    QTest::newRow("au-dela du but") << 1500000.0 << 1000000.0 << "100.0 %" << 1.0
                                    << "1_500_000,00 € sur 1_000_000,00 €";
    QTest::newRow("capitaux negatifs") << -500.0 << 1000000.0 << "0.0 %" << 0.0 << "~500,00 € sur 1_000_000,00 €";
    // 12.3456 % is written "12.3 %", but the bar is held to the unrounded fraction.
    QTest::newRow("une decimale") << 123456.0 << 1000000.0 << "12.3 %" << 0.123456
                                  << "123_456,00 € sur 1_000_000,00 €";
}

void TestPiecesMontants::barreDuMillion()
{
    QFETCH(double, capitaux);
    QFETCH(double, capitalMax);
    QFETCH(QString, pourcentage);
    QFETCH(double, fraction);
    QFETCH(QString, legende);

    Fenetre fenetre;
    auto *barre = fenetre.montrer(new BarreDuMillion(capitaux, capitalMax, QStringLiteral("EUR")), QSize(440, 140));
    QVERIFY(barre);
    QCOMPARE(texte(barre, QStringLiteral("titreMillion")), QStringLiteral("LE CHEMIN VERS LE MILLION"));
    QCOMPARE(texte(barre, QStringLiteral("pourcentageMillion")), pourcentage);
    QCOMPARE(visible(texte(barre, QStringLiteral("legendeMillion"))), legende);

    // Gold up to the fraction, the track beyond it, probed away from the rounded ends.
    const auto *jauge = barre->findChild<QWidget *>(QStringLiteral("jaugeMillion"));
    QVERIFY(jauge);
    QCOMPARE(jauge->height(), 10);
    const QImage pixels = image(jauge);
    const int largeur = pixels.width();
    const int milieu = pixels.height() / 2;
    // A bar 10 pixels high can have corners of radius 5 at most, so starting 6 pixels in clears
    // them.
    for (int x = 6; x < largeur - 6; x += 3) {
        const double position = double(x) / largeur;
        // Skips the blended edge between the two colours. With a width of 400 and a fraction of
        // 0.25 the edge is at 100, so x = 99 is passed over.
        if (std::abs(position - fraction) * largeur < 2)
            continue;
        // The strict comparison gives no gold at fraction 0, and gold at each probe at fraction 1.
        const QRgb attendu = position < fraction ? Palette::or_ : Palette::marineClair;
        VERIFIER_COULEUR(pixels.pixel(x, milieu), attendu, 2);
    }
}

void TestPiecesMontants::grandChiffreEtTitre()
{
    Fenetre fenetre;
    auto *hote = new QWidget;
    auto *pile = new QVBoxLayout(hote);
    auto *titre = new TitreSection(QStringLiteral("Frais et impôts"));
    // The padded lower-case code must still be recognised: " xaf " gives "FCFA" and no decimals,
    // so 1234567.891 rounds up to 1 234 568.
    auto *grand = new GrandChiffre(QStringLiteral("Capitaux propres"), 1234567.891, QStringLiteral(" xaf "));
    pile->addWidget(titre);
    pile->addWidget(grand);
    // The stretch takes the spare height, leaving both pieces at the top.
    pile->addStretch(1);
    QVERIFY(fenetre.montrer(hote, QSize(480, 300)));

    QCOMPARE(texte(titre, QStringLiteral("texteTitreSection")), QStringLiteral("FRAIS ET IMPÔTS"));
    QCOMPARE(texte(grand, QStringLiteral("intituleGrandChiffre")), QStringLiteral("CAPITAUX PROPRES"));
    QCOMPARE(visible(texte(grand, QStringLiteral("montantGrandChiffre"))), QStringLiteral("1_234_568 FCFA"));
    QVERIFY(compter(image(grand->findChild<QLabel *>(QStringLiteral("montantGrandChiffre"))), Palette::creme, 3) > 50);
    QVERIFY(compter(image(titre), Palette::grisBleuAttenue, 3) > 10);
}

void TestPiecesMontants::ligneDroit_data()
{
    QTest::addColumn<bool>("accorde");
    QTest::addColumn<std::optional<QString>>("remarque");
    QTest::addColumn<QString>("icone");
    QTest::addColumn<QRgb>("couleur");

    QTest::newRow("accorde") << true << std::optional<QString>() << "check_circle_outline" << vert;
    QTest::newRow("refuse avec note") << false << std::optional(QStringLiteral("Moins de 18 ans."))
                                      << "remove_circle_outline" << Palette::grisBleuAttenue;
}

void TestPiecesMontants::ligneDroit()
{
    QFETCH(bool, accorde);
    QFETCH(std::optional<QString>, remarque);
    QFETCH(QString, icone);
    QFETCH(QRgb, couleur);

    Fenetre fenetre;
    auto *ligne = fenetre.montrer(new LigneDroit(QStringLiteral("Pouvoirs bancaires"), accorde, remarque),
                                  QSize(400, 80));
    QVERIFY(ligne);
    const auto *glyphe = ligne->findChild<QLabel *>(QStringLiteral("iconeDroit"));
    QVERIFY(glyphe);
    QCOMPARE(glyphe->text(), icone);
    QCOMPARE(glyphe->width(), 19);
    // The glyph is drawn, in its colour: an unknown ligature would show letters in that colour
    // far wider than 19 pixels, so the grab is of the icon's own box.
    QVERIFY(compter(image(glyphe), couleur, 6) > 8);
    QCOMPARE(texte(ligne, QStringLiteral("intituleDroit")), QStringLiteral("Pouvoirs bancaires"));
    // Without a remark, the expected text is empty.
    QCOMPARE(texte(ligne, QStringLiteral("remarqueDroit")), remarque.value_or(QString()));
}

void TestPiecesMontants::vide()
{
    // Declared before the window, so the counter outlives the callback that holds a reference to
    // it.
    int essais = 0;
    Fenetre avecBouton;
    auto *avec = avecBouton.montrer(new Vide(QStringLiteral("Rien ici."), [&essais] { ++essais; }));
    QVERIFY(avec);
    QCOMPARE(texte(avec, QStringLiteral("explicationVide")), QStringLiteral("Rien ici."));
    auto *bouton = avec->findChild<QPushButton *>(QStringLiteral("boutonReessayerVide"));
    QVERIFY(bouton);
    QCOMPARE(bouton->text(), QStringLiteral("Réessayer"));
    QTest::mouseClick(bouton, Qt::LeftButton);
    // Exactly one call is expected, so a handler connected twice would fail.
    QCOMPARE(essais, 1);
    // Centred in the room it is given.
    const auto *icone = avec->findChild<QLabel *>(QStringLiteral("iconeVide"));
    // mapTo gives the icon's centre in the piece's coordinates. The 2-pixel margin absorbs integer
    // rounding: a rectangle 48 wide has its centre at 23, not 24.
    const QPoint centre = icone->mapTo(avec, icone->rect().center());
    QVERIFY(qAbs(centre.x() - avec->width() / 2) <= 2);

    Fenetre sansBouton;
    auto *sans = sansBouton.montrer(new Vide(QStringLiteral("Rien ici.")));
    QVERIFY(sans);
    // Without a callback there must be no button at all, so the search is not limited to a name.
    QVERIFY(!sans->findChild<QPushButton *>());
}

// Creates the application object that initTestCase reaches through qApp, then runs the slots. The
// .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPiecesMontants)
#include "test_pieces_montants.moc"
