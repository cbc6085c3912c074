// The session, market and profile tabs as real widgets in a themed window: their texts, their
// colours on real pixels, their pages, and the gestures a desktop user has.
#include "client_de_test.h"
#include "ecran_de_test.h"
#include "espace_connecte/barre_navigation.h"
#include "espace_connecte/liste_marche.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/onglet_marche.h"
#include "espace_connecte/onglet_profil.h"
#include "espace_connecte/onglet_session.h"
#include "espace_connecte/page_onglet.h"
#include "espace_connecte/tableau_session.h"
#include "json/lecteurs.h"
#include "json_tests.h"
#include "noyau/ouverture.h"
#include "site_de_test.h"

#include <QAccessible>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>

using namespace ecran;

// QTest stores each table column by its metatype, so the optional types used in the profile tables
// are declared to the metatype system here. The macro has to stand at global scope, outside the
// anonymous namespace below, and ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(std::optional<Profil>)
Q_DECLARE_METATYPE(std::optional<QJsonObject>)

namespace {

// Opaque green in the 0xAARRGGBB layout that QImage::pixel returns, so that pixels compare with it
// directly. Its type is QRgb on purpose: QTest's << operator checks that the streamed type matches
// the column's declared type.
constexpr QRgb vert = 0xFF10B981;

// Makes two characters that are hard to tell apart in source readable in the expected strings:
// U+2212, "1", U+202F, "000,00 €" comes out as "~1_000,00 €". Any other special space stays as it
// is and must match exactly. The argument is taken by value because replace works in place, which
// leaves the caller's string untouched.
QString visible(QString texte)
{
    return texte.replace(QChar(0x202F), QLatin1Char('_')).replace(QChar(0x2212), QLatin1Char('~'));
}

// Name and age are fixed and the display currency alone varies, so two calls with the same
// currency give the same profile. sessionMiseAJourEconome depends on that when it hands over equal
// data again and expects no rebuild.
Profil profilEn(const QString &devise)
{
    return Profil{.prenom = QStringLiteral("Claire"), .age = 41, .deviseAffichage = devise};
}

// A dashboard as the site sends it, with three positions.
QJsonObject reponseComplete()
{
    // The three positions differ in shape: the second has no name, and the third gives its
    // quantity and value under quantite_totale and valeur_position, with no unrealised result.
    // Tests that use this reply expect three rows, and a headline figure of 12543.27; changing
    // either here breaks them.
    return objetDe(R"({"profil": {"id": "m1"}, "bord": {
        "capitaux": 12543.27, "capital_depart": 10000, "du_jour": 0.0123, "performance_relative": 0.2543,
        "capital_max": 1000000, "liquidites": 2543.27, "valeur_positions": 10000,
        "frais_payes": 12.5, "impots_payes": 3.2,
        "positions": [
          {"symbole": "VLM", "nom": "Velmarin Énergie", "quantite": 12, "valeur": 4200.5, "plus_value_latente": 120.3},
          {"symbole": "ABC", "quantite": 1.5, "valeur": 800, "plus_value_latente": -45.1},
          {"symbole": "OBL", "nom": "Obligation verte 2030", "quantite_totale": 1, "valeur_position": 5000}]}})");
}

// The card among those of the tab that shows this caption.
const Chiffre *chiffreIntitule(const QWidget *onglet, const QString &intitule)
{
    // findChildren goes down the whole tree, so the card's depth in the layout does not matter.
    // The first card with this exact caption is taken; callers check the result for null before
    // they read from it.
    for (const Chiffre *chiffre : onglet->findChildren<Chiffre *>())
        if (texte(chiffre, QStringLiteral("intituleChiffre")) == intitule)
            return chiffre;
    return nullptr;
}

// Collects the texts of every label with this object name anywhere under the parent, already
// passed through visible(), so expected values are written with "~" and "_".
QStringList textesDe(const QWidget *parent, const QString &nom)
{
    QStringList textes;
    for (const Libelle *libelle : parent->findChildren<Libelle *>(nom))
        textes << visible(libelle->texte());
    return textes;
}

// Goes through the application's own JSON readers rather than building instruments by hand, so the
// reading rules are tested along with the display. An element that gives no instrument is skipped,
// which means the list can be shorter than the array, or empty.
QList<Instrument> instrumentsDe(const char *json)
{
    QList<Instrument> liste;
    for (const QJsonObject &objet : json::listeDeCartes(jsonDe(json)))
        if (auto instrument = Instrument::depuisJson(objet))
            liste << *instrument;
    return liste;
}

// Instrument i is named S<i>, costs 100 + i and has a variation cycling through -1, 0 and 1, so
// falls, no change and rises alternate. In the list's model it sits at row i + 1, since row 0
// holds the notice. The same n gives the same list, which lets a test change one price and nothing
// else.
QList<Instrument> marcheDeTaille(int n)
{
    QList<Instrument> liste;
    for (int i = 0; i < n; ++i)
        liste << Instrument{.symbole = QStringLiteral("S%1").arg(i), .nom = QStringLiteral("Valeur %1").arg(i),
                            .prix = 100.0 + i, .variation = (i % 3) - 1.0, .secteur = std::nullopt};
    return liste;
}

// Sends one wheel step straight to the target, near its top. A positive `vers` turns the wheel up,
// towards the start of the page, and 120 is one ordinary notch. The event carries no scroll phase,
// as with a plain mouse wheel, so nothing in it marks the end of a gesture. sendEvent is
// synchronous: the handlers have run when this returns.
void envoyerMolette(QWidget *cible, int vers)
{
    const QPointF ici(cible->width() / 2.0, 20);
    QWheelEvent molette(ici, cible->mapToGlobal(ici), QPoint(), QPoint(0, vers), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
    QApplication::sendEvent(cible, &molette);
}

// Drags the view down by `distance` pixels from near its top and lets go.
void tirer(QWidget *vue, int distance)
{
    const QPoint depart(vue->width() / 2, 30);
    QTest::mousePress(vue, Qt::LeftButton, {}, depart);
    // The drag arrives in four equal moves, as a hand would make it, instead of one jump: for 200
    // pixels the offsets are 50, 100, 150 and 200. The release comes at the last of these points,
    // so it adds no distance.
    for (int pas = 1; pas <= 4; ++pas)
        QTest::mouseMove(vue, depart + QPoint(0, distance * pas / 4));
    QTest::mouseRelease(vue, Qt::LeftButton, {}, depart + QPoint(0, distance));
}

} // namespace

// QTest runs the private slots in order; one ending in _data fills the table for the slot of the
// same name, which then runs once per row. Each test builds its own window and tab, so none relies
// on what another left behind. The usual course is to show the tab, hand it data through definir,
// find widgets by object name, then compare texts, visibility or grabbed pixels.
class TestOnglets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sessionChiffres_data();
    void sessionChiffres();
    void sessionBarre_data();
    void sessionBarre();
    void positions_data();
    void positions();
    void sessionSansPosition_data();
    void sessionSansPosition();
    void sessionPages();
    void sessionMiseAJourEconome();
    void tireePourActualiser_data();
    void tireePourActualiser();
    void tireeSansChargement();

    void marcheLignes_data();
    void marcheLignes();
    void marchePages();
    void marchePixels();
    void marcheLigneFocalisee();
    void marcheLigneCliquee();
    void marcheAvisSuitLaLargeur_data();
    void marcheAvisSuitLaLargeur();
    void marcheGardeLaPosition();

    void profilIdentite_data();
    void profilIdentite();
    void profilDroits_data();
    void profilDroits();
    void profilVersions_data();
    void profilVersions();
    void profilSortir();

    void dispositions_data();
    void dispositions();

    void barreUnSeulContour();
    void pagesEtTabulation_data();
    void pagesEtTabulation();
    void pageQuiDefileGardeSaLargeur_data();
    void pageQuiDefileGardeSaLargeur();
};

// Runs once, before the first test. Test mode moves the standard paths away from the user's own
// directories. The fonts and the theme have to be in place before any widget is built, because
// later tests measure text heights and compare painted colours.
void TestOnglets::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

// ---- Session tab ----

// Texts and colours of the four cards; "~" is U+2212 and "_" U+202F.
void TestOnglets::sessionChiffres_data()
{
    QTest::addColumn<QByteArray>("bord");
    QTest::addColumn<QString>("intitule");
    QTest::addColumn<QString>("montant");
    QTest::addColumn<QString>("taux");
    QTest::addColumn<QRgb>("couleur");

    // du_jour is a fraction, not an amount: 0.01 reads as +1.00 %, and the amount is that share of
    // capitaux, 0.01 × 10000 = 100,00 €.
    QTest::newRow("aujourd'hui") << QByteArray(R"({"du_jour": 0.01, "capitaux": 10000})") << "Aujourd’hui"
                                 << "100,00 €" << "+1.00 %" << vert;
    // The amount is the difference 9000 - 10000, while the rate comes from performance_relative,
    // -0.1 giving -10.00 %. The two are formatted differently: the amount has U+2212 and a decimal
    // comma, the rate an ASCII hyphen and a point.
    QTest::newRow("depuis le debut en perte")
        << QByteArray(R"({"capitaux": 9000, "capital_depart": 10000, "performance_relative": -0.1})")
        << "Depuis le début" << "~1_000,00 €" << "-10.00 %" << Palette::rouge;
    // A number sent as a string is accepted. This card has no rate, hence the null text, and its
    // amount takes the neutral text colour instead of green or red.
    QTest::newRow("liquidites sans taux") << QByteArray(R"({"liquidites": "2543.5"})") << "Liquidités" << "2_543,50 €"
                                          << QString() << 0xFFE9EEF7;
    QTest::newRow("valeur des positions") << QByteArray(R"({"valeur_positions": 7})") << "Valeur des positions"
                                          << "7,00 €" << QString() << 0xFFE9EEF7;
    // With nothing in the dashboard the card still shows, with zeros. Zero counts as a gain: the
    // rate carries a plus sign and the amount is green.
    QTest::newRow("bord vide") << QByteArray("{}") << "Aujourd’hui" << "0,00 €" << "+0.00 %" << vert;
}

