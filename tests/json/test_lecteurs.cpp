/*
 * Pins down how the readers of namespace json turn loosely typed JSON values, and texts received
 * from a server, into numbers, booleans, texts, objects and lists. A table slot declares typed
 * columns and fills named rows; its namesake then runs once per row, fetches the columns by name
 * and compares the reader's result with the expected one. Input that cannot be read is expected to
 * give a neutral result, such as zero, false, an empty optional or an empty container, and not an
 * error. Inputs are mostly written as JSON text, or built directly as a QJsonValue where a row
 * needs a double JSON cannot spell.
 */
#include "json/lecteurs.h"

#include "json_tests.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using Optionnel = std::optional<QString>;
using EntierOptionnel = std::optional<std::int64_t>;

namespace {

// Expected both for this exact number and for larger ones that saturate, so a row's name and input
// tell which of the two it checks.
constexpr qint64 plusGrand = std::numeric_limits<qint64>::max();
// Its magnitude is one more than that of plusGrand: 9223372036854775808 fits with a minus sign and
// overflows without one, and the text rows test both.
constexpr qint64 plusPetit = std::numeric_limits<qint64>::min();
constexpr double infini = std::numeric_limits<double>::infinity();

// A value nested deeper than any answer should be, as the JSON parser still accepts it.
QByteArray tableauImbrique(int profondeur)
{
    // A depth of 2 gives [[1]]. The text holds no blanks, so it equals its own compact JSON form
    // and can serve as both input and expected output.
    return QByteArray(profondeur, '[') + "1" + QByteArray(profondeur, ']');
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data is not a test: it is called before the slot whose name it extends, so both
// must be renamed together.
class TestLecteurs : public QObject
{
    Q_OBJECT

private slots:
    void lectureDecimal_data();
    void lectureDecimal();
    void lectureBooleen_data();
    void lectureBooleen();
    void lectureTexteBrut_data();
    void lectureTexteBrut();
    void lectureTexte_data();
    void lectureTexte();
    void texteAffichable_data();
    void texteAffichable();
    void lectureEntier_data();
    void lectureEntier();
    void lectureEntierSature_data();
    void lectureEntierSature();
    void lectureCarte_data();
    void lectureCarte();
    void lectureListeDeCartes_data();
    void lectureListeDeCartes();
};

void TestLecteurs::lectureDecimal_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    // Qt Test checks each cell's type against its column at run time and does not convert. A plain
    // 0 would be an int and be rejected here, hence 0.0, and qint64(0) in the integer tables.
    QTest::addColumn<double>("attendu");

    QTest::newRow("absent") << jsonDe("") << 0.0;
    QTest::newRow("null") << jsonDe("null") << 0.0;
    QTest::newRow("entier") << jsonDe("12") << 12.0;
    QTest::newRow("reel") << jsonDe("-1.5e3") << -1500.0;
    QTest::newRow("texte exposant") << jsonDe(R"("-1.5e3")") << -1500.0;
    QTest::newRow("texte point initial") << jsonDe(R"(".5")") << 0.5;
    QTest::newRow("texte point final") << jsonDe(R"("5.")") << 5.0;
    QTest::newRow("texte avec blancs") << jsonDe(R"(" 2.5 ")") << 2.5;
    QTest::newRow("texte signe plus") << jsonDe(R"("+2.5")") << 2.5;
    // A comma makes the whole text unreadable: "1,5" gives neither 1.5 nor 1, and "1,500" below
    // gives neither 1500 nor 1.5.
    QTest::newRow("virgule decimale") << jsonDe(R"("1,5")") << 0.0;
    QTest::newRow("groupement") << jsonDe(R"("1,500")") << 0.0;
    // One sign at most: a reader that strips the plus and converts the rest would wrongly return
    // -5.
    QTest::newRow("deux signes") << jsonDe(R"("+-5")") << 0.0;
    QTest::newRow("exposant vide") << jsonDe(R"("1e")") << 0.0;
    QTest::newRow("point seul") << jsonDe(R"(".")") << 0.0;
    QTest::newRow("hexadecimal") << jsonDe(R"("0x10")") << 0.0;
    // These escapes are the Arabic-Indic digits one and two. A digit test that accepts any Unicode
    // digit would read 12.
    QTest::newRow("chiffres arabes") << jsonDe(R"("\u0661\u0662")") << 0.0;
    QTest::newRow("booleen") << jsonDe("true") << 0.0;
    QTest::newRow("NaN") << jsonDe(R"("NaN")") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("Infinity") << jsonDe(R"("Infinity")") << infini;
    // The special names are matched after trimming, with an optional minus, but case and full
    // spelling count: "inf" and "nan" below give 0.
    QTest::newRow("-Infinity") << jsonDe(R"(" -Infinity ")") << -infini;
    QTest::newRow("inf en minuscules") << jsonDe(R"("inf")") << 0.0;
    QTest::newRow("nan en minuscules") << jsonDe(R"("nan")") << 0.0;
    // Too large is not the same as unreadable: 1e400 lies past the largest double, about 1.8e308,
    // and gives an infinity of the same sign, not 0.
    QTest::newRow("texte trop grand") << jsonDe(R"("1e400")") << infini;
    QTest::newRow("texte trop grand negatif") << jsonDe(R"("-123456e999")") << -infini;
    // This is 1e-404, below the smallest positive double, so it rounds to zero.
    QTest::newRow("texte trop petit") << jsonDe(R"("0.0001e-400")") << 0.0;
    // The exponent itself overflows a 64-bit integer, so it cannot simply be parsed as one to
    // decide the outcome.
    QTest::newRow("exposant demesure") << jsonDe(R"("1e99999999999999999999999")") << infini;
    // Built directly because JSON has no literal for NaN.
    QTest::newRow("reel non fini") << QJsonValue(std::numeric_limits<double>::quiet_NaN())
                                   << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("tableau") << jsonDe("[1]") << 0.0;
    QTest::newRow("objet") << jsonDe(R"({"a": 1})") << 0.0;
}

void TestLecteurs::lectureDecimal()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(double, attendu);
    // For doubles QCOMPARE is approximate, but it takes NaN as equal to NaN and matches infinities
    // by sign. An expected 0.0 still needs an exact zero, since the tolerance is relative.
    QCOMPARE(json::decimal(valeur), attendu);
}

