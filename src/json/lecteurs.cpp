#include "json/lecteurs.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace json {

namespace {

// Qt keeps a whole JSON number as a 64-bit integer and any other as a double; only the integer
// is exact beyond 2^53, so it must not go through a double.
bool estEntierJson(const QJsonValue &valeur)
{
    return valeur.isDouble() && QCborValue::fromJsonValue(valeur).isInteger();
}

QString formeDuReel(double reel)
{
    if (std::isnan(reel))
        return QStringLiteral("NaN");
    if (std::isinf(reel))
        return reel > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Shortest round-trip form, the one Qt's JSON writer uses: decimal() reads it back exactly.
    return QString::number(reel, 'g', QLocale::FloatingPointShortest);
}

// The compact JSON of an array or object starts with a bracket: it never reads as a number,
// so the numeric readers need not write it out.
bool estConteneur(const QJsonValue &valeur)
{
    return valeur.isArray() || valeur.isObject();
}

// Splits one leading sign off a trimmed text: (negative, the rest).
std::pair<bool, QStringView> separerSigne(QStringView texte)
{
    if (texte.startsWith(u'+') || texte.startsWith(u'-'))
        return {texte.front() == u'-', texte.sliced(1)};
    return {false, texte};
}

bool commenceParUnChiffre(QStringView texte, bool pointAdmis)
{
    if (texte.isEmpty())
        return false;
    const QChar c = texte.front();
    return (c >= u'0' && c <= u'9') || (pointAdmis && c == u'.');
}

// from_chars reports a value beyond a double's range without giving one: the decimal exponent
// of the leading significant digit tells an overflow (infinity) from an underflow (zero).
// The text is unsigned and already accepted by from_chars.
bool depasseVersLeHaut(std::string_view nombre)
{
    const std::size_t e = nombre.find_first_of("eE");
    const std::string_view mantisse = nombre.substr(0, e);
    std::int64_t exposant = 0;
    if (e != std::string_view::npos) {
        auto [negatif, puissance] = std::pair{false, nombre.substr(e + 1)};
        if (!puissance.empty() && (puissance.front() == '+' || puissance.front() == '-')) {
            negatif = puissance.front() == '-';
            puissance.remove_prefix(1);
        }
        // Saturated: far beyond any double's exponent, and no overflow of our own.
        for (const char c : puissance)
            exposant = std::min<std::int64_t>(exposant * 10 + (c - '0'), 1'000'000'000'000);
        if (negatif)
            exposant = -exposant;
    }
    const std::size_t point = mantisse.find('.');
    const std::string_view partieEntiere = mantisse.substr(0, point);
    const std::size_t premier = partieEntiere.find_first_not_of('0');
    std::int64_t rang = 0;
    if (premier != std::string_view::npos) {
        rang = static_cast<std::int64_t>(partieEntiere.size() - premier) - 1;
    } else if (point != std::string_view::npos) {
        const std::size_t zeros = mantisse.substr(point + 1).find_first_not_of('0');
        rang = -static_cast<std::int64_t>(zeros) - 1;
    }
    return rang + exposant > 0;
}

std::optional<double> lireReel(QStringView brut)
{
    const auto [negatif, reste] = separerSigne(brut.trimmed());
    const double signe = negatif ? -1.0 : 1.0;
    if (reste == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (reste == u"Infinity")
        return signe * std::numeric_limits<double>::infinity();
    // from_chars alone would also take "inf", "nan" and a second sign.
    if (!commenceParUnChiffre(reste, true))
        return std::nullopt;
    // Anything outside ASCII becomes '?', which from_chars refuses.
    const QByteArray octets = reste.toLatin1();
    double reel = 0;
    const auto [fin, erreur] = std::from_chars(octets.cbegin(), octets.cend(), reel);
    if (fin != octets.cend())
        return std::nullopt;
    if (erreur == std::errc::result_out_of_range)
        reel = depasseVersLeHaut({octets.cbegin(), octets.cend()}) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (erreur != std::errc{})
        return std::nullopt;
    return signe * reel;
}

// A whole number read from a text, saturated to the 64-bit range; `sature` tells that it had to be.
struct EntierLu
{
    std::int64_t valeur;
    bool sature;
};

// Decimal digits with an optional sign, blanks around them allowed.
std::optional<EntierLu> lireEntier(QStringView brut)
{
    const auto [negatif, chiffres] = separerSigne(brut.trimmed());
    if (!commenceParUnChiffre(chiffres, false))
        return std::nullopt;
    // The sign goes back in front of the digits so that the lowest 64-bit value reads too. Anything
    // outside ASCII becomes '?', which from_chars refuses.
    const QByteArray octets = (negatif ? QByteArray("-") : QByteArray()) + chiffres.toLatin1();
    std::int64_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(octets.cbegin(), octets.cend(), valeur);
    if (fin != octets.cend())
        return std::nullopt;
    using Limites = std::numeric_limits<std::int64_t>;
    if (erreur == std::errc::result_out_of_range)
        return EntierLu{negatif ? Limites::min() : Limites::max(), true};
    if (erreur != std::errc{})
        return std::nullopt;
    return EntierLu{valeur, false};
}

// A double cast to an integer outside the integer's range is undefined: saturate instead.
std::int64_t tronquerSature(double reel)
{
    constexpr double deuxPuissance63 = 9223372036854775808.0;
    if (std::isnan(reel))
        return 0;
    if (reel >= deuxPuissance63)
        return std::numeric_limits<std::int64_t>::max();
    if (reel < -deuxPuissance63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(reel);
}

} // namespace

std::optional<QString> texteBrut(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::String:
        return valeur.toString();
    case QJsonValue::Bool:
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return estEntierJson(valeur) ? QString::number(valeur.toInteger()) : formeDuReel(valeur.toDouble());
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return std::nullopt;
}

std::optional<QString> texte(const QJsonValue &valeur)
{
    const QString nettoye = texteBrut(valeur).value_or(QString()).trimmed();
    if (nettoye.isEmpty())
        return std::nullopt;
    return nettoye;
}

QString affichable(const QString &texte)
{
    if (texte.size() <= longueurAffichee)
        return texte;
    const qsizetype place = longueurAffichee - 1;   // the ellipsis takes one unit
    // A grapheme boundary depends only on what precedes it and on the code point after it, so a
    // prefix just past the room finds it: the cost does not grow with the text.
    const QString debut = texte.left(place + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, debut);
    graphemes.setPosition(place);
    qsizetype fin = graphemes.isAtBoundary() ? place : graphemes.toPreviousBoundary();
    if (fin <= 0) {
        fin = place;
        if (debut.at(fin - 1).isHighSurrogate())
            --fin;
    }
    QString coupe = debut.left(fin);
    while (!coupe.isEmpty() && coupe.back().isSpace())
        coupe.chop(1);
    return coupe + QChar(0x2026);
}

std::optional<QString> texteAffiche(const QJsonValue &valeur)
{
    if (auto lu = texte(valeur))
        return affichable(*lu);
    return std::nullopt;
}

double decimal(const QJsonValue &valeur)
{
    if (valeur.isDouble())
        return valeur.toDouble();
    if (estConteneur(valeur))
        return 0;
    return lireReel(texteBrut(valeur).value_or(QString())).value_or(0);
}

bool booleen(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::Bool:
        return valeur.toBool();
    case QJsonValue::Double:
        return valeur.toDouble() == 1.0;
    case QJsonValue::String:
        return valeur.toString() == u"1" || valeur.toString() == u"true";
    default:
        return false;
    }
}

std::int64_t entier(const QJsonValue &valeur)
{
    if (estEntierJson(valeur))
        return valeur.toInteger();
    if (valeur.isDouble())
        return tronquerSature(valeur.toDouble());
    if (estConteneur(valeur))
        return 0;
    const std::optional<EntierLu> lu = lireEntier(texteBrut(valeur).value_or(QString()));
    return lu && !lu->sature ? lu->valeur : 0;
}

std::optional<std::int64_t> entierSature(QStringView texte)
{
    const std::optional<EntierLu> lu = lireEntier(texte);
    if (!lu)
        return std::nullopt;
    return lu->valeur;
}

QJsonObject carteDe(const QJsonValue &valeur)
{
    return valeur.isObject() ? valeur.toObject() : QJsonObject();
}

QList<QJsonObject> listeDeCartes(const QJsonValue &valeur)
{
    QList<QJsonObject> cartes;
    if (!valeur.isArray())
        return cartes;
    const QJsonArray elements = valeur.toArray();
    for (const QJsonValue &element : elements) {
        if (element.isObject())
            cartes.append(element.toObject());
    }
    return cartes;
}

} // namespace json