void TestOnglets::sessionChiffres()
{
    QFETCH(QByteArray, bord);
    QFETCH(QString, intitule);
    QFETCH(QString, montant);
    QFETCH(QString, taux);
    QFETCH(QRgb, couleur);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession);
    QVERIFY(onglet);
    // The last argument says whether a load is running. With false and a reply present, the
    // dashboard page has to be the one on screen, which the next line checks before any card is
    // looked up.
    onglet->definir(QJsonObject{{"bord", jsonDe(bord)}}, profilEn(QStringLiteral("EUR")), false);
    QVERIFY(onglet->findChild<QWidget *>(QStringLiteral("tableauSession"))->isVisible());
    const Chiffre *chiffre = chiffreIntitule(onglet, intitule);
    QVERIFY(chiffre);
    QCOMPARE(visible(texte(chiffre, QStringLiteral("montantChiffre"))), montant);
    // Compared without visible(), so a U+2212 in place of the hyphen in the rate would fail here.
    QCOMPARE(texte(chiffre, QStringLiteral("tauxChiffre")), taux);
    // Smoothed glyph edges blend into the background, so few pixels carry the pure colour. A
    // minimum count of close pixels shows the text was painted in the expected colour without
    // depending on the exact glyph shapes.
    QVERIFY(compter(image(chiffre->findChild<QLabel *>(QStringLiteral("montantChiffre"))), couleur, 4) > 10);
}

void TestOnglets::sessionBarre_data()
{
    QTest::addColumn<QByteArray>("bord");
    QTest::addColumn<QString>("legende"); // null: no bar

    QTest::newRow("but positif") << QByteArray(R"({"capitaux": 250000, "capital_max": 1000000})")
                                 << "250_000,00 € sur 1_000_000,00 €";
    // Francs CFA are shown without decimals, rounded to the nearest unit: 1500.5 becomes 1_501.
    // The currency is not in the table; sessionBarre derives it from this row's name.
    QTest::newRow("en francs cfa") << QByteArray(R"({"capitaux": 1500.5, "capital_max": 1000000})")
                                   << "1_501 FCFA sur 1_000_000 FCFA";
    // Progress towards a goal needs a goal above zero. Zero, a negative number and a missing key
    // each lead to no bar, and the rest of the dashboard is unaffected.
    QTest::newRow("but nul") << QByteArray(R"({"capitaux": 5, "capital_max": 0})") << QString();
    QTest::newRow("but negatif") << QByteArray(R"({"capitaux": 5, "capital_max": -10})") << QString();
    QTest::newRow("sans but") << QByteArray(R"({"capitaux": 5})") << QString();
}

void TestOnglets::sessionBarre()
{
    QFETCH(QByteArray, bord);
    QFETCH(QString, legende);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession);
    QVERIFY(onglet);
    // The currency hangs on the row's tag, so renaming that row in the table means changing this
    // string too, or the row runs in euros. The QByteArray on the right makes this a comparison of
    // contents; two plain char pointers would be compared by address.
    const QString devise = QTest::currentDataTag() == QByteArray("en francs cfa") ? "XAF" : "EUR";
    onglet->definir(QJsonObject{{"bord", jsonDe(bord)}}, profilEn(devise), false);
    const auto barres = onglet->findChildren<BarreDuMillion *>();
    // isNull tells "no bar expected" from a caption. Counting the bars, instead of looking for
    // one, also catches a second bar.
    QCOMPARE(barres.size(), legende.isNull() ? 0 : 1);
    if (!legende.isNull())
        QCOMPARE(visible(texte(barres.first(), QStringLiteral("legendeMillion"))), legende);
}

// One position object; the expected title, second line, value and unrealised result (null
// when not shown) with its colour.
void TestOnglets::positions_data()
{
    QTest::addColumn<QByteArray>("position");
    QTest::addColumn<QString>("devise");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("latente");
    QTest::addColumn<QRgb>("couleur");

    // A quantity of exactly 1 takes the singular. The missing name is replaced by the symbol in
    // the title, and the symbol appears again in the second line.
    QTest::newRow("une part") << QByteArray(R"({"symbole": "ABC", "quantite": 1, "valeur": 10})") << "EUR" << "ABC"
                              << "ABC · 1 part" << "10,00 €" << QString() << QRgb(0);
    // A quantity that is not whole gets two decimals, 1.5 becoming 1.50, while whole ones have
    // none. A missing value is shown as 0,00 € and the row is kept.
    QTest::newRow("fraction de parts") << QByteArray(R"({"symbole": "ABC", "nom": "Abricots", "quantite": 1.5})")
                                       << "EUR" << "Abricots" << "ABC · 1.50 parts" << "0,00 €" << QString() << QRgb(0);
    // The quantity's sign is an ASCII hyphen, and -2 takes the plural. The line is compared raw,
    // without visible(), so the difference between this hyphen and the U+2212 of the amounts
    // counts.
    QTest::newRow("parts negatives") << QByteArray(R"({"symbole": "ABC", "quantite": -2})") << "EUR" << "ABC"
                                     << "ABC · -2 parts" << "0,00 €" << QString() << QRgb(0);
    // Zero takes the singular, as French has it, and the blanks around the symbol are trimmed in
    // both the title and the line.
    QTest::newRow("zero part") << QByteArray(R"({"symbole": " ABC ", "quantite": 0})") << "EUR" << "ABC"
                               << "ABC · 0 part" << "0,00 €" << QString() << QRgb(0);
    // A symbol made of blanks counts as missing once trimmed. With no name to fall back on, both
    // places show a dash.
    QTest::newRow("ni symbole ni nom") << QByteArray(R"({"symbole": "  ", "quantite": 2})") << "EUR" << "—"
                                       << "— · 2 parts" << "0,00 €" << QString() << QRgb(0);
    // A JSON null counts as absent, so quantite and valeur give way to quantite_totale and
    // valeur_position. Reading null as zero would show 0 part and 0,00 € here instead of 4 parts
    // and 1_234,50 €.
    QTest::newRow("quantite nulle puis totale")
        << QByteArray(R"({"symbole": "X", "quantite": null, "quantite_totale": 4, "valeur": null,
                          "valeur_position": "1234.5"})")
        << "EUR" << "X" << "X · 4 parts" << "1_234,50 €" << QString() << QRgb(0);
    // An unrealised gain carries no plus sign, unlike the rates on the cards; its colour alone
    // marks it as a gain.
    QTest::newRow("gain sans plus") << QByteArray(R"({"symbole": "X", "valeur": 5, "plus_value_latente": 120.3})")
                                    << "EUR" << "X" << "X · 0 part" << "5,00 €" << "120,30 €" << vert;
    // Zero is a known result and is shown, in green. Compare with the null row below, where the
    // result is unknown and no text appears.
    QTest::newRow("gain nul en vert") << QByteArray(R"({"symbole": "X", "plus_value_latente": 0})") << "EUR" << "X"
                                      << "X · 0 part" << "0,00 €" << "0,00 €" << vert;
    QTest::newRow("perte") << QByteArray(R"({"symbole": "X", "plus_value_latente": -45.1})") << "EUR" << "X"
                           << "X · 0 part" << "0,00 €" << "~45,10 €" << Palette::rouge;
    QTest::newRow("latente nulle absente") << QByteArray(R"({"symbole": "X", "plus_value_latente": null})") << "EUR"
                                           << "X" << "X · 0 part" << "0,00 €" << QString() << QRgb(0);
    // Rounding in francs goes to the nearest unit, down for 2500.4 and away from zero for -0.6,
    // which shows as ~1. The colour follows the sign of the result.
    QTest::newRow("francs cfa") << QByteArray(R"({"symbole": "X", "valeur": 2500.4, "plus_value_latente": -0.6})")
                                << "XAF" << "X" << "X · 0 part" << "2_500 FCFA" << "~1 FCFA" << Palette::rouge;
}

void TestOnglets::positions()
{
    QFETCH(QByteArray, position);
    QFETCH(QString, devise);
    QFETCH(QString, titre);
    QFETCH(QString, ligne);
    QFETCH(QString, valeur);
    QFETCH(QString, latente);
    QFETCH(QRgb, couleur);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession);
    QVERIFY(onglet);
    // The position under test shares its array with a number and a string, so each row of the
    // table also checks that foreign elements neither stop the reading nor add a row.
    const QJsonObject bord{{"positions", QJsonArray{jsonDe(position), 7, "pas un objet"}}};
    onglet->definir(QJsonObject{{"bord", bord}}, profilEn(devise), false);
    const auto lignes = onglet->findChildren<LignePosition *>();
    QCOMPARE(lignes.size(), 1); // the elements that are not objects are dropped
    const LignePosition *rang = lignes.first();
    QCOMPARE(texte(rang, QStringLiteral("titrePosition")), titre);
    QCOMPARE(texte(rang, QStringLiteral("lignePosition")), ligne);
    QCOMPARE(visible(texte(rang, QStringLiteral("valeurPosition"))), valeur);
    QCOMPARE(visible(texte(rang, QStringLiteral("plusValuePosition"))), latente);
    // Without an unrealised result there is no label to grab, and the QRgb(0) in the table is a
    // mere filler that is not looked at.
    if (!latente.isNull()) {
        const QImage pixels = image(rang->findChild<QLabel *>(QStringLiteral("plusValuePosition")));
        QVERIFY(compter(pixels, couleur, 4) > 5);
        // The opposite colour is searched for with a much wider margin than the expected one, and
        // not a single pixel may come near it. Both checks together rule out a label painted
        // partly in each colour.
        QCOMPARE(compter(pixels, couleur == vert ? Palette::rouge : vert, 40), 0);
    }
}