void TestLecteurs::lectureBooleen_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<bool>("attendu");

    QTest::newRow("vrai") << jsonDe("true") << true;
    QTest::newRow("un") << jsonDe("1") << true;
    // Qt keeps a parsed 1 as an integer, whereas this value is a double; both storages must read
    // as true.
    QTest::newRow("un reel") << QJsonValue(1.0) << true;
    QTest::newRow("texte 1") << jsonDe(R"("1")") << true;
    QTest::newRow("texte true") << jsonDe(R"("true")") << true;
    QTest::newRow("absent") << jsonDe("") << false;
    QTest::newRow("null") << jsonDe("null") << false;
    QTest::newRow("faux") << jsonDe("false") << false;
    QTest::newRow("zero") << jsonDe("0") << false;
    QTest::newRow("deux") << jsonDe("2") << false;
    // The comparison with 1 must be exact: truncating to an integer first would turn this into
    // true.
    QTest::newRow("presque un") << jsonDe("1.0000001") << false;
    QTest::newRow("TRUE") << jsonDe(R"("TRUE")") << false;
    QTest::newRow("oui") << jsonDe(R"("oui")") << false;
    QTest::newRow("yes") << jsonDe(R"("yes")") << false;
    // Texts are compared as they stand, without the trimming that decimal and texte do.
    QTest::newRow("true entoure de blancs") << jsonDe(R"(" true ")") << false;
    // The number 1.0 is true but this text is not, because texts are matched by spelling and not
    // by numeric value.
    QTest::newRow("texte 1.0") << jsonDe(R"("1.0")") << false;
    QTest::newRow("tableau de vrai") << jsonDe("[true]") << false;
}

void TestLecteurs::lectureBooleen()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(bool, attendu);
    QCOMPARE(json::booleen(valeur), attendu);
}

