// The writing of amounts and quantities.
#include "espace_connecte/montants.h"
#include "commun/theme.h"

#include <QFontMetricsF>
#include <QTest>

#include <limits>
#include <optional>

// QTest columns carry their values through Qt's meta-type system, so the optional currency has to
// be declared to it. The macro specialises a template and must stay outside any namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Writes U+202F as "_" and U+2212 as "~" so a failure shows which space or minus was used.
QString visible(QString texte)
{
    // The text is taken by value, so the replacements change a copy. Other characters pass through
    // untouched: an expected text holding a real U+202F could never match.
    return texte.replace(QChar(0x202F), QLatin1Char('_')).replace(QChar(0x2212), QLatin1Char('~'));
}

constexpr double infini = std::numeric_limits<double>::infinity();

} // namespace

// Qt Test pairs slots by name: each _data slot fills a table, and the slot without the suffix runs
// once per row. Renaming one without the other breaks the pair.
class TestMontants : public QObject
{
    Q_OBJECT

private slots:
    void ecritures_data();
    void ecritures();
    void chiffresDeLargeurEgale_data();
    void chiffresDeLargeurEgale();
};

// One table for both writings: a row without a currency is a quantity. In the expected texts
// "_" is U+202F and "~" the minus sign U+2212.
void TestMontants::ecritures_data()
{
    QTest::addColumn<std::optional<QString>>("devise");
    QTest::addColumn<double>("valeur");
    QTest::addColumn<QString>("attendu");
    const std::optional<QString> pasDeDevise;

    const std::optional<QString> eur = QStringLiteral("EUR");
    const std::optional<QString> xaf = QStringLiteral("XAF");
    QTest::newRow("groupes et centimes") << eur << 1234567.891 << QStringLiteral("1_234_567,89 €");
    QTest::newRow("mille") << eur << 1000.0 << QStringLiteral("1_000,00 €");
    QTest::newRow("sous mille") << eur << 999.5 << QStringLiteral("999,50 €");
    QTest::newRow("zero") << eur << 0.0 << QStringLiteral("0,00 €");
    QTest::newRow("zero negatif sans signe") << eur << -0.0 << QStringLiteral("0,00 €");
    // 299.9 cents round to 300, and the carry must reach the units.
    QTest::newRow("centimes reportes") << eur << 2.999 << QStringLiteral("3,00 €");
    // Rounding has to come before grouping: the carry adds a digit and a second separator.
    QTest::newRow("report sur un groupe") << eur << 999999.996 << QStringLiteral("1_000_000,00 €");
    QTest::newRow("negatif") << eur << -12.3 << QStringLiteral("~12,30 €");
    // The sign comes from the value before rounding, so zero cents still show a minus here, unlike
    // -0.0 above.
    QTest::newRow("signe avant arrondi") << eur << -0.004 << QStringLiteral("~0,00 €");
    QTest::newRow("centime sous dix") << eur << 7.05 << QStringLiteral("7,05 €");
    // 0.125 is exact in binary, hence a true tie: 12.5 cents go to 13, where rounding half to even
    // would give 12.
    QTest::newRow("demi centime loin de zero") << eur << 0.125 << QStringLiteral("0,13 €");
    QTest::newRow("autre devise en euros") << std::optional(QStringLiteral("USD")) << 5.0 << QStringLiteral("5,00 €");
    // An empty currency is still a present one, so this row goes through montant(), not
    // quantite().
    QTest::newRow("devise vide en euros") << std::optional(QString()) << 5.0 << QStringLiteral("5,00 €");
    QTest::newRow("fcfa blancs et minuscules") << std::optional(QStringLiteral(" xaf ")) << 1500.5 << QStringLiteral("1_501 FCFA");
    QTest::newRow("fcfa zero") << xaf << 0.0 << QStringLiteral("0 FCFA");
    QTest::newRow("fcfa negatif") << xaf << -2500.0 << QStringLiteral("~2_500 FCFA");
    QTest::newRow("fcfa demi vers le bas") << xaf << 0.49 << QStringLiteral("0 FCFA");
    QTest::newRow("fcfa signe avant arrondi") << xaf << -0.4 << QStringLiteral("~0 FCFA");
    // The limit bears on whole units: 1e18 fits a signed 64-bit integer (about 9.22e18), though
    // its 1e20 cents would not.
    QTest::newRow("grand mais entier 64 bits") << eur << 1e18 << QStringLiteral("1_000_000_000_000_000_000,00 €");
    QTest::newRow("au-dela de 64 bits") << eur << 1e19 << QStringLiteral("—");
    QTest::newRow("fcfa au-dela de 64 bits") << xaf << -1e19 << QStringLiteral("—");
    QTest::newRow("pas un nombre") << eur << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("—");
    QTest::newRow("infini") << eur << infini << QStringLiteral("—");
    QTest::newRow("moins l'infini") << xaf << -infini << QStringLiteral("—");

    QTest::newRow("quantite entiere") << pasDeDevise << 3.0 << QStringLiteral("3");
    QTest::newRow("quantite demie") << pasDeDevise << 2.5 << QStringLiteral("2.50");
    QTest::newRow("quantite un tiers") << pasDeDevise << 0.333 << QStringLiteral("0.33");
    // Quantities keep the ASCII hyphen; a U+2212 would come out as "~" and fail the row.
    QTest::newRow("quantite negative") << pasDeDevise << -2.0 << QStringLiteral("-2");
    QTest::newRow("quantite negative decimale") << pasDeDevise << -1.5 << QStringLiteral("-1.50");
    QTest::newRow("quantite sans groupes") << pasDeDevise << 12345.0 << QStringLiteral("12345");
    QTest::newRow("quantite zero negatif") << pasDeDevise << -0.0 << QStringLiteral("0");
    QTest::newRow("quantite pas un nombre") << pasDeDevise << std::numeric_limits<double>::quiet_NaN()
                                            << QStringLiteral("—");
}

void TestMontants::ecritures()
{
    QFETCH(std::optional<QString>, devise);
    QFETCH(double, valeur);
    QFETCH(QString, attendu);
    // The test is whether the optional holds a value, not whether its string is empty.
    const QString ecrit = devise ? montant(*devise, valeur) : quantite(valeur);
    QCOMPARE(visible(ecrit), attendu);
}

// The figures' font draws every digit at one width, so changing amounts do not shift sideways.
void TestMontants::chiffresDeLargeurEgale_data()
{
    QTest::addColumn<qreal>("taille");
    QTest::addColumn<int>("poids");
    QTest::newRow("grand chiffre") << 34.0 << 800;
    QTest::newRow("carte") << 17.0 << 700;
    QTest::newRow("prix") << 15.5 << 700;
    QTest::newRow("taux") << 12.0 << 400;
}

void TestMontants::chiffresDeLargeurEgale()
{
    QFETCH(qreal, taille);
    QFETCH(int, poids);
    // Fonts are loaded before policeChiffres() is called, so the measures can use them.
    chargerPolices();
    const QFontMetricsF mesures(policeChiffres(taille, poids));
    const qreal reference = mesures.horizontalAdvance(QStringLiteral("0"));
    for (char c = '1'; c <= '9'; ++c)
        QCOMPARE(mesures.horizontalAdvance(QString(QLatin1Char(c))), reference);
    // Digits measured singly cannot reveal kerning between neighbours; whole runs can.
    QCOMPARE(mesures.horizontalAdvance(QStringLiteral("111")), mesures.horizontalAdvance(QStringLiteral("888")));
}

// The macro creates the application object that font metrics need before any slot runs.
QTEST_MAIN(TestMontants)
#include "test_montants.moc"