void TestOnglets::sessionSansPosition_data()
{
    // Four ways of having no positions: an empty list, a missing list, a missing dashboard and a
    // dashboard of the wrong type. In all of them a reply did arrive, so the tab has to show its
    // dashboard with the notice, not the page for a failed load.
    QTest::addColumn<QJsonObject>("reponse");
    QTest::newRow("liste vide") << QJsonObject{{"bord", QJsonObject{{"positions", QJsonArray{}}}}};
    QTest::newRow("liste absente") << QJsonObject{{"bord", QJsonObject{{"capitaux", 3}}}};
    QTest::newRow("sans bord") << QJsonObject{{"profil", QJsonObject{}}};
    QTest::newRow("bord pas un objet") << QJsonObject{{"bord", "rien"}};
}

void TestOnglets::sessionSansPosition()
{
    QFETCH(QJsonObject, reponse);
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession);
    QVERIFY(onglet);
    onglet->definir(reponse, std::nullopt, false);
    QVERIFY(onglet->findChildren<LignePosition *>().isEmpty());
    QCOMPARE(texte(onglet, QStringLiteral("aucunePosition")),
             QStringLiteral("Aucune position ouverte. Les ordres se passent sur le site : l’écran large et le clavier "
                            "rendent la saisie sûre."));
    // Without a profile the amounts are in euros; the fees and the notice are always there.
    const auto contenus = textesDe(onglet, QStringLiteral("contenuLigne"));
    // Two detail rows are expected even though the reply gives no figure for them. An amount that
    // is missing from the reply reads as zero instead of removing its row.
    QCOMPARE(contenus, QStringList({"0,00 €", "0,00 €"}));
    QVERIFY(texte(onglet, QStringLiteral("avisSimulation")).startsWith(QStringLiteral("Les impôts et les commissions")));
}

// Follows the tab through its three pages. The reply decides first: with one, the dashboard shows
// whether or not a load is running. Without one, the loading flag chooses between the waiting page
// (true) and the failure page (false).
void TestOnglets::sessionPages()
{
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession);
    QVERIFY(onglet);
    QSignalSpy actualisations(onglet, &OngletSession::actualiser);
    // isVisible is true only if the widget and all its ancestors are shown, so this works on a tab
    // that is already in a shown window, and it is false for a page the tab keeps but does not
    // display.
    const auto page = [onglet](const char *nom) { return onglet->findChild<QWidget *>(nom)->isVisible(); };

    onglet->definir(std::nullopt, std::nullopt, true);
    QVERIFY(page("attenteSession"));
    QVERIFY(!page("tableauSession"));

    onglet->definir(std::nullopt, std::nullopt, false);
    QVERIFY(page("videSession"));
    QCOMPARE(texte(onglet, QStringLiteral("explicationVide")),
             QStringLiteral("Le tableau de bord n’a pas pu être chargé."));
    // The retry button does no loading itself: it emits actualiser, and whoever owns the data has
    // to answer with a new definir.
    QTest::mouseClick(onglet->findChild<QPushButton *>(QStringLiteral("boutonReessayerVide")), Qt::LeftButton);
    QCOMPARE(actualisations.size(), 1);

    onglet->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), false);
    QVERIFY(page("tableauSession"));
    // A reload keeps the earlier figures on screen, without the page's progress indicator.
    onglet->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), true);
    QVERIFY(page("tableauSession"));
    QVERIFY(!page("attenteSession"));
    QCOMPARE(visible(texte(onglet, QStringLiteral("montantGrandChiffre"))), QStringLiteral("12_543,27 €"));
    QCOMPARE(onglet->findChildren<LignePosition *>().size(), 3);
}

// The frame calls definir at each of its redraws: the same data must not rebuild the
// dashboard, and new data must not send the reader back to the top.
void TestOnglets::sessionMiseAJourEconome()
{
    // The window is only 400 pixels high so that the dashboard overflows. Without something to
    // scroll, the check that the position is kept would prove nothing.
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession, QSize(480, 400));
    QVERIFY(onglet);
    const QJsonObject reponse = reponseComplete();
    onglet->definir(reponse, profilEn(QStringLiteral("EUR")), false);
    auto *page = onglet->findChild<QScrollArea *>(QStringLiteral("tableauSession"));
    // A QPointer becomes null when its widget is destroyed. With a raw pointer, a new column
    // allocated at the old address could pass for the old one and hide a rebuild.
    QPointer<QWidget> colonne = page->widget();
    QVERIFY(page->verticalScrollBar()->maximum() > 200);
    page->verticalScrollBar()->setValue(150);

    // The loading flag goes on and off while the reply and the profile stay equal. Neither call
    // may replace the column, so its address is compared after both.
    onglet->definir(reponse, profilEn(QStringLiteral("EUR")), true);
    onglet->definir(reponse, profilEn(QStringLiteral("EUR")), false);
    QCOMPARE(page->widget(), colonne.data());

    // Qt's JSON objects are values: toObject returns a copy, so the changed dashboard has to be
    // inserted back into the reply. `reponse` itself keeps its old figures.
    QJsonObject autre = reponse;
    QJsonObject bord = autre.value("bord").toObject();
    bord.insert("capitaux", 20000);
    autre.insert("bord", bord);
    onglet->definir(autre, profilEn(QStringLiteral("EUR")), false);
    // Different data has to bring a new column, and the scroll value must survive that
    // replacement. Checking the value alone would not show that a rebuild took place.
    QVERIFY(page->widget() != colonne.data());
    QCOMPARE(page->verticalScrollBar()->value(), 150);
    QCOMPARE(visible(texte(onglet, QStringLiteral("montantGrandChiffre"))), QStringLiteral("20_000,00 €"));

    // The currency alone changing redraws every amount.
    onglet->definir(autre, profilEn(QStringLiteral("XAF")), false);
    QCOMPARE(visible(texte(onglet, QStringLiteral("montantGrandChiffre"))), QStringLiteral("20_000 FCFA"));
}

// How the user pulls; whether the tab asks for a reload.
void TestOnglets::tireePourActualiser_data()
{
    // The gesture is a small script of words: an optional "defiler" that first scrolls the page
    // down, then the device, then an amount, in pixels for the mouse and in notches for the wheel.
    // The values lie on either side of the threshold: 200 against 60 pixels, 3 against 2 notches.
    QTest::addColumn<QString>("geste");
    QTest::addColumn<bool>("declenche");
    QTest::newRow("souris au-dela du seuil") << "souris 200" << true;
    QTest::newRow("souris trop courte") << "souris 60" << false;
    // The same 200 pixels that trigger a reload from the top must do nothing further down, where
    // the reader is merely moving through the page.
    QTest::newRow("souris hors du haut") << "defiler souris 200" << false;
    QTest::newRow("molette trois crans") << "molette 3" << true;
    QTest::newRow("molette deux crans") << "molette 2" << false;
    QTest::newRow("molette hors du haut") << "defiler molette 3" << false;
}

void TestOnglets::tireePourActualiser()
{
    QFETCH(QString, geste);
    QFETCH(bool, declenche);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession, QSize(480, 400));
    QVERIFY(onglet);
    onglet->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), false);
    auto *page = onglet->findChild<QScrollArea *>(QStringLiteral("tableauSession"));
    auto *anneau = page->findChild<QWidget *>(QStringLiteral("anneauActualisation"));
    QVERIFY(anneau);
    QVERIFY(!anneau->isVisible());
    // The frame answers a reload request by reporting its load running, at once.
    QSignalSpy actualisations(onglet, &OngletSession::actualiser);
    // Both objects live in the same thread, so this runs inside the emission itself: by the time
    // the gesture's last event returns, the tab already knows a load is running. Without that
    // answer the ring would go away, as tireeSansChargement shows.
    connect(onglet, &OngletSession::actualiser, onglet,
            [onglet] { onglet->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), true); });

    // Splits the script. When it opens with "defiler", the page is moved off its top and the word
    // is removed, so that the device is the first word and the amount the second in both forms.
    QStringList mots = geste.split(' ');
    if (mots.first() == QLatin1String("defiler")) {
        page->verticalScrollBar()->setValue(120);
        mots.removeFirst();
    }
    // The events go to the viewport, where a scroll area receives the mouse and the wheel. Each
    // wheel notch is a separate upward event of 120.
    if (mots.first() == QLatin1String("souris"))
        tirer(page->viewport(), mots.at(1).toInt());
    else
        for (int cran = 0; cran < mots.at(1).toInt(); ++cran)
            envoyerMolette(page->viewport(), 120);

    // Checked without waiting: the request has to be made during the gesture. The comparison with
    // 1 also rejects a gesture that asks several times.
    QCOMPARE(actualisations.size(), declenche ? 1 : 0);
    if (!declenche) {
        // A pull that falls short leaves no ring once the gesture is over (the wheel's ends
        // with a pause).
        QTRY_VERIFY(!anneau->isVisible());
        // Counted again once the ring is gone, because the end of the gesture could itself have
        // triggered a late request.
        QCOMPARE(actualisations.size(), 0);
        return;
    }
    QVERIFY(anneau->isVisible());
    // While the load runs the ring turns, the earlier figures stay; it stops when the load ends.
    QVERIFY(anneau->geometry().top() >= 0);
    QCOMPARE(onglet->findChildren<LignePosition *>().size(), 3);
    // The end of the load is reported by the same call with false. The ring has to be hidden when
    // the call returns, hence a plain QVERIFY and no waiting.
    onglet->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), false);
    QVERIFY(!anneau->isVisible());
}