void TestLecteurs::lectureTexteBrut_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<Optionnel>("attendu");

    QTest::newRow("absent") << jsonDe("") << Optionnel();
    QTest::newRow("null") << jsonDe("null") << Optionnel();
    // An empty text is a present value here, so the optional holds an empty string; the same input
    // gives no value in the table for texte.
    QTest::newRow("vide gardé") << jsonDe(R"("")") << Optionnel(u""_s);
    // Inside the raw literal, \t is a JSON escape that the parser decodes; on the expected side it
    // is a C++ escape. Both end up as one tab.
    QTest::newRow("blancs gardés") << jsonDe(R"(" a b\t")") << Optionnel(u" a b\t"_s);
    QTest::newRow("entier") << jsonDe("12") << Optionnel(u"12"_s);
    // This is 2^53 + 1, which no double can hold: a detour through double would end in 992.
    QTest::newRow("entier exact au-dela de 2^53") << jsonDe("9007199254740993") << Optionnel(u"9007199254740993"_s);
    QTest::newRow("reel") << jsonDe("1.5") << Optionnel(u"1.5"_s);
    QTest::newRow("grand reel") << jsonDe("1e21") << Optionnel(u"1e+21"_s);
    QTest::newRow("faux") << jsonDe("false") << Optionnel(u"false"_s);
    // Output is compact JSON: the blanks between elements go, those inside the string " x " stay.
    QTest::newRow("objet") << jsonDe(R"({"b": [1, " x "]})") << Optionnel(uR"({"b":[1," x "]})"_s);
}

// The text form itself: texte is this form trimmed, with blank taken for absent.
void TestLecteurs::lectureTexteBrut()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(Optionnel, attendu);
    QCOMPARE(json::texteBrut(valeur), attendu);
}

void TestLecteurs::lectureTexte_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<Optionnel>("attendu");

    QTest::newRow("absent") << jsonDe("") << Optionnel();
    QTest::newRow("null") << jsonDe("null") << Optionnel();
    QTest::newRow("vide") << jsonDe(R"("")") << Optionnel();
    QTest::newRow("blanc") << jsonDe(R"("  \t\n")") << Optionnel();
    // U+00A0 and U+202F are no-break spaces, so trimming must know Unicode blanks and not just the
    // ASCII ones.
    QTest::newRow("espaces insecables") << jsonDe(R"("\u00a0Zoé\u202f")") << Optionnel(u"Zoé"_s);
    QTest::newRow("texte rogne") << jsonDe(R"(" Léa ")") << Optionnel(u"Léa"_s);
    QTest::newRow("entier") << jsonDe("12") << Optionnel(u"12"_s);
    QTest::newRow("entier ecrit en reel") << jsonDe("12.0") << Optionnel(u"12"_s);
    QTest::newRow("negatif") << jsonDe("-3") << Optionnel(u"-3"_s);
    QTest::newRow("reel") << jsonDe("12.5") << Optionnel(u"12.5"_s);
    QTest::newRow("reel court") << jsonDe("0.1") << Optionnel(u"0.1"_s);
    // 1e20 exceeds the 64-bit range, about 9.22e18, so it remains a double and is written in
    // exponent form, with the plus sign.
    QTest::newRow("grand reel") << jsonDe("1e20") << Optionnel(u"1e+20"_s);
    QTest::newRow("plus grand entier") << jsonDe("9223372036854775807") << Optionnel(u"9223372036854775807"_s);
    // This is 2^62 + 1; the nearest double is 2^62, which would end in 904.
    QTest::newRow("entier au-dela de 2^53") << jsonDe("4611686018427387905") << Optionnel(u"4611686018427387905"_s);
    QTest::newRow("vrai") << jsonDe("true") << Optionnel(u"true"_s);
    QTest::newRow("faux") << jsonDe("false") << Optionnel(u"false"_s);
    // Non-finite numbers take the same spellings that decimal accepts as text, so they can be read
    // back.
    QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << Optionnel(u"NaN"_s);
    QTest::newRow("-infini") << QJsonValue(-infini) << Optionnel(u"-Infinity"_s);
    QTest::newRow("tableau") << jsonDe(R"([1, "a", null])") << Optionnel(uR"([1,"a",null])"_s);
    QTest::newRow("objet") << jsonDe(R"({"a": {"b": 2.5}})") << Optionnel(uR"({"a":{"b":2.5}})"_s);
    QTest::newRow("imbrication profonde") << jsonDe(tableauImbrique(1000))
                                          << Optionnel(QString::fromLatin1(tableauImbrique(1000)));
}

void TestLecteurs::lectureTexte()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(Optionnel, attendu);
    QCOMPARE(json::texte(valeur), attendu);
}

