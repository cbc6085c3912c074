/*
 * Checks a bank card drawing at two levels: the painter alone, rendered into an off-screen image,
 * and the widget around it, shown in a window or grabbed. The helpers in the anonymous namespace
 * build a reference card, render it and reduce the images to a colour, a relief or a range of
 * columns that a test can compare. Most tests change one field of the reference card and compare
 * the result with known values or with another rendering. The last ones count paint events to tell
 * which changes repaint the card, and rely on the event loop having settled before counting
 * starts.
 */
#include "compteur_peintures.h"
#include "ecran_de_test.h"
#include "carte/carte_bancaire.h"
#include "carte/tube.h"
#include "commun/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

using ecran::proche;

// The reference card leaves couleur, etat, geleeDeclaree and sansContact unset, so a rendering of
// it serves as the "field absent" case. Changing its texts or its range also changes the pixels
// the tests below sample.
CarteBancaire carteDeBase()
{
    CarteBancaire carte;
    carte.id = QStringLiteral("VLM-0042");
    carte.numeroMasque = QStringLiteral("•••• •••• •••• 4821");
    carte.titulaire = QStringLiteral("Léa Dupré");
    carte.gamme = QStringLiteral("gold");
    carte.expiration = QStringLiteral("09/28");
    carte.plafond = 500;
    carte.depense = 120;
    return carte;
}

// The card drawn over opaque black, so that every pixel has a known backdrop.
QImage rendre(const CarteBancaire &carte, int largeur = 1011)
{
    // The height follows from the width and is usually fractional. The image is rounded up so that
    // the last, partly covered row is kept: a width of 505 gives 318 and a fraction, hence 319
    // rows.
    const qreal hauteur = largeur * PeintreCarte::hauteurDessin / PeintreCarte::largeurDessin;
    QImage image(largeur, qCeil(hauteur), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter canvas(&image);
    peindreCarte(canvas, carte, QSizeF(largeur, hauteur));
    return image;
}

// Median of a 5 x 5 patch: a thin guilloche line crossing the patch does not move it.
QColor mediane(const QImage &image, QPoint centre)
{
    // Each channel is sorted on its own, so the result may be a colour that no single pixel has.
    // The centre must lie at least two pixels inside the image.
    QList<int> canaux[3];
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(centre + QPoint(dx, dy));
            canaux[0] << c.red();
            canaux[1] << c.green();
            canaux[2] << c.blue();
        }
    }
    int valeurs[3];
    for (int i = 0; i < 3; ++i) {
        std::sort(canaux[i].begin(), canaux[i].end());
        // With 25 values the index is 12, the middle one: a line touching up to 12 of the pixels
        // cannot pull the result out of the range of the others.
        valeurs[i] = canaux[i].at(canaux[i].size() / 2);
    }
    return QColor(valeurs[0], valeurs[1], valeurs[2]);
}

// Returned as bytes because QVERIFY2 takes its message as a const char pointer, to which
// QByteArray converts by itself.
QByteArray decrire(const QColor &c)
{
    return QStringLiteral("(%1, %2, %3, a %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toUtf8();
}

// The largest jump of a pixel against the mean of its neighbours two pixels away: a smooth
// gradient stays near zero, a fine line stands out.
int plusGrandRelief(const QImage &image, const QRect &zone)
{
    // The zone must stay two pixels away from the image's edges, since the neighbours are read
    // that far outside it. On a linear gradient the opposite neighbours cancel out, so only real
    // detail counts.
    int maximum = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y) {
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const QColor voisins[] = {image.pixelColor(x - 2, y), image.pixelColor(x + 2, y),
                                      image.pixelColor(x, y - 2), image.pixelColor(x, y + 2)};
            int somme[3] = {0, 0, 0};
            for (const QColor &v : voisins) {
                somme[0] += v.red();
                somme[1] += v.green();
                somme[2] += v.blue();
            }
            // The pixel is multiplied by four rather than the sum divided, so rounding happens
            // only once. A pixel at 28 among neighbours at 20 gives (112 - 80) / 4 = 8; a total
            // difference below 4 counts as 0.
            maximum = std::max({maximum, qAbs(c.red() * 4 - somme[0]) / 4,
                                qAbs(c.green() * 4 - somme[1]) / 4, qAbs(c.blue() * 4 - somme[2]) / 4});
        }
    }
    return maximum;
}