// A pull that starts no load (nobody listening) must not leave the ring turning for ever.
void TestOnglets::tireeSansChargement()
{
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletSession, QSize(480, 400));
    QVERIFY(onglet);
    onglet->definir(reponseComplete(), std::nullopt, false);
    auto *page = onglet->findChild<QScrollArea *>(QStringLiteral("tableauSession"));
    // The spy counts the request but does not answer it: no definir follows, so the tab is never
    // told of a load and has to put the ring away by itself.
    QSignalSpy actualisations(onglet, &OngletSession::actualiser);
    tirer(page->viewport(), 200);
    QCOMPARE(actualisations.size(), 1);
    QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("anneauActualisation"))->isVisible());
    // The gesture works again afterwards.
    tirer(page->viewport(), 200);
    // The spy keeps adding up, so 2 means one request for each pull. A gesture state left over
    // from the first pull would keep the count at 1.
    QCOMPARE(actualisations.size(), 2);
}

// ---- Market tab ----

void TestOnglets::marcheLignes_data()
{
    // Prices here are written with a decimal point, two decimals and neither grouping nor
    // currency, unlike the amounts of the session tab. A variation is already in percent: 1.5
    // reads +1.50 %, with no multiplication by 100.
    QTest::addColumn<QByteArray>("instrument");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("sousTitre");
    QTest::addColumn<QString>("prix");
    QTest::addColumn<QString>("variation"); // null: no variation line
    QTest::addColumn<QString>("icone");
    QTest::addColumn<QRgb>("couleur");

    QTest::newRow("hausse") << QByteArray(R"({"symbole": "ABC", "nom": "Abricots", "prix": 1234.5, "variation": 1.5})")
                            << "Abricots" << "ABC" << "1234.50" << "+1.50 %" << "arrow_drop_up" << vert;
    QTest::newRow("baisse") << QByteArray(R"({"symbole": "ABC", "nom": "Abricots", "prix": 0, "variation": -2.5})")
                            << "Abricots" << "ABC" << "0.00" << "-2.50 %" << "arrow_drop_down" << Palette::rouge;
    // 12345678.125 is exact in binary, so it is a true tie at two decimals; the expected .13 means
    // that ties round away from zero, where rounding to even would give .12. A zero variation
    // keeps its plus sign but takes the neutral icon and colour.
    QTest::newRow("stable") << QByteArray(R"({"symbole": "ABC", "nom": "A", "prix": 12345678.125, "variation": 0})")
                            << "A" << "ABC" << "12345678.13" << "+0.00 %" << "remove" << Palette::grisBleuAttenue;
    // A missing variation gives no variation line at all. That differs from the unreadable one in
    // the last row, which keeps its line and shows a dash.
    QTest::newRow("sans variation") << QByteArray(R"({"symbole": "ABC", "nom": "A", "prix": -3.456})") << "A" << "ABC"
                                    << "-3.46" << QString() << QString() << QRgb(0);
    QTest::newRow("sans nom") << QByteArray(R"({"symbole": "XYZ", "prix": 1})") << "XYZ" << "XYZ" << "1.00"
                              << QString() << QString() << QRgb(0);
    QTest::newRow("secteur") << QByteArray(R"({"symbole": "ABC", "nom": "A", "secteur": "Énergie", "prix": 1})") << "A"
                             << "ABC · Énergie" << "1.00" << QString() << QString() << QRgb(0);
    // The direction comes from the value, not from the rounded text: -0.001 prints as -0.00 % and
    // still counts as a fall, with the down arrow and in red.
    QTest::newRow("variation minime negative")
        << QByteArray(R"({"symbole": "ABC", "nom": "A", "prix": 1, "variation": -0.001})") << "A" << "ABC" << "1.00"
        << "-0.00 %" << "arrow_drop_down" << Palette::rouge;
    // "Infinity" and "NaN" do not pass as numbers. Both places show a dash, and the variation
    // falls back to the neutral icon and colour, so no direction is suggested.
    QTest::newRow("ni prix ni variation lisibles")
        << QByteArray(R"({"symbole": "ABC", "nom": "A", "prix": "Infinity", "variation": "NaN"})") << "A" << "ABC" << "—"
        << "—" << "remove" << Palette::grisBleuAttenue;
}

void TestOnglets::marcheLignes()
{
    QFETCH(QByteArray, instrument);
    QFETCH(QString, titre);
    QFETCH(QString, sousTitre);
    QFETCH(QString, prix);
    QFETCH(QString, variation);
    QFETCH(QString, icone);
    QFETCH(QRgb, couleur);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletMarche);
    QVERIFY(onglet);
    // The table holds a single object, and the brackets turn it into the array that instrumentsDe
    // reads.
    onglet->definir(instrumentsDe("[" + instrument + "]"), false);
    const auto *vue = onglet->findChild<QListView *>(QStringLiteral("listeMarche"));
    QVERIFY(vue->isVisible());
    const QAbstractItemModel *modele = vue->model();
    // Row 0 is the notice, so one instrument makes two rows and is found at row 1. The other
    // market tests count rows in the same way.
    QCOMPARE(modele->rowCount(), 2);
    QVERIFY(modele->index(0, 0).data(ModeleMarche::RoleAvis).toBool());
    QCOMPARE(modele->index(0, 0).data().toString(), ModeleMarche::texteAvis);
    const QModelIndex rang = modele->index(1, 0);
    QCOMPARE(rang.data(ModeleMarche::RoleTitre).toString(), titre);
    QCOMPARE(rang.data(ModeleMarche::RoleSousTitre).toString(), sousTitre);
    QCOMPARE(rang.data(ModeleMarche::RolePrix).toString(), prix);
    QCOMPARE(rang.data(ModeleMarche::RoleVariation).toString(), variation);
    // A null QString equals an empty one in a comparison, so the line above cannot tell a missing
    // variation from a blank one. An invalid QVariant is the model's way of saying there is no
    // variation.
    QCOMPARE(rang.data(ModeleMarche::RoleVariation).isValid(), !variation.isNull());
    QCOMPARE(rang.data(ModeleMarche::RoleIconeVariation).toString(), icone);
    if (!variation.isNull())
        QCOMPARE(rang.data(ModeleMarche::RoleCouleurVariation).value<QColor>().rgba(), couleur);
}

void TestOnglets::marchePages()
{
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletMarche);
    QVERIFY(onglet);
    const auto page = [onglet](const char *nom) { return onglet->findChild<QWidget *>(nom)->isVisible(); };

    onglet->definir(std::nullopt, true);
    QVERIFY(page("attenteMarche"));
    // With no list and no load running, the request has failed. The explanation page shows, where
    // the call before, with its load running, gave the waiting page.
    onglet->definir(std::nullopt, false);
    QVERIFY(page("videMarche"));
    QCOMPARE(texte(onglet, QStringLiteral("explicationVide")),
             QStringLiteral("Le marché n’a pas répondu. Les prix viennent du serveur : aucun prix n’est inventé sur "
                            "l’appareil."));
    QVERIFY(!onglet->findChild<QPushButton *>()); // no retry here: the header's refresh reloads

    onglet->definir(instrumentsDe(R"([{"symbole": "A", "prix": 1}])"), false);
    QVERIFY(page("listeMarche"));
    // Only unusable elements, or none at all, look like a failed request.
    onglet->definir(instrumentsDe(R"([{"nom": "sans symbole ni id"}, 4])"), false);
    QVERIFY(page("videMarche"));
    // An empty list is an answer, unlike nullopt. A running load therefore does not bring the
    // waiting page back.
    onglet->definir(QList<Instrument>{}, true);
    QVERIFY(page("videMarche"));
}

namespace {

// The market tab shown with two instruments, one up and one down; its list.
QListView *marcheHausseEtBaisse(Fenetre &fenetre)
{
    auto *onglet = fenetre.montrer(new OngletMarche);
    // Null tells the caller that the window could not be shown, and callers check it first. The
    // list returned lives in the window, so it can be used no longer than `fenetre`. The rise is
    // at row 1 and the fall at row 2, after the notice.
    if (!onglet)
        return nullptr;
    onglet->definir(instrumentsDe(R"([{"symbole": "UP", "nom": "Hausse", "prix": 10, "variation": 3.25},
                                      {"symbole": "DN", "nom": "Baisse", "prix": 20, "variation": -1.75}])"),
                    false);
    return onglet->findChild<QListView *>(QStringLiteral("listeMarche"));
}

} // namespace

// The delegate's drawing: the cards in the theme's navy inside the side margins, each
// variation in its colour on the right-hand side of its own card.
void TestOnglets::marchePixels()
{
    Fenetre fenetre;
    QListView *vue = marcheHausseEtBaisse(fenetre);
    QVERIFY(vue && vue->isVisible());
    // The viewport is grabbed, not the list, because visualRect gives viewport coordinates: a
    // row's rectangle can then index the image directly.
    const QImage pixels = image(vue->viewport());
    const QRect hausse = vue->visualRect(vue->model()->index(1, 0));
    const QRect baisse = vue->visualRect(vue->model()->index(2, 0));
    QVERIFY(hausse.bottom() < baisse.top());
    // A row covers the whole width of the view. The margins at its sides are therefore part of
    // what the delegate paints, and the samples below check them as such.
    QVERIFY(hausse.width() >= vue->viewport()->width() - 2);

    // Three samples at one height in each row: x = 8 falls in the left margin of 16 pixels, x = 22
    // just inside the card, and 8 pixels from the right edge in the opposite margin.
    for (const QRect &rang : {hausse, baisse}) {
        VERIFIER_COULEUR(pixels.pixel(8, rang.top() + 30), Palette::marineProfond, 2);       // side margin
        VERIFIER_COULEUR(pixels.pixel(16 + 6, rang.top() + 30), Palette::marine, 2);          // inside the card
        VERIFIER_COULEUR(pixels.pixel(rang.right() - 8, rang.top() + 30), Palette::marineProfond, 2);
    }
    // The right half of a row without its right margin. In a view 480 pixels wide it starts at x =
    // 240 and is 224 wide, so it stops at 463.
    const auto droite = [&pixels](const QRect &rang) {
        return QRect(pixels.width() / 2, rang.top(), pixels.width() / 2 - 16, rang.height());
    };
    // Each card must contain its own colour and none of the other's. Looking row by row catches
    // two variations swapped between the cards, which a count over the whole image would miss.
    QVERIFY(compter(pixels, vert, 4, droite(hausse)) > 20);
    QCOMPARE(compter(pixels, Palette::rouge, 40, droite(hausse)), 0);
    QVERIFY(compter(pixels, Palette::rouge, 4, droite(baisse)) > 20);
    QCOMPARE(compter(pixels, vert, 40, droite(baisse)), 0);
    // The notice comes first, in the muted colour, above the first card.
    QVERIFY(compter(pixels, Palette::grisBleuAttenue, 4, QRect(0, 0, pixels.width(), hausse.top())) > 50);
}