void TestLecteurs::texteAffichable_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");

    // A cut text keeps at most 399 units, the ellipsis being the 400th. These 398 letters leave
    // one unit free, so a following group of two or more units falls across the cut.
    const QString a398(398, u'a');
    const QString points = u"…"_s;
    QTest::newRow("court") << u"Code incorrect."_s << u"Code incorrect."_s;
    QTest::newRow("vide") << QString() << QString();
    QTest::newRow("juste la place") << QString(400, u'a') << QString(400, u'a');
    // One unit too many costs two letters: 401 becomes 399 plus the mark, exactly 400.
    QTest::newRow("un de trop") << QString(401, u'a') << QString(399, u'a') + points;
    QTest::newRow("cinq mega-octets") << QString(5'000'000, u'a') << QString(399, u'a') + points;
    // The 399 units kept would end in the blank, which is dropped so that the mark follows a
    // letter; the result is 399 units long.
    QTest::newRow("blanc avant la coupe") << a398 + u' ' + QString(10, u'b') << a398 + points;
    // Each line is 6 units, so 399 units hold 66 lines (396) and the 3 letters "lig". Line breaks
    // inside the text are kept.
    QTest::newRow("lignes") << QString(u"ligne\n"_s).repeated(100) << QString(u"ligne\n"_s).repeated(66) + u"lig"_s + points;
    // A letter and its accent, an emoji's two halves and a flag's two letters stay together.
    QTest::newRow("accent a cheval") << a398 + u"é"_s + QString(10, u'z') << a398 + points;
    QTest::newRow("emoji a cheval") << a398 + u"😀"_s + QString(10, u'z') << a398 + points;
    // The flag is two code points of two units each. The first would fit exactly, 397 + 2 = 399,
    // without splitting a surrogate pair, so this row fails unless the cut respects whole
    // clusters.
    QTest::newRow("drapeau a cheval") << QString(397, u'a') + u"🇫🇷"_s + QString(10, u'z')
                                      << QString(397, u'a') + points;
    // The accented letter must stay two units, a letter and a combining accent: 396 + 2 + one z
    // makes 399. If an editor merged it into one unit, a second z would fit and the expected text
    // would no longer match.
    QTest::newRow("grappe entiere avant") << QString(396, u'a') + u"é"_s + QString(10, u'z')
                                          << QString(396, u'a') + u"éz"_s + points;
    // One cluster longer than the room is cut between code points, never inside a surrogate pair.
    QTest::newRow("grappe demesuree") << u'e' + QString(1000, QChar(0x0301))
                                      << u'e' + QString(398, QChar(0x0301)) + points;
    // The e and 397 accents take 398 units, and the next sign takes two, the 399th and 400th.
    // Cutting at 399 would halve it, so the cut steps back to 398.
    QTest::newRow("grappe demesuree paire coupee")
        << u'e' + QString(397, QChar(0x0301)) + u"𝅥"_s + QString(100, QChar(0x0301))
        << u'e' + QString(397, QChar(0x0301)) + points;
}

// What the server's texts may cost on screen: at most 400 units, cut where a reader sees a cut.
void TestLecteurs::texteAffichable()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    const QString affiche = json::affichable(texte);
    QCOMPARE(affiche, attendu);
    // Ties the lengths written out in the table to the constant: changing longueurAffichee means
    // recomputing the rows.
    QVERIFY(affiche.size() <= json::longueurAffichee);
    // The reader for JSON values trims first, then bounds.
    const QString entoure = u"  "_s + texte + u"\t"_s;
    // Order matters for the 400-letter row: wrapped in blanks it has 403 units, yet it must come
    // back whole. Bounding before trimming would cut it to 397 letters and a mark. The empty row
    // becomes nothing but blanks and must give no value.
    QCOMPARE(json::texteAffiche(QJsonValue(entoure)),
             texte.trimmed().isEmpty() ? Optionnel() : Optionnel(json::affichable(texte.trimmed())));
}