// The columns where two drawings differ inside a band.
std::pair<int, int> colonnesDifferentes(const QImage &a, const QImage &b, int haut, int bas)
{
    // Both stay at -1 when the band is identical in the two images, which makes the callers' lower
    // bounds fail instead of passing by accident. The two images must have the same size, as only
    // the first one's width is used.
    int premiere = -1;
    int derniere = -1;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = haut; y <= bas; ++y) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (premiere < 0)
                    premiere = x;
                derniere = x;
                // One differing row is enough for a column; going on would not change the result.
                break;
            }
        }
    }
    return {premiere, derniere};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot once per row
// when a slot of the same name ending in _data fills a table for it.
class TestCarteBancaire : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test function, so the call is done before any
    // text is drawn.
    void initTestCase() { chargerPolices(); }

    void lireCouleur_data();
    void lireCouleur();
    void couleurDeFond_data();
    void couleurDeFond();
    void puce_data();
    void puce();
    void voileGelee_data();
    void voileGelee();
    void coinHautDroitSansGuillochis();
    void guillochisConstruitUneFois();
    void numeroJamaisDessine();
    void identifiantAncreADroite_data();
    void identifiantAncreADroite();
    void ondesSansContact();
    void echelle();
    void libelleAccessible_data();
    void libelleAccessible();
    void proportionsDuWidget();
    void coinsDuWidget();
    void ombreDeLaBoite();
    void repeintSiCeQuiEstMontreChange_data();
    void repeintSiCeQuiEstMontreChange();
    void repeintSeulementSiLeDessinChange();
    void tubeAnimeSansRepeindreLaCarte();
};

void TestCarteBancaire::lireCouleur_data()
{
    QTest::addColumn<std::optional<QString>>("texte");
    QTest::addColumn<std::optional<QRgb>>("attendue");
    // The text holds six digits and no alpha, yet the expected value has alpha 0xFF: a colour that
    // is read is opaque.
    const std::optional<QRgb> vert = 0xFF12AB34u;
    const std::optional<QRgb> aucune;
    QTest::newRow("diese") << std::optional<QString>(QStringLiteral("#12AB34")) << vert;
    QTest::newRow("minuscules sans diese") << std::optional<QString>(QStringLiteral("12ab34")) << vert;
    QTest::newRow("blancs autour") << std::optional<QString>(QStringLiteral("  #12AB34\t")) << vert;
    // Blanks around the text and a single # are dropped, wherever the # stands; exactly six
    // hexadecimal digits must remain.
    QTest::newRow("diese au milieu") << std::optional<QString>(QStringLiteral("12#AB34")) << vert;
    // Black is a valid colour and must stay distinct from "no colour".
    QTest::newRow("noir") << std::optional<QString>(QStringLiteral("#000000")) << std::optional<QRgb>(0xFF000000u);
    // Eight digits are refused, not read as alpha followed by a colour.
    QTest::newRow("huit chiffres") << std::optional<QString>(QStringLiteral("#FF12AB34")) << aucune;
    QTest::newRow("trois chiffres") << std::optional<QString>(QStringLiteral("#1A3")) << aucune;
    QTest::newRow("nom") << std::optional<QString>(QStringLiteral("orange")) << aucune;
    // Dropping one # leaves seven characters, the other # among them, so the text is refused.
    QTest::newRow("deux dieses") << std::optional<QString>(QStringLiteral("##12AB34")) << aucune;
    // Six characters long, so a length check alone would let it through, and a number parser may
    // accept the sign: each character has to be a digit.
    QTest::newRow("signe") << std::optional<QString>(QStringLiteral("-12AB3")) << aucune;
    QTest::newRow("non hexadecimal") << std::optional<QString>(QStringLiteral("#12AG34")) << aucune;
    QTest::newRow("vide") << std::optional<QString>(QString()) << aucune;
    QTest::newRow("absente") << std::optional<QString>() << aucune;
}