// The row the keyboard is on carries the window's focus ring: a gold line 2 pixels thick on the
// card's edge, standing out by 3:1 from the page outside and the card inside; the other rows none.
void TestOnglets::marcheLigneFocalisee()
{
    Fenetre fenetre;
    QListView *vue = marcheHausseEtBaisse(fenetre);
    QVERIFY(vue && vue->isVisible());
    const QRect premiere = vue->visualRect(vue->model()->index(1, 0));
    const QRect seconde = vue->visualRect(vue->model()->index(2, 0));
    // The reference image, taken before the list has the focus. The pixels it holds are later
    // compared with those under the ring.
    const QImage sansFocus = image(vue->viewport());

    vue->setCurrentIndex(vue->model()->index(1, 0));
    // Reached with Tab: the ring is the keyboard's.
    QVERIFY(tabulerJusqua(vue));
    QTRY_VERIFY(vue->hasFocus());
    QImage avecFocus;
    // Focus comes before the repaint, so the view is grabbed again until the image changes. The
    // assignment inside the condition keeps the image that ended the wait for the checks below.
    QTRY_VERIFY((avecFocus = image(vue->viewport())) != sansFocus);

    // Along a horizontal line through the middle of each card, from the page's margin inwards.
    const auto trace = [](const QImage &pixels, const QRect &rang) {
        // Spelled with an underscore because `or` is a reserved word in C++, another way to write
        // ||; the palette's gold has the same spelling.
        QList<int> or_;
        // Forty pixels are enough to cross the 16-pixel margin, the card's left edge and the start
        // of its inside, so a second gold line inside the card would be seen too.
        for (int x = 0; x < 40; ++x) {
            if (proche(pixels.pixel(x, rang.center().y()), Palette::or_, 16))
                or_.append(x);
        }
        return or_;
    };
    const QList<int> ligne = trace(avecFocus, premiere);
    QVERIFY2(ligne.size() >= 2, qPrintable(QString::number(ligne.size())));
    // Positions 15 and 16 give 16 - 15 + 1 = 2, equal to their count; 15 and 17 would give 3
    // against 2, showing a gap. This is how two separate thin lines are told from one thick one.
    QCOMPARE(ligne.last() - ligne.first() + 1, ligne.size()); // one unbroken line
    const int y = premiere.center().y();
    // The pixel just before the line belongs to the page and the one just after it to the card.
    // The ring needs its 3:1 ratio on both sides, since each has its own shade.
    QVERIFY(contraste(Palette::or_, avecFocus.pixel(ligne.first() - 1, y)) >= 3.0);
    QVERIFY(contraste(Palette::or_, avecFocus.pixel(ligne.last() + 1, y)) >= 3.0);
    // Also compares every ring pixel with itself before the focus, so the change of state has to
    // be visible too, not just the line against its neighbours.
    for (int x : ligne)
        QVERIFY(contraste(avecFocus.pixel(x, y), sansFocus.pixel(x, y)) >= 3.0);
    QVERIFY(trace(sansFocus, premiere).isEmpty());
    QVERIFY(trace(avecFocus, seconde).isEmpty());
}

namespace {

// Along a horizontal line through the middle of the row's card, from the page's margin inwards:
// the gold pixels of a ring on its left edge.
int orSurLeBordGauche(const QImage &pixels, const QRect &rang)
{
    // Counts gold pixels but does not look at where they are, which is enough to tell a row with a
    // ring from one without.
    int or_ = 0;
    for (int x = 0; x < 40; ++x)
        or_ += proche(pixels.pixel(x, rang.center().y()), Palette::or_, 16) ? 1 : 0;
    return or_;
}

} // namespace

// A row clicked with the mouse becomes the current one without a ring; an arrow key brings the
// ring on the row it moves to, and the next click takes it away again.
void TestOnglets::marcheLigneCliquee()
{
    Fenetre fenetre;
    QListView *vue = marcheHausseEtBaisse(fenetre);
    QVERIFY(vue && vue->isVisible());
    // The rectangle is computed at each use, so it follows the list if the list scrolls between
    // two gestures.
    const auto rang = [vue](int ligne) { return vue->visualRect(vue->model()->index(ligne, 0)); };

    // Clicks go to the viewport, which receives the mouse for an item view, while the arrow key
    // further down goes to the view itself, which holds the focus.
    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, rang(2).center());
    QTRY_VERIFY(vue->hasFocus() && vue->currentIndex().row() == 2);
    // Searches the whole window, not just the row: after a click no other widget may wear the ring
    // either.
    QCOMPARE(pixelsDuFocus(vue->window()), 0);

    QTest::keyClick(vue, Qt::Key_Up);
    QCOMPARE(vue->currentIndex().row(), 1);
    QTRY_VERIFY(orSurLeBordGauche(image(vue->viewport()), rang(1)) >= 2);
    // The ring has to leave the clicked row's side of the list entirely; the current row moved
    // from 2 to 1 and is the one that shows it.
    QCOMPARE(orSurLeBordGauche(image(vue->viewport()), rang(2)), 0);

    QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, rang(1).center());
    // The same row stays current, so the repaint is what takes the ring away. It may come after
    // the click has returned, hence the waiting comparison.
    QTRY_COMPARE(orSurLeBordGauche(image(vue->viewport()), rang(1)), 0);
    QCOMPARE(pixelsDuFocus(vue->window()), 0);
}

void TestOnglets::marcheAvisSuitLaLargeur_data()
{
    QTest::addColumn<int>("instruments");
    QTest::addColumn<int>("largeurAvant");
    QTest::addColumn<int>("largeur");

    // 60 instruments overflow a window 820 pixels high and 3 do not. With equal widths there is no
    // resize, so this row tests the appearance of the bar by itself; the next two test the width
    // by itself.
    QTest::newRow("barre de défilement, 480 px") << 60 << 480 << 480;
    QTest::newRow("largeur seule réduite") << 3 << 480 << 300;
    QTest::newRow("largeur seule élargie") << 3 << 300 << 480;
    QTest::newRow("barre de défilement, largeur seule réduite") << 60 << 480 << 330;
}

// The notice's height follows the width it is painted at: after the scroll bar appears, and after a
// change of width alone, its last line keeps its gap above the first card.
void TestOnglets::marcheAvisSuitLaLargeur()
{
    QFETCH(int, instruments);
    QFETCH(int, largeurAvant);
    QFETCH(int, largeur);

    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletMarche, QSize(largeurAvant, 820));
    QVERIFY(onglet);
    onglet->definir(marcheDeTaille(instruments), false);
    auto *vue = onglet->findChild<QListView *>(QStringLiteral("listeMarche"));
    // The bar shown is the one that floats over the list's right margin.
    QTRY_COMPARE(vue->findChild<QScrollBar *>(QStringLiteral("barreFlottante"))->isVisible(), instruments > 10);
    QApplication::processEvents();
    // The resize comes after the list has been laid out at the first width, so a height remembered
    // from that layout would show up as a wrong one.
    if (largeur != largeurAvant)
        fenetre.hote->resize(largeur, 820);

    const QModelIndex avis = vue->model()->index(0, 0);
    // Asks the delegate afresh for the height of the notice. The option carries the view but no
    // rectangle, and the lambda runs at each retry, so the wanted height keeps up with the view
    // while the layout settles.
    const auto hauteurVoulue = [&] {
        QStyleOptionViewItem option;
        option.widget = vue;
        return vue->itemDelegate()->sizeHint(option, avis).height();
    };
    // The width is awaited before the height. Comparing heights earlier could succeed on the old
    // layout, where the row and the hint still agree.
    QTRY_COMPARE(vue->width(), largeur);
    QTRY_COMPARE(vue->visualRect(avis).height(), hauteurVoulue());

    const QImage pixels = image(vue->viewport());
    const int hautCarte = vue->visualRect(vue->model()->index(1, 0)).top();
    int basAvis = -1;
    // Goes down pixel line by pixel line and keeps the last one with the notice's colour. It
    // continues 12 pixels past the top of the first card to catch text that runs over it, and
    // stays in the left half, away from the variations on the right.
    for (int y = 0; y < hautCarte + 12; ++y)
        if (compter(pixels, Palette::grisBleuAttenue, 30, QRect(0, y, pixels.width() / 2, 1)) > 0)
            basAvis = y;
    QVERIFY(basAvis > 0);
    // The gap is at least 12 pixels: with a card starting at 100, the last line of text may end at
    // 88 at the latest.
    QVERIFY2(basAvis <= hautCarte - 12, qPrintable(QStringLiteral("notice ends at %1, card starts at %2")
                                                      .arg(basAvis).arg(hautCarte)));
}