void TestLecteurs::lectureEntier_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<qint64>("attendu");

    QTest::newRow("entier") << jsonDe("42") << qint64(42);
    QTest::newRow("3.99") << jsonDe("3.99") << qint64(3);
    QTest::newRow("4.9") << jsonDe("4.9") << qint64(4);
    // Fractions are cut toward zero, so -4.9 gives -4 where rounding down would give -5.
    QTest::newRow("-4.9") << jsonDe("-4.9") << qint64(-4);
    QTest::newRow("entier exact au-dela de 2^53") << jsonDe("4611686018427387905") << qint64(4611686018427387905);
    QTest::newRow("plus grand entier") << jsonDe("9223372036854775807") << plusGrand;
    QTest::newRow("plus petit entier") << jsonDe("-9223372036854775808") << plusPetit;
    // This number would fit an unsigned 64-bit integer, so a careless conversion could wrap to a
    // negative value; numbers saturate instead.
    QTest::newRow("nombre au-dela de 64 bits") << jsonDe("12345678901234567890") << plusGrand;
    QTest::newRow("reel enorme") << jsonDe("1e300") << plusGrand;
    QTest::newRow("reel enorme negatif") << jsonDe("-1e300") << plusPetit;
    QTest::newRow("NaN") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << qint64(0);
    // Converting an out-of-range double to an integer is undefined in C++, so infinities and huge
    // values must be caught before the conversion, and NaN too.
    QTest::newRow("infini") << QJsonValue(infini) << plusGrand;
    QTest::newRow("texte") << jsonDe(R"("12")") << qint64(12);
    QTest::newRow("texte avec blancs et signe") << jsonDe(R"(" -7 ")") << qint64(-7);
    QTest::newRow("texte signe plus") << jsonDe(R"("+5")") << qint64(5);
    // Leading zeros do not switch to octal; the text is read in base ten.
    QTest::newRow("texte zeros de tete") << jsonDe(R"("007")") << qint64(7);
    // Texts follow a stricter rule than numbers: the number 4.9 is cut to 4, but a text with a
    // fraction or an exponent is refused whole.
    QTest::newRow("texte reel") << jsonDe(R"("4.5")") << qint64(0);
    QTest::newRow("texte exposant") << jsonDe(R"("1e3")") << qint64(0);
    QTest::newRow("texte hexadecimal") << jsonDe(R"("0x1F")") << qint64(0);
    QTest::newRow("texte deux signes") << jsonDe(R"("--5")") << qint64(0);
    QTest::newRow("texte espace interieur") << jsonDe(R"("1 000")") << qint64(0);
    QTest::newRow("texte chiffres arabes") << jsonDe(R"("\u0663")") << qint64(0);
    QTest::newRow("texte plus grand entier") << jsonDe(R"("9223372036854775807")") << plusGrand;
    QTest::newRow("texte plus petit entier") << jsonDe(R"("-9223372036854775808")") << plusPetit;
    // One past the maximum gives 0 as text, whereas a JSON number out of range saturates.
    QTest::newRow("texte au-dela de 64 bits") << jsonDe(R"("9223372036854775808")") << qint64(0);
    QTest::newRow("texte tres long") << jsonDe(R"("99999999999999999999999999999")") << qint64(0);
    QTest::newRow("texte six") << jsonDe(R"("six")") << qint64(0);
    QTest::newRow("booleen") << jsonDe("true") << qint64(0);
    QTest::newRow("absent") << jsonDe("") << qint64(0);
    QTest::newRow("null") << jsonDe("null") << qint64(0);
    QTest::newRow("tableau") << jsonDe("[5]") << qint64(0);
}

void TestLecteurs::lectureEntier()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(qint64, attendu);
    QCOMPARE(json::entier(valeur), attendu);
}