void TestCarteBancaire::lireCouleur()
{
    QFETCH(std::optional<QString>, texte);
    QFETCH(std::optional<QRgb>, attendue);
    QCOMPARE(PeintreCarte::lireCouleur(texte), attendue);
}

void TestCarteBancaire::couleurDeFond_data()
{
    QTest::addColumn<std::optional<QString>>("couleur");
    QTest::addColumn<QColor>("attendue");
    // Near the bottom-right corner the base gradient is almost its end colour (at alpha 0.92),
    // then darkened by the light's black at alpha 0.28.
    const QColor vert(12, 111, 35);
    // Unreadable and absent colours must give the same default blue, so a bad value never shows as
    // black or as a partly read colour.
    const QColor bleuParDefaut(7, 17, 33);
    // For the green channel, 0xAB is 171, and 171 x 0.92 x 0.72 over the black backdrop is about
    // 113, close to the 111 expected since the gradient has not quite reached its end there.
    QTest::newRow("#12AB34") << std::optional<QString>(QStringLiteral("#12AB34")) << vert;
    QTest::newRow("12ab34 avec blancs") << std::optional<QString>(QStringLiteral(" 12ab34 ")) << vert;
    QTest::newRow("huit chiffres") << std::optional<QString>(QStringLiteral("#FF12AB34")) << bleuParDefaut;
    QTest::newRow("nom") << std::optional<QString>(QStringLiteral("vert")) << bleuParDefaut;
    QTest::newRow("absente") << std::optional<QString>() << bleuParDefaut;
}

void TestCarteBancaire::couleurDeFond()
{
    QFETCH(std::optional<QString>, couleur);
    QFETCH(QColor, attendue);
    CarteBancaire carte = carteDeBase();
    carte.couleur = couleur;
    // The median is used because a guilloche line may cross the patch; a single pixel could land
    // on it.
    const QColor lue = mediane(rendre(carte), QPoint(1003, 612));
    QVERIFY2(proche(lue, attendue, 4), decrire(lue));
}

void TestCarteBancaire::puce_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("attendue");
    // The body's gradient runs from (56, 168) to (132.8, 242).
    QTest::newRow("cote gauche, pres du debut") << QPoint(60, 205) << QColor(234, 208, 116);
    // Projected on that axis, (60, 205) lies about 0.27 of the way along and (146, 225) about
    // 0.98. Two points that far apart catch a gradient with a wrong direction as well as one with
    // a wrong colour.
    QTest::newRow("coin bas droit, presque la fin") << QPoint(146, 225) << QColor(159, 126, 25);
}

void TestCarteBancaire::puce()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, attendue);
    const QColor lue = rendre(carteDeBase()).pixelColor(point);
    QVERIFY2(proche(lue, attendue, 3), decrire(lue));
}

void TestCarteBancaire::voileGelee_data()
{
    QTest::addColumn<std::optional<QString>>("etat");
    QTest::addColumn<std::optional<bool>>("geleeDeclaree");
    QTest::addColumn<bool>("voilee");
    QTest::newRow("etat gelee") << std::optional<QString>(QStringLiteral("gelee")) << std::optional<bool>() << true;
    QTest::newRow("drapeau vrai") << std::optional<QString>() << std::optional<bool>(true) << true;
    // Either sign is enough to freeze the card: a flag explicitly false does not cancel the frozen
    // state.
    QTest::newRow("drapeau faux, etat gelee")
        << std::optional<QString>(QStringLiteral("gelee")) << std::optional<bool>(false) << true;
    QTest::newRow("active") << std::optional<QString>(QStringLiteral("active")) << std::optional<bool>(false)
                            << false;
}