// A reload with new prices updates the rows in place: the reader stays where they were.
void TestOnglets::marcheGardeLaPosition()
{
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletMarche, QSize(480, 500));
    QVERIFY(onglet);
    onglet->definir(marcheDeTaille(200), false);
    auto *vue = onglet->findChild<QListView *>(QStringLiteral("listeMarche"));
    // The scroll range is awaited because setValue clamps to the current maximum; set too early,
    // 1500 would be cut down.
    QTRY_VERIFY(vue->verticalScrollBar()->maximum() > 2000);
    vue->verticalScrollBar()->setValue(1500);

    QList<Instrument> nouveaux = marcheDeTaille(200);
    // Index 150 in the list is row 151 in the model, after the notice. It is the only difference
    // from the first list, and its new price must show while the scroll value stays put.
    nouveaux[150].prix = 9999.5;
    onglet->definir(nouveaux, false);
    QCOMPARE(vue->verticalScrollBar()->value(), 1500);
    QCOMPARE(vue->model()->index(151, 0).data(ModeleMarche::RolePrix).toString(), QStringLiteral("9999.50"));

    // A longer list adds rows and keeps the position too. With the short list that follows, the
    // old position no longer exists, so the number of rows is what gets checked.
    onglet->definir(marcheDeTaille(250), false);
    QCOMPARE(vue->model()->rowCount(), 251);
    QCOMPARE(vue->verticalScrollBar()->value(), 1500);
    onglet->definir(marcheDeTaille(3), false);
    QCOMPARE(vue->model()->rowCount(), 4);
}

// ---- Profile tab ----

namespace {

// A real opening state: the version answer comes from a local HTTPS site through the client.
struct OuvertureDeTest {
    // The order of the members matters: they are built from top to bottom, and the client needs
    // the site's address, then the opening state needs the client. Destruction runs the other way,
    // so each goes before what it uses.
    SiteDeTest site;
    ClientDeTest client{site.adresse()};
    Ouverture ouverture{*client};

    // Runs the start-up against this version answer; nullopt makes the site answer 503.
    void demarrer(const std::optional<QJsonObject> &version)
    {
        // The routes have to be set before the start-up runs. A given version becomes the body of
        // the answer, while nullopt stands for a site that cannot answer.
        if (version)
            site.route("GET", "/api/version").corps(*version);
        else
            site.route("GET", "/api/version").statut(503);
        site.route("GET", "/api/acces/types").corps(QJsonObject{});
        // Runs an event loop until the start-up coroutine has finished. The opening state is
        // therefore settled when demarrer returns, and tests can read the tab at once.
        QCoro::waitFor(ouverture.demarrer());
    }
};

// Label → value of the LigneSimple rows under the widget, in order.
QList<QPair<QString, QString>> lignesSimples(const QWidget *parent)
{
    // The texts are kept raw, without visible(), since these rows show versions and references and
    // no amounts. The order is part of what callers compare.
    QList<QPair<QString, QString>> lignes;
    for (const LigneSimple *ligne : parent->findChildren<LigneSimple *>())
        lignes.append({texte(ligne, QStringLiteral("intituleLigne")), texte(ligne, QStringLiteral("contenuLigne"))});
    return lignes;
}

} // namespace

void TestOnglets::profilIdentite_data()
{
    QTest::addColumn<std::optional<Profil>>("profil");
    QTest::addColumn<QJsonObject>("pouvoirs");
    QTest::addColumn<QString>("initiale"); // null: no identity card
    QTest::addColumn<QString>("detail");

    // The first names are plain char literals with accents, so they are read explicitly as UTF-8.
    // The currency is fixed because the identity card shows no amount.
    const auto profil = [](const char *prenom, std::optional<std::int64_t> age) {
        return std::optional(Profil{.prenom = QString::fromUtf8(prenom), .age = age, .deviseAffichage = "EUR"});
    };
    QTest::newRow("age et role") << profil("Claire", 41) << QJsonObject{{"role", "parent"}} << "C" << "41 ans · parent";
    QTest::newRow("age role offre") << profil("Léo", 12) << QJsonObject{{"role", "enfant"}, {"offre", "Découverte"}}
                                    << "L" << "12 ans · enfant · Découverte";
    // Parts that are missing take their separator with them: the offer alone appears without a
    // leading dot. The initial is put in upper case, accent included, as the "éva" row shows.
    QTest::newRow("offre seule") << profil("inès", std::nullopt) << QJsonObject{{"offre", "Famille"}} << "I"
                                 << "Famille";
    QTest::newRow("rien de tout cela") << profil("Jules", std::nullopt) << QJsonObject{} << "J" << "";
    QTest::newRow("blancs devant le prenom") << profil("  éva", std::nullopt) << QJsonObject{} << "É" << "";
    // A role by itself makes no identity card; it takes a profile. The null initial is what the
    // test reads as "no card", where the rows above use an empty detail for a card that has
    // nothing more to say.
    QTest::newRow("pas de profil") << std::optional<Profil>() << QJsonObject{{"role", "parent"}} << QString()
                                   << QString();
}

void TestOnglets::profilIdentite()
{
    QFETCH(std::optional<Profil>, profil);
    QFETCH(QJsonObject, pouvoirs);
    QFETCH(QString, initiale);
    QFETCH(QString, detail);

    OuvertureDeTest contexte;
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletProfil(contexte.ouverture));
    QVERIFY(onglet);
    onglet->definir(profil, Pouvoirs::depuisJson(pouvoirs));
    const auto *carte = onglet->findChild<QWidget *>(QStringLiteral("carteIdentite"));
    QCOMPARE(carte != nullptr, !initiale.isNull());
    // Rights, versions and the logout button are there in every case.
    QCOMPARE(onglet->findChildren<LigneDroit *>().size(), 3);
    QVERIFY(onglet->findChild<QPushButton *>(QStringLiteral("boutonSortir")));
    QVERIFY(texte(onglet, QStringLiteral("avisFinal")).startsWith(QStringLiteral("VELMARIN est un simulateur familial.")));
    // 18 px above the rights' title, below the identity card or from the column's top without one.
    const auto *colonne = onglet->findChild<QWidget *>(QStringLiteral("colonneProfil"));
    // value(0) gives a null pointer for an empty list, where indexing would be out of bounds, and
    // the next line turns that into a plain failure.
    const auto *titreDroits = colonne->findChildren<TitreSection *>().value(0);
    QVERIFY(titreDroits);
    // QRect::bottom is the last row inside the rectangle, so one is added to reach the first row
    // below it: a card from 0 to 99 ends at 100, and the title has to start at 118. Without a
    // card, the layout's top margin takes that place.
    const int dessus =
        carte ? carte->geometry().bottom() + 1 : titreDroits->parentWidget()->layout()->contentsMargins().top();
    QCOMPARE(titreDroits->geometry().top() - dessus, 18);
    if (!carte)
        return;
    QCOMPARE(carte->findChild<QWidget *>(QStringLiteral("avatarProfil"))->accessibleName(), initiale);
    // The name is shown exactly as received, leading blanks included; skipping the blanks and
    // changing the case concern the initial alone.
    QCOMPARE(texte(carte, QStringLiteral("prenomProfil")), profil->prenom);
    QCOMPARE(texte(carte, QStringLiteral("detailProfil")), detail);
    // The avatar's disc and its gold initial.
    const QImage avatar = image(carte->findChild<QWidget *>(QStringLiteral("avatarProfil")));
    QCOMPARE(avatar.size(), QSize(56, 56));
    // This point is at mid-height and left of the centre, on the disc but beside the letter, so it
    // gives the plain background of the avatar.
    VERIFIER_COULEUR(avatar.pixel(10, 28), Palette::marineClair, 2);
    QVERIFY(compter(avatar, Palette::or_, 6) > 20);
}

// The three rights; "+" granted, "-" not, "n" with the note for minors.
void TestOnglets::profilDroits_data()
{
    QTest::addColumn<QJsonObject>("pouvoirs");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("aucun pouvoir lu") << QJsonObject{} << "---";
    // Three spellings of yes, a boolean, the string "1" and the number 1, must all grant the
    // right.
    QTest::newRow("parent") << QJsonObject{{"administrateur", true}, {"pouvoirs_bancaires", "1"},
                                           {"photo_reelle_autorisee", 1}}
                            << "+++";
    // The note depends on being a minor and not on the photo right. It shows in this row, without
    // the right, and in the next one, with it.
    QTest::newRow("mineur sans photo") << QJsonObject{{"mineur", true}, {"pouvoirs_bancaires", true}} << "-+-n";
    QTest::newRow("mineur avec photo") << QJsonObject{{"mineur", "true"}, {"photo_reelle_autorisee", true}} << "--+n";
}

void TestOnglets::profilDroits()
{
    QFETCH(QJsonObject, pouvoirs);
    QFETCH(QString, attendu);

    OuvertureDeTest contexte;
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletProfil(contexte.ouverture));
    QVERIFY(onglet);
    onglet->definir(std::nullopt, Pouvoirs::depuisJson(pouvoirs));
    const auto droits = onglet->findChildren<LigneDroit *>();
    QCOMPARE(droits.size(), 3);
    const QStringList intitules{"Autorité parentale", "Pouvoirs bancaires", "Photo réelle autorisée"};
    // Each right adds its sign, then the note adds its letter, so one string sums up the tab.
    // "-+-n" means the banking right alone is granted and the note is there.
    QString lu;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(texte(droits[i], QStringLiteral("intituleDroit")), intitules[i]);
        const auto *icone = droits[i]->findChild<QLabel *>(QStringLiteral("iconeDroit"));
        // The icon is a text label whose text is the glyph's name, so that name tells which icon
        // is shown. The colour is then checked on the pixels, green for a granted right and muted
        // otherwise.
        const bool accorde = icone->text() == QLatin1String("check_circle_outline");
        QVERIFY(compter(image(icone), accorde ? vert : Palette::grisBleuAttenue, 6) > 8);
        lu += accorde ? '+' : '-';
    }
    const QString note = texte(droits[2], QStringLiteral("remarqueDroit"));
    if (!note.isNull()) {
        QCOMPARE(note, QStringLiteral("Moins de 18 ans : aucune photo réelle, dans aucune offre."));
        lu += 'n';
    }
    // The note belongs to the photo right; the first row must not carry it.
    QVERIFY(texte(droits[0], QStringLiteral("remarqueDroit")).isNull());
    QCOMPARE(lu, attendu);
}