void TestLecteurs::lectureEntierSature_data()
{
    QTest::addColumn<QString>("texte");
    // The optional separates a real zero from a refusal: "-0" holds 0 while "abc" holds nothing, a
    // difference entier cannot show since it returns 0 for both.
    QTest::addColumn<EntierOptionnel>("attendu");
    QTest::addColumn<qint64>("selonEntier"); // what entier reads from the same text

    QTest::newRow("chiffres") << u"120"_s << EntierOptionnel(120) << qint64(120);
    QTest::newRow("blancs et signe") << u" -7 "_s << EntierOptionnel(-7) << qint64(-7);
    QTest::newRow("signe plus") << u"+5"_s << EntierOptionnel(5) << qint64(5);
    QTest::newRow("zero negatif") << u"-0"_s << EntierOptionnel(0) << qint64(0);
    QTest::newRow("plus grand entier") << u"9223372036854775807"_s << EntierOptionnel(plusGrand) << plusGrand;
    QTest::newRow("plus petit entier") << u"-9223372036854775808"_s << EntierOptionnel(plusPetit) << plusPetit;
    QTest::newRow("au-dela de 64 bits") << u"9223372036854775808"_s << EntierOptionnel(plusGrand) << qint64(0);
    QTest::newRow("en deca de 64 bits") << u"-9223372036854775809"_s << EntierOptionnel(plusPetit) << qint64(0);
    QTest::newRow("tres long") << u"999999999999999999999999"_s << EntierOptionnel(plusGrand) << qint64(0);
    // Passing the 64-bit limit must not end the reading: the trailing letter still makes the text
    // invalid, so all characters count before a saturated value is returned.
    QTest::newRow("tres long, puis lettre") << u"999999999999999999999999x"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("reel") << u"1.5"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("exposant") << u"1e3"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("lettres") << u"abc"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("vide") << QString() << EntierOptionnel() << qint64(0);
    QTest::newRow("signe seul") << u"+"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("deux signes") << u"+-5"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("espace interieur") << u"1 000"_s << EntierOptionnel() << qint64(0);
    QTest::newRow("chiffres arabes") << u"\u0663"_s << EntierOptionnel() << qint64(0);
    // Superscript two has a digit value in Unicode but is not an ASCII digit, so it invalidates
    // the text instead of yielding 22.
    QTest::newRow("chiffre exposant") << u"2\u00b2"_s << EntierOptionnel() << qint64(0);
}

// The same digits as entier's text rule; only a number beyond 64 bits parts them.
void TestLecteurs::lectureEntierSature()
{
    QFETCH(QString, texte);
    QFETCH(EntierOptionnel, attendu);
    QFETCH(qint64, selonEntier);
    QCOMPARE(json::entierSature(texte), attendu);
    // The same text, wrapped as a JSON string, goes through entier, so a change to either reader
    // that makes them drift apart shows up in this row.
    QCOMPARE(json::entier(QJsonValue(texte)), selonEntier);
}

void TestLecteurs::lectureCarte_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<QJsonObject>("attendu");

    QTest::newRow("objet") << jsonDe(R"({"a": 1, "b": [2]})") << objetDe(R"({"a": 1, "b": [2]})");
    // An object inside an array is not pulled out, even when it is the sole element.
    QTest::newRow("tableau") << jsonDe(R"([{"a": 1}])") << QJsonObject();
    // The value is a string that happens to contain JSON; it is not parsed a second time.
    QTest::newRow("texte") << jsonDe(R"("{}")") << QJsonObject();
    QTest::newRow("null") << jsonDe("null") << QJsonObject();
    QTest::newRow("absent") << jsonDe("") << QJsonObject();
}

void TestLecteurs::lectureCarte()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(QJsonObject, attendu);
    QCOMPARE(json::carteDe(valeur), attendu);
}

void TestLecteurs::lectureListeDeCartes_data()
{
    QTest::addColumn<QJsonValue>("valeur");
    QTest::addColumn<QList<QJsonObject>>("attendu");

    // Of six elements the two objects remain, in their original order. The others are skipped
    // without leaving an empty object in their place, and the one bad element does not discard the
    // list.
    QTest::newRow("melange") << jsonDe(R"([{"a": 1}, 5, null, "x", [], {"b": 2}])")
                             << QList<QJsonObject>{objetDe(R"({"a": 1})"), objetDe(R"({"b": 2})")};
    QTest::newRow("vide") << jsonDe("[]") << QList<QJsonObject>();
    // An object is neither wrapped into a one-element list nor searched for objects among its
    // values.
    QTest::newRow("objet") << jsonDe(R"({"a": {"b": 1}})") << QList<QJsonObject>();
    QTest::newRow("null") << jsonDe("null") << QList<QJsonObject>();
    QTest::newRow("absent") << jsonDe("") << QList<QJsonObject>();
}

void TestLecteurs::lectureListeDeCartes()
{
    QFETCH(QJsonValue, valeur);
    QFETCH(QList<QJsonObject>, attendu);
    QCOMPARE(json::listeDeCartes(valeur), attendu);
}

// Runs with a QCoreApplication, so no display is needed, even for the cluster cuts. The moc output
// is included after it because a class with Q_OBJECT defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_GUILESS_MAIN(TestLecteurs)
#include "test_lecteurs.moc"