void TestCarteBancaire::voileGelee()
{
    QFETCH(std::optional<QString>, etat);
    QFETCH(std::optional<bool>, geleeDeclaree);
    QFETCH(bool, voilee);
    // The unfrozen card supplies the colour under the veil at each point, so the expected values
    // follow the drawing if its colours change.
    const QImage libre = rendre(carteDeBase());
    CarteBancaire carte = carteDeBase();
    carte.etat = etat;
    carte.geleeDeclaree = geleeDeclaree;
    const QImage image = rendre(carte);
    // 0x66EF4444 over what the card shows there.
    const QColor rouge = QColor::fromRgba(0xFFEF4444);
    for (const QPoint point : {QPoint(300, 250), QPoint(60, 205), QPoint(950, 600), QPoint(505, 319)}) {
        const QColor dessous = libre.pixelColor(point);
        // The alpha 0x66 is 102 / 255 = 0.4, hence the 0.6 and 0.4 weights. Over a chip pixel at
        // (234, 208, 116) the veil (239, 68, 68) gives (236, 152, 97).
        const QColor attendue = voilee ? QColor(qRound(dessous.red() * 0.6 + rouge.red() * 0.4),
                                                qRound(dessous.green() * 0.6 + rouge.green() * 0.4),
                                                qRound(dessous.blue() * 0.6 + rouge.blue() * 0.4))
                                       : dessous;
        QVERIFY2(proche(image.pixelColor(point), attendue, 2), decrire(image.pixelColor(point)));
    }
    // The veil has the card's rounded corners: the corner pixel keeps the backdrop.
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::black));
}

void TestCarteBancaire::coinHautDroitSansGuillochis()
{
    // At x = 745 that line is at y = 52.6, and it goes down to the right. The zone ends at y = 44
    // and its neighbours are read down to 46, so the whole measure stays above the line.
    const QImage image = rendre(carteDeBase());
    // Above the line from about (646, 0) to (1011, 194), left of the emblem: plain background.
    QVERIFY2(plusGrandRelief(image, QRect(QPoint(745, 24), QPoint(860, 44))) <= 2,
             QByteArray::number(plusGrandRelief(image, QRect(QPoint(745, 24), QPoint(860, 44)))));
    // The same measure finds the guilloche where it runs, between the range line and the number.
    QVERIFY(plusGrandRelief(image, QRect(QPoint(170, 135), QPoint(290, 160))) >= 6);
}

void TestCarteBancaire::guillochisConstruitUneFois()
{
    // Two colours and two sizes share one path. The count covers the whole process, so it must be
    // 1 whether or not earlier test functions have already rendered a card.
    rendre(carteDeBase());
    CarteBancaire autre = carteDeBase();
    autre.couleur = QStringLiteral("#12AB34");
    rendre(autre, 344);
    QCOMPARE(constructionsDuGuillochis(), 1);
    // Comparing addresses shows that the same path object is handed out each time, not an equal
    // copy.
    QCOMPARE(&cheminGuillochis(), &cheminGuillochis());
    // 23 rows of 29 pieces: a move and two curves each (a quadratic is kept as a cubic: 3 elements).
    QCOMPARE(cheminGuillochis().elementCount(), 23 * 29 * 7);
}

void TestCarteBancaire::numeroJamaisDessine()
{
    // With the last four digits masked too, this image is what any number must look like: full,
    // spaced or not, partly masked, or empty.
    CarteBancaire masquee = carteDeBase();
    masquee.numeroMasque = QStringLiteral("•••• •••• •••• ••••");
    const QImage reference = rendre(masquee);
    for (const QString &numero : {QStringLiteral("4970 1234 5678 9012"), QStringLiteral("4970123456789012"),
                                  QStringLiteral("•••• •••• •••• 4821"), QString()}) {
        CarteBancaire carte = carteDeBase();
        carte.numeroMasque = numero;
        QVERIFY2(rendre(carte) == reference, qPrintable(numero));
    }
    // Sixteen near-white dots are drawn on the number line.
    int clairs = 0;
    for (int y = 290; y <= 332; ++y)
        for (int x = 56; x <= 700; ++x)
            clairs += reference.pixelColor(x, y).lightness() > 235;
    // This guards against a reference with an empty number line, which the comparisons above would
    // accept. It asks for more than 480 bright pixels, an average of 30 per dot.
    QVERIFY(clairs > 16 * 30);
}