// From the site's version answer to the version rows and the decision box.
void TestOnglets::profilVersions_data()
{
    QTest::addColumn<std::optional<QJsonObject>>("version");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("numeroDuSite"); // null: no row
    QTest::addColumn<QString>("boite");        // "", "ambre" or "rouge"

    // Without an answer from the site, the reference reads "inconnue" and the site's number gets
    // no row at all, instead of a row with an empty value.
    QTest::newRow("version injoignable") << std::optional<QJsonObject>() << "inconnue" << QString() << "";
    QTest::newRow("a jour") << std::optional(objetDe(R"({"version": "5.0.8", "reference": "ref-2024-06"})"))
                            << "ref-2024-06" << "5.0.8" << "";
    // An update with a reason gives a box, amber for a proposed one. The missing reference does
    // not prevent it and simply shows as "inconnue".
    QTest::newRow("proposee avec motif")
        << std::optional(objetDe(R"({"version": "5.1.0", "mise_a_jour": {"nature": "correctif",
                                    "motif": "Corrige l’affichage des montants."}})"))
        << "inconnue" << "5.1.0" << "ambre";
    QTest::newRow("imposee avec motif")
        << std::optional(objetDe(R"({"version": "6.0.0", "reference": "r", "mise_a_jour": {"nature": "securite",
                                    "peut_fermer_session": true, "motif": "Ferme une faille."}})"))
        << "r" << "6.0.0" << "rouge";
    // Without a reason there is nothing to explain, so no box appears even though an update is
    // announced.
    QTest::newRow("proposee sans motif ni version")
        << std::optional(objetDe(R"({"mise_a_jour": {"nature": "correctif"}})")) << "inconnue" << QString() << "";
}

void TestOnglets::profilVersions()
{
    QFETCH(std::optional<QJsonObject>, version);
    QFETCH(QString, reference);
    QFETCH(QString, numeroDuSite);
    QFETCH(QString, boite);

    OuvertureDeTest contexte;
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletProfil(contexte.ouverture));
    QVERIFY(onglet);
    // Drawn before the start-up has run, so at this point the tab cannot know any version. What is
    // read further down has come from its own refresh, since definir is not called again.
    onglet->definir(profilEn(QStringLiteral("EUR")), Pouvoirs{});
    // The state changes after the tab is drawn: the tab follows it by itself.
    contexte.demarrer(version);

    QList<QPair<QString, QString>> attendues{{"Application installée", "5.0.8"},
                                             {"Référence servie par le site", reference}};
    if (!numeroDuSite.isNull())
        attendues.append({"Numéro du site", numeroDuSite});
    QCOMPARE(lignesSimples(onglet), attendues);

    const auto *boiteDecision = onglet->findChild<QWidget *>(QStringLiteral("boiteDecision"));
    QCOMPARE(boiteDecision != nullptr, !boite.isEmpty());
    if (!boiteDecision)
        return;
    // Reached only when a box exists, which takes a decision with a reason; the two optionals are
    // dereferenced on the strength of that.
    const DecisionMiseAJour &decision = *contexte.ouverture.etat().miseAJour;
    QCOMPARE(texte(boiteDecision, QStringLiteral("titreDecision")), decision.titre);
    QCOMPARE(texte(boiteDecision, QStringLiteral("motifDecision")), *decision.motif);
    const QRgb ton = boite == QLatin1String("rouge") ? Palette::rouge : Palette::ambre;
    const QImage pixels = image(boiteDecision);
    // Two samples far apart, at mid-height on the left and near the bottom right, show that the
    // light tint fills the whole box and not just a strip along one edge.
    VERIFIER_COULEUR(pixels.pixel(4, pixels.height() / 2), sur(ton, 0.12), 2);
    VERIFIER_COULEUR(pixels.pixel(pixels.width() - 5, pixels.height() - 14), sur(ton, 0.12), 2);
}

void TestOnglets::profilSortir()
{
    OuvertureDeTest contexte;
    Fenetre fenetre;
    auto *onglet = fenetre.montrer(new OngletProfil(contexte.ouverture));
    QVERIFY(onglet);
    // definir is not called in this test: the logout button has to be usable before any data has
    // arrived.
    QSignalSpy sorties(onglet, &OngletProfil::sortir);
    auto *bouton = onglet->findChild<QPushButton *>(QStringLiteral("boutonSortir"));
    QCOMPARE(bouton->text(), QStringLiteral("Se déconnecter"));
    QVERIFY(bouton->isEnabled());
    QVERIFY(bouton->height() >= 48);
    // Outlined: its label in light gold, no gold fill behind it.
    const QImage pixels = image(bouton);
    QVERIFY(compter(pixels, Palette::orClair, 6) > 20);
    // The sample is taken near the top, above the label, where a filled button would show its
    // gold. The page's navy has to come through instead.
    VERIFIER_COULEUR(pixels.pixel(pixels.width() / 2, 6), Palette::marineProfond, 3);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(sorties.size(), 1);
}

// ---- Every tab at a narrow and a wide window ----

void TestOnglets::dispositions_data()
{
    QTest::addColumn<QString>("onglet");
    QTest::addColumn<QSize>("taille");
    // Each tab gets a narrow and a wide window. The two session cases added below, a failed load
    // and a pull in progress, are told apart by the suffix of their name, which dispositions
    // reads.
    for (const char *onglet : {"session", "marche", "profil"}) {
        QTest::addRow("%s 480x820", onglet) << QString::fromLatin1(onglet) << QSize(480, 820);
        QTest::addRow("%s 1024x768", onglet) << QString::fromLatin1(onglet) << QSize(1024, 768);
    }
    QTest::newRow("session en echec") << "session-echec" << QSize(480, 820);
    QTest::newRow("session qui se recharge") << "session-tiree" << QSize(480, 820);
}

// Every text lies inside the window and got the height its wrapped lines need. With
// VELMARIN_CAPTURES naming a directory, the window is also saved there as a PNG to look at.
void TestOnglets::dispositions()
{
    QFETCH(QString, onglet);
    QFETCH(QSize, taille);

    OuvertureDeTest contexte;
    // The start-up comes before the tabs are built, so the profile tab has its decision box from
    // the beginning and the box's text is measured with the rest.
    contexte.demarrer(objetDe(R"({"version": "5.1.0", "reference": "ref-2024-06", "mise_a_jour": {
        "nature": "correctif", "motif": "Corrige l’affichage des montants en francs CFA."}})"));
    Fenetre fenetre;
    QWidget *ecran = nullptr;
    if (onglet.startsWith(QLatin1String("session"))) {
        auto *session = new OngletSession;
        if (onglet.endsWith(QLatin1String("echec")))
            session->definir(std::nullopt, std::nullopt, false);
        else
            session->definir(reponseComplete(), profilEn(onglet == QLatin1String("session") ? "EUR" : "XAF"), false);
        ecran = session;
    } else if (onglet == QLatin1String("marche")) {
        auto *marche = new OngletMarche;
        marche->definir(instrumentsDe(R"([
            {"symbole": "VLM", "nom": "Velmarin Énergie", "secteur": "Énergie", "prix": 1234.5, "variation": 1.5},
            {"symbole": "ABC", "nom": "Abricots & Cie, coopérative fruitière du Sud-Ouest", "prix": 18.2,
             "variation": -2.5},
            {"symbole": "OBL", "nom": "Obligation verte 2030", "secteur": "Obligations", "prix": 100, "variation": 0},
            {"symbole": "TRC", "prix": 0.5}])"),
                        false);
        ecran = marche;
    } else {
        auto *profil = new OngletProfil(contexte.ouverture);
        profil->definir(profilEn(QStringLiteral("EUR")),
                        Pouvoirs::depuisJson(QJsonObject{{"administrateur", true}, {"role", "parent"},
                                                         {"offre", "Famille"}, {"mineur", false}}));
        ecran = profil;
    }
    QVERIFY(fenetre.montrer(ecran, taille));
    // Lets pending layout work finish, so that the sizes measured below are the final ones.
    QApplication::processEvents();
    if (onglet.endsWith(QLatin1String("tiree"))) {
        auto *page = ecran->findChild<QScrollArea *>(QStringLiteral("tableauSession"));
        // Nobody answers the request in this test, so the ring must be checked, and the labels
        // measured, straight after the gesture, before it disappears.
        tirer(page->viewport(), 200);
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("anneauActualisation"))->isVisible());
    }

    // This local rectangle hides the helper function visible() until the end of the function.
    const QRect visible = ecran->rect();
    for (const Libelle *libelle : ecran->findChildren<Libelle *>()) {
        // Labels on pages that are not displayed may never have been laid out, so their sizes mean
        // nothing.
        if (!libelle->isVisible())
            continue;
        // A label may sit several layouts deep; mapping its corner to the tab gives positions that
        // compare with the tab's own rectangle. Only the sides are checked, since a tab may scroll
        // vertically.
        const QRect place(libelle->mapTo(ecran, QPoint(0, 0)), libelle->size());
        QVERIFY2(place.left() >= 0 && place.right() <= visible.right(), qPrintable(libelle->texte()));
        QVERIFY2(place.width() <= largeurMaximaleOnglet, qPrintable(libelle->texte()));
        // A wrapped label that is given less height than its text needs at this width would lose
        // its last lines. The label's text is the failure message, which says at once which one it
        // is.
        QVERIFY2(libelle->height() >= libelle->heightForWidth(libelle->width()), qPrintable(libelle->texte()));
    }
    // Files are named after the row, such as session-480x820.png. save does not create
    // directories, so the directory must already exist or the test fails here.
    if (const QString dossier = qEnvironmentVariable("VELMARIN_CAPTURES"); !dossier.isEmpty())
        QVERIFY(ecran->window()->grab().save(
            QDir(dossier).filePath(QStringLiteral("%1-%2x%3.png").arg(onglet).arg(taille.width()).arg(taille.height()))));
}