void TestCarteBancaire::identifiantAncreADroite_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("gaucheMin");
    QTest::addColumn<int>("gaucheMax");
    QTest::addColumn<int>("droiteMin");
    QTest::addColumn<int>("droiteMax");
    // Right edge at 955; a text wider than 300 is cut to its first line, drawn from 655.
    QTest::newRow("court") << QStringLiteral("AB12") << 880 << 935 << 945 << 957;
    QTest::newRow("trop long") << QStringLiteral("IDENTIFIANT-DE-CARTE-BIEN-TROP-LONG-POUR-LA-PLACE-DONNEE")
                               << 655 << 658 << 850 << 957;
}

void TestCarteBancaire::identifiantAncreADroite()
{
    QFETCH(QString, id);
    QFETCH(int, gaucheMin);
    QFETCH(int, gaucheMax);
    QFETCH(int, droiteMin);
    QFETCH(int, droiteMax);
    CarteBancaire sans = carteDeBase();
    sans.id.reset();
    const QImage reference = rendre(sans);
    // An id that is present but empty must draw exactly like an absent one.
    CarteBancaire vide = sans;
    vide.id = QString();
    QVERIFY(rendre(vide) == reference);

    CarteBancaire carte = sans;
    carte.id = id;
    // Only the rows of the id line are compared, against the card without an id, so the columns
    // found are the extent of the id's own text.
    const auto [premiere, derniere] = colonnesDifferentes(rendre(carte), reference, 590, 612);
    QVERIFY2(premiere >= gaucheMin && premiere <= gaucheMax, QByteArray::number(premiere));
    QVERIFY2(derniere >= droiteMin && derniere <= droiteMax, QByteArray::number(derniere));
}

void TestCarteBancaire::ondesSansContact()
{
    CarteBancaire carte = carteDeBase();
    const QImage absent = rendre(carte);
    // False and absent must draw the same: the waves appear only for an explicit true.
    carte.sansContact = false;
    QVERIFY(rendre(carte) == absent);
    carte.sansContact = true;
    const QImage avec = rendre(carte);
    // The outermost arc's rightmost point is at x = 879 + 40, y = 215.
    QVERIFY(avec.pixelColor(919, 215).lightness() > 200);
    QVERIFY(absent.pixelColor(919, 215).lightness() < 120);
    // The difference has to stay around the arcs, which shows that turning the waves on moves
    // nothing else in these rows.
    const auto [premiere, derniere] = colonnesDifferentes(avec, absent, 170, 260);
    QVERIFY2(premiere >= 875 && derniere <= 925, QByteArray::number(premiere) + ' ' + QByteArray::number(derniere));
}

void TestCarteBancaire::echelle()
{
    // At half width the chip's body point (60, 205) lands at (30, 102.5).
    const QImage moitie = rendre(carteDeBase(), 505);
    // The tolerance is wider than at full size because each pixel now blends about four units of
    // the drawing's area.
    QVERIFY2(proche(moitie.pixelColor(30, 102), QColor(234, 208, 116), 12), decrire(moitie.pixelColor(30, 102)));
    QCOMPARE(moitie.height(), 319);
}

void TestCarteBancaire::libelleAccessible_data()
{
    QTest::addColumn<std::optional<QString>>("titulaire");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("titulaire") << std::optional<QString>(QStringLiteral("Léa Dupré"))
                               << QStringLiteral("Carte bancaire fictive VELMARIN, titulaire Léa Dupré, numéro •••• •••• •••• 4821");
    // The label says "inconnu" for a missing holder instead of leaving a gap. The masked number is
    // spoken with its last digits although the drawing hides them.
    QTest::newRow("inconnu") << std::optional<QString>()
                             << QStringLiteral("Carte bancaire fictive VELMARIN, titulaire inconnu, numéro •••• •••• •••• 4821");
}

void TestCarteBancaire::libelleAccessible()
{
    QFETCH(std::optional<QString>, titulaire);
    QFETCH(QString, attendu);
    CarteBancaire carte = carteDeBase();
    carte.titulaire = titulaire;
    CarteBancaireDessinee dessinee(carte);
    QCOMPARE(dessinee.accessibleName(), attendu);
    // A new card updates the label.
    carte.numeroMasque = QStringLiteral("•••• •••• •••• 0007");
    dessinee.setCarte(carte);
    QVERIFY(dessinee.accessibleName().endsWith(QStringLiteral("numéro •••• •••• •••• 0007")));
}

void TestCarteBancaire::proportionsDuWidget()
{
    QWidget fenetre;
    auto *colonne = new QVBoxLayout(&fenetre);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *carte = new CarteBancaireDessinee(carteDeBase());
    colonne->addWidget(carte);
    // The stretch takes the height left over, so the card's height comes from its width and not
    // from the 900-pixel window.
    colonne->addStretch();
    fenetre.resize(1011, 900);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QCOMPARE(carte->size(), QSize(1011, 638));
    fenetre.resize(344, 900);
    // The new layout may arrive through the event loop, hence the retry. The ratio gives 344 x 638
    // / 1011 = 217.1, so 217.
    QTRY_COMPARE(carte->size(), QSize(344, 217));
}

void TestCarteBancaire::coinsDuWidget()
{
    // Narrower than 343.74 pixels the widget's 12.92-pixel corners cut more than the drawing's own.
    CarteBancaireDessinee carte(carteDeBase());
    // The widget is never shown and has no layout, so its height has to be set by hand from its
    // width.
    carte.resize(200, carte.heightForWidth(200));
    const QImage image = carte.grab().toImage();
    // A 12.92-pixel corner crosses the diagonal at 12.92 x (1 - 0.707) = 3.8, so (2, 2) is
    // outside. The drawing's own corner is only about 7.5 pixels here and crosses at 2.2, which
    // would leave that pixel partly painted.
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(image.pixelColor(12, 12).alpha(), 255);
    QCOMPARE(image.pixelColor(100, 60).alpha(), 255);
    // The coverage falls off gradually across the curved edge.
    bool partiel = false;
    // The crossing at 3.8 falls within these eight diagonal pixels; with a hard cut, without
    // smoothing, every alpha would be 0 or 255.
    for (int i = 0; i < 8; ++i) {
        const int alpha = image.pixelColor(i, i).alpha();
        partiel = partiel || (alpha > 0 && alpha < 255);
    }
    QVERIFY(partiel);
}

// The shadow is cast by the widget's rounded box (12.92-pixel corners), not by the drawing, whose
// corners grow rounder with the width: under the bottom-left corner it is the same at 344 and 480 px.
void TestCarteBancaire::ombreDeLaBoite()
{
    constexpr int bord = 30;
    // A null image reports failure, because QVERIFY returns without a value and cannot be used in
    // a lambda that returns an image. The caller checks for it.
    const auto sousLeCoin = [](int largeur) {
        QWidget fond;
        QPalette palette = fond.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(Palette::marineProfond));
        fond.setPalette(palette);
        fond.setAutoFillBackground(true);
        auto *carte = new CarteBancaireDessinee(carteDeBase(), &fond);
        carte->setGeometry(bord, bord, largeur, carte->heightForWidth(largeur));
        fond.resize(largeur + 2 * bord, carte->height() + 2 * bord + 20);
        fond.show();
        if (!QTest::qWaitForWindowExposed(&fond))
            return QImage();
        // The parent is grabbed, not the card, since the shadow falls outside the card's
        // rectangle.
        const QImage image = fond.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // QRect::bottom() is the last row inside the rectangle, so one more gives the first row
        // under the card.
        const int bas = carte->geometry().bottom() + 1;
        // There is a shadow: below the middle of the bottom edge, darker than the page.
        if (qGray(image.pixel(fond.width() / 2, bas + 6)) >= qGray(Palette::marineProfond) - 3)
            return QImage();
        // The strip runs from 14 pixels left of the card's edge to 30 inside it. The left edge is
        // at the same x for both widths, so the two strips line up pixel for pixel.
        return image.copy(QRect(bord - 14, bas, 44, 24));
    };
    // At 344 the drawing's corner is practically equal to the box's 12.92, but at 480 it reaches
    // about 18. A shadow that followed the drawing would differ between the two.
    const QImage usuelle = sousLeCoin(344);
    const QImage large = sousLeCoin(480);
    QVERIFY(!usuelle.isNull() && !large.isNull());
    for (int y = 0; y < usuelle.height(); ++y)
        for (int x = 0; x < usuelle.width(); ++x)
            QVERIFY2(ecran::proche(usuelle.pixel(x, y), large.pixel(x, y), 3),
                     qPrintable(QStringLiteral("(%1, %2): %3 at 344 px, %4 at 480 px").arg(x).arg(y)
                                    .arg(couleurCss(usuelle.pixel(x, y)), couleurCss(large.pixel(x, y)))));
}