// ---- Bottom bar and pages ----

// A destination of the bottom bar reached with the keyboard wears one outline, the window's ring:
// on each side, one run of pixels changes with the focus.
void TestOnglets::barreUnSeulContour()
{
    Fenetre fenetre;
    auto *cadre = new QWidget;
    auto *marges = new QVBoxLayout(cadre);
    // The space around the bar leaves room for a ring drawn at the edge of a destination and for
    // the area grabbed around it.
    marges->setContentsMargins(24, 24, 24, 24);
    auto *barre = new BarreDeNavigation({{"Ma session", "account_balance_wallet", "account_balance_wallet", true},
                                         {"Marché", "show_chart", "show_chart", false},
                                         {"Ma carte", "credit_card", "credit_card", false}});
    marges->addWidget(barre);
    QVERIFY(fenetre.montrer(cadre, QSize(480, 200)));
    QWidget *marche = barre->findChild<QWidget *>(QStringLiteral("destination1"));
    QVERIFY(!marche->hasFocus());
    // Taken while the destination has no focus. The comparison that follows counts what the focus
    // changes, so outlines present in both images do not count.
    const QImage avant = autourDe(marche);
    // Tab stops on the selected destination; the arrows go from one to the next.
    QVERIFY(tabulerJusqua(barre->findChild<QWidget *>(QStringLiteral("destination0"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTRY_VERIFY(marche->hasFocus());
    QImage apres;
    // As the repaint may lag behind the focus, the grab is repeated until it differs, and the last
    // image is kept.
    QTRY_VERIFY((apres = autourDe(marche)) != avant);
    // One run of changed pixels per side means one outline. A frame drawn by the destination
    // itself inside the window's ring would give 2.
    QCOMPARE(traitsSurLesCotes(avant, apres), (QList<int>{1, 1, 1, 1}));
    QVERIFY(anneauAutour(marche));
}

void TestOnglets::pagesEtTabulation_data()
{
    // This column holds the object name of the page, not of the tab: the test uses it both to
    // choose which tab to build and to find its scroll area.
    QTest::addColumn<QString>("onglet");
    QTest::addColumn<bool>("pageEnArret");
    QTest::addColumn<QString>("nomDeLaPage");
    QTest::newRow("session: figures only, the page scrolls under the keyboard")
        << "tableauSession" << true << "Ma session, page à faire défiler";
    // Holding controls, the page is said by its tab's name alone as the focus enters it.
    QTest::newRow("profile: Tab goes to its button") << "pageProfil" << false << "Profil";
}

// Tab stops on controls, not on containers: a page is a stop only when nothing in it is, and
// then says what it is, a pane that scrolls, with the keys that scroll it.
void TestOnglets::pagesEtTabulation()
{
    QFETCH(QString, onglet);
    QFETCH(bool, pageEnArret);
    QFETCH(QString, nomDeLaPage);

    OuvertureDeTest contexte;
    Fenetre fenetre;
    QWidget *ecran = nullptr;
    if (onglet == QLatin1String("tableauSession")) {
        auto *session = new OngletSession;
        session->definir(reponseComplete(), profilEn(QStringLiteral("EUR")), false);
        ecran = session;
    } else {
        auto *profil = new OngletProfil(contexte.ouverture);
        profil->definir(profilEn(QStringLiteral("EUR")), Pouvoirs::depuisJson(QJsonObject{}));
        ecran = profil;
    }
    // A button outside the tab gives the keyboard a known starting point and, with the stop inside
    // the tab, makes the two stops required below.
    auto *autre = new QPushButton(QStringLiteral("Ailleurs"));
    auto *hote = new QWidget;
    auto *pile = new QVBoxLayout(hote);
    pile->addWidget(autre);
    pile->addWidget(ecran, 1);
    QVERIFY(fenetre.montrer(hote, QSize(480, 500)));
    autre->setFocus();
    QTRY_VERIFY(autre->hasFocus());

    auto *page = ecran->findChild<QScrollArea *>(onglet);
    QVERIFY(page);
    const QList<QWidget *> arrets = tourDeTabulation();
    QVERIFY(arrets.size() >= 2);
    // Both directions matter: the page with nothing but figures must be a stop, or the keyboard
    // could not scroll it, and the page with a button must not be, or Tab would halt once for
    // nothing.
    QCOMPARE(arrets.contains(page), pageEnArret);
    for (QWidget *arret : arrets) {
        // The viewport is the child of its scroll area, so this rejects a viewport that takes the
        // focus in place of the page.
        QVERIFY2(!qobject_cast<QAbstractScrollArea *>(arret->parentWidget()), qPrintable(arret->objectName()));
        // What a screen reader would announce at each stop: it needs a name, and a role more
        // precise than Client, the general one for a plain widget.
        QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(arret);
        QVERIFY(noeud);
        QVERIFY2(!noeud->text(QAccessible::Name).isEmpty(), qPrintable(arret->objectName()));
        QVERIFY2(noeud->role() != QAccessible::Client, qPrintable(arret->objectName()));
    }
    // A pane that scrolls when it is a stop; the tab's page when it holds controls.
    QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(page);
    QCOMPARE(noeud->role(), pageEnArret ? QAccessible::Pane : QAccessible::PropertyPage);
    QCOMPARE(noeud->text(QAccessible::Name), nomDeLaPage);
    // The description is what names the scrolling keys, so it is there exactly when the page is a
    // stop.
    QCOMPARE(noeud->text(QAccessible::Description).isEmpty(), !pageEnArret);
    if (pageEnArret) {
        // The keys it names do scroll it.
        QVERIFY(tabulerJusqua(page));
        QVERIFY(page->verticalScrollBar()->maximum() > 0);
        // Page Down is sent to the page itself, which holds the focus. The check on the maximum
        // comes first, because with nothing to scroll the key could have no effect.
        QTest::keyClick(page, Qt::Key_PageDown);
        QVERIFY(page->verticalScrollBar()->value() > 0);
    }
}

QTEST_MAIN(TestOnglets)
void TestOnglets::pageQuiDefileGardeSaLargeur_data()
{
    QTest::addColumn<int>("hauteurContenu");
    QTest::addColumn<bool>("defile");
    QTest::newRow("courte: pas de barre") << 200 << false;
    QTest::newRow("haute: la barre paraît") << 2000 << true;
}

// A page that scrolls and one that does not hold their column at the same place, to the pixel: the
// bar floats over the right margin instead of narrowing the view; there is never a bar across.
void TestOnglets::pageQuiDefileGardeSaLargeur()
{
    QFETCH(int, hauteurContenu);
    QFETCH(bool, defile);
    // A colour of the test's own, used to find the block's edges in the grabbed image.
    constexpr QRgb teinte = 0xFF2E8B57;
    Fenetre fenetre;
    QScrollArea *page = nouvellePageDefilante(nullptr);
    QVBoxLayout *pile = nullptr;
    // The column is returned and its layout comes back through the pointer; the block goes into
    // that layout before the column is placed in the page.
    QWidget *colonne = nouvelleColonne(&pile);
    auto *bloc = new QWidget;
    bloc->setFixedHeight(hauteurContenu);
    QPalette palette = bloc->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(teinte));
    bloc->setPalette(palette);
    // Needed for the colour to appear: a plain child widget does not paint its palette's Window
    // colour unless it fills its background.
    bloc->setAutoFillBackground(true);
    pile->addWidget(bloc);
    remplacerColonne(page, colonne);
    QVERIFY(fenetre.montrer(page, QSize(480, 600)));

    auto *barre = page->findChild<QScrollBar *>(QStringLiteral("barreFlottante"));
    QVERIFY(barre);
    QTRY_COMPARE(barre->isVisible(), defile);
    QVERIFY(!page->horizontalScrollBar()->isVisible());
    // The view keeps the full 480 pixels in both cases. A bar that took its own space would make
    // it narrower, and the column would shift as soon as the content overflowed.
    QCOMPARE(page->viewport()->width(), 480);
    // The block's painted edges, along a line through the page: the tab's 16-pixel margins.
    const QImage pixels = fenetre.hote->grab().toImage();
    const int y = std::min(bloc->mapTo(fenetre.hote.get(), QPoint(0, 40)).y(), 300);
    int gauche = -1, droite = -1;
    for (int x = 0; x < pixels.width(); ++x) {
        // The first match sets the left edge, and each match moves the right one, which ends on
        // the last. If the block were not painted, both would stay at -1 and fail the comparisons.
        if (proche(pixels.pixel(x, y), teinte, 2)) {
            gauche = gauche < 0 ? x : gauche;
            droite = x;
        }
    }
    QCOMPARE(gauche, 16);
    // The last painted pixel is counted inclusively: 480 - 16 - 1 = 463, which leaves 16 pixels
    // free on the right, as on the left.
    QCOMPARE(droite, 480 - 16 - 1);
    if (defile) {
        // The bar lies over the margin, and the wheel and the bar still scroll the page.
        QCOMPARE(barre->geometry().left(), 480 - barre->width());
        QVERIFY(barre->width() <= 16);
        // A negative step turns the wheel down, the opposite of the pull gesture, so the page
        // leaves its top.
        QWheelEvent roue(QPointF(200, 200), page->viewport()->mapToGlobal(QPointF(200, 200)), {}, QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page->viewport(), &roue);
        QTRY_VERIFY(page->verticalScrollBar()->value() > 0);
        // The floating bar and the page's own scroll bar are two widgets that must stay in step
        // both ways: here the bar follows the wheel, then the page follows the bar to the very
        // end.
        QCOMPARE(barre->value(), page->verticalScrollBar()->value());
        barre->setValue(barre->maximum());
        QCOMPARE(page->verticalScrollBar()->value(), page->verticalScrollBar()->maximum());
    }
}

#include "test_onglets.moc"