void TestCarteBancaire::repeintSiCeQuiEstMontreChange_data()
{
    QTest::addColumn<CarteBancaire>("modifiee");
    QTest::addColumn<bool>("montree");
    // One row per field of the record, each changed so that the change shows if the field does.
    // C++ cannot list a record's fields, so no row appears by itself for a new one: the painter
    // compares every field it does not explicitly leave out, and a new field repaints until then.
    const auto avec = [](const std::function<void(CarteBancaire &)> &changer) {
        CarteBancaire carte = carteDeBase();
        changer(carte);
        return carte;
    };
    QTest::newRow("id") << avec([](CarteBancaire &c) { c.id = QStringLiteral("VLM-0043"); }) << true;
    QTest::newRow("numeroMasque, dans le libellé seul")
        << avec([](CarteBancaire &c) { c.numeroMasque = QStringLiteral("•••• •••• •••• 0007"); }) << true;
    QTest::newRow("titulaire") << avec([](CarteBancaire &c) { c.titulaire = QStringLiteral("Noé Martin"); }) << true;
    QTest::newRow("gamme") << avec([](CarteBancaire &c) { c.gamme = QStringLiteral("premium"); }) << true;
    QTest::newRow("expiration") << avec([](CarteBancaire &c) { c.expiration = QStringLiteral("10/29"); }) << true;
    QTest::newRow("couleur") << avec([](CarteBancaire &c) { c.couleur = QStringLiteral("#12AB34"); }) << true;
    QTest::newRow("banque") << avec([](CarteBancaire &c) { c.banque = QStringLiteral("Banque des Enfants"); })
                            << true;
    QTest::newRow("reseau") << avec([](CarteBancaire &c) { c.reseau = QStringLiteral("RÉSEAU FAMILLE"); }) << true;
    QTest::newRow("emetteur") << avec([](CarteBancaire &c) { c.emetteur = QStringLiteral("Mamie"); }) << true;
    QTest::newRow("sansContact") << avec([](CarteBancaire &c) { c.sansContact = true; }) << true;
    QTest::newRow("etat") << avec([](CarteBancaire &c) { c.etat = QStringLiteral("gelee"); }) << true;
    QTest::newRow("geleeDeclaree") << avec([](CarteBancaire &c) { c.geleeDeclaree = true; }) << true;
    // The ceiling and the spending are neither drawn nor spoken, so changing them, or removing one
    // as in the next row, must not repaint.
    QTest::newRow("plafond") << avec([](CarteBancaire &c) { c.plafond = 900; }) << false;
    QTest::newRow("depense") << avec([](CarteBancaire &c) { c.depense.reset(); }) << false;
}

// The painter's answer against what the card shows, in pixels and in words: a repaint exactly when
// either changes.
void TestCarteBancaire::repeintSiCeQuiEstMontreChange()
{
    QFETCH(CarteBancaire, modifiee);
    QFETCH(bool, montree);
    const CarteBancaire base = carteDeBase();
    // A row that changed nothing would prove nothing about its field.
    QVERIFY(modifiee != base);
    // The table's expectation is itself checked against real pixels and labels before the painter
    // is asked, so a wrong row fails here.
    const bool dessinChange = rendre(modifiee) != rendre(base);
    const bool libelleChange =
        CarteBancaireDessinee::libelleAccessible(modifiee) != CarteBancaireDessinee::libelleAccessible(base);
    QCOMPARE(dessinChange || libelleChange, montree);
    // Asked in both directions, since a field may go from absent to set or back and the answer
    // must not depend on which card came first.
    QCOMPARE(PeintreCarte(modifiee).doitRepeindre(PeintreCarte(base)), montree);
    QCOMPARE(PeintreCarte(base).doitRepeindre(PeintreCarte(modifiee)), montree);
}

void TestCarteBancaire::repeintSeulementSiLeDessinChange()
{
    QWidget fenetre;
    auto *colonne = new QVBoxLayout(&fenetre);
    auto *carte = new CarteBancaireDessinee(carteDeBase());
    auto *temoin = new QWidget;
    // An empty QWidget has no size of its own; the fixed size gives it an area to paint.
    temoin->setFixedSize(20, 20);
    colonne->addWidget(carte);
    // The gap keeps the witness away from the card and the shadow below it, so that repainting one
    // does not involve the other.
    colonne->addSpacing(40);
    colonne->addWidget(temoin);
    fenetre.resize(400, 400);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    // The counters are created only after this wait, so the paints caused by showing the window
    // are not counted.
    attendreSansPeinture({carte, temoin});
    CompteurPeintures peinturesCarte(carte);
    CompteurPeintures peinturesTemoin(temoin);

    // Only plafond and depense change: the card is left alone while the window repaints the
    // witness in the same pass.
    CarteBancaire carteModifiee = carteDeBase();
    carteModifiee.plafond = 900;
    carteModifiee.depense = 333;
    carte->setCarte(carteModifiee);
    temoin->update();
    // Once the witness has been painted, the paint pass has taken place, which gives the zero
    // checked next its meaning; checked earlier, it would pass whatever the card did.
    QTRY_COMPARE(peinturesTemoin.nombre, 1);
    QCOMPARE(peinturesCarte.nombre, 0);
    // The new record is kept even though nothing is repainted, so a later reader of the card gets
    // the current ceiling.
    QCOMPARE(carte->carte().plafond, std::optional<double>(900));

    // A card frozen through its state is repainted at once, under the red veil.
    carteModifiee.etat = QStringLiteral("gelee");
    carte->setCarte(carteModifiee);
    QTRY_VERIFY(peinturesCarte.nombre >= 1);
    // Grabbing paints the widget as well, so this has to come after the count has been checked.
    const QColor centre = carte->grab().toImage().pixelColor(carte->width() / 2, carte->height() / 2);
    // Over a dark blue such as (7, 17, 33) the veil gives red 100 and blue 47, a gap of 53;
    // without it, blue would exceed red.
    QVERIFY2(centre.red() > centre.blue() + 40, decrire(centre));
}

void TestCarteBancaire::tubeAnimeSansRepeindreLaCarte()
{
    QWidget fenetre;
    auto *colonne = new QVBoxLayout(&fenetre);
    auto *carte = new CarteBancaireDessinee(carteDeBase());
    auto *tube = new TubeQuiSeVide(1.0);
    colonne->addWidget(carte);
    colonne->addSpacing(44);
    colonne->addWidget(tube);
    fenetre.resize(400, 420);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    attendreSansPeinture({carte, tube});
    CompteurPeintures peinturesCarte(carte);
    CompteurPeintures peinturesTube(tube);

    for (int image = 1; image <= 30; ++image) {
        // The divisor is a floating-point 30.0: with integers the level would stay at 1 until the
        // last step. It goes from 0.967 down to 0.
        tube->setNiveau(1.0 - image / 30.0);
        // Each step waits for its own paint, because Qt merges updates that are still pending;
        // setting all levels at once would give fewer than 30 paints.
        QTRY_COMPARE(peinturesTube.nombre, image);
    }
    QCOMPARE(peinturesCarte.nombre, 0);
}

// Widgets need the QApplication this macro creates. The .moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCarteBancaire)
#include "test_carte_bancaire.moc"
