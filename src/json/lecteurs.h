#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Tolerant readers of JSON values, shared by the records of the server's answers and by the session
// file: they never fail. An absent member is passed as QJsonValue::Undefined (what QJsonObject::value
// gives for a missing key); JSON null reads like it.
//
// Every reader that falls back on a value's text form uses the same one, texteBrut's: a text as is,
// a whole number in decimal ("12"), another number in its shortest round-trip form ("12.5", "1e+20",
// "NaN", "Infinity", "-Infinity"), a boolean as "true"/"false", an array or object as compact JSON.
namespace json {

// The text form as it is, neither trimmed nor checked; absent for absent and null values.
std::optional<QString> texteBrut(const QJsonValue &valeur);
// The trimmed text form; absent for absent, null and blank values.
std::optional<QString> texte(const QJsonValue &valeur);

// What a text from the server may cost on screen: at most this many UTF-16 units, the ellipsis
// included. Laying out megabytes of one message froze the window; no message of the site needs more.
inline constexpr qsizetype longueurAffichee = 400;
// The text as is when it fits in longueurAffichee units; otherwise its start cut at a grapheme
// boundary (between code points for a single cluster longer than the room), trailing blanks
// dropped, followed by "…". For what is only shown: an identifier sent back or an address opened
// keeps its whole text.
QString affichable(const QString &texte);
// texte, made affichable.
std::optional<QString> texteAffiche(const QJsonValue &valeur);

// A number, or the text form parsed as a decimal real ("-1.5e3", ".5", " 2.5 ", "NaN",
// "-Infinity"); 0 when that fails. A text beyond the range of a double gives ±infinity or 0,
// as rounding it would.
double decimal(const QJsonValue &valeur);
// True only for JSON true, the number 1, and the exact texts "1" and "true".
bool booleen(const QJsonValue &valeur);

// A whole number as is; another number truncated toward zero and saturated to the 64-bit range
// (NaN gives 0); otherwise the text form parsed as decimal digits with an optional sign, blanks
// around them allowed, 0 when that fails, including a text whose value does not fit in 64 bits.
std::int64_t entier(const QJsonValue &valeur);
// A text read as entier reads one, except that a number beyond 64 bits gives the nearest bound
// instead of failing: a Set-Cookie Max-Age too long to hold still means "as long as it gets".
// Absent when the text is not such a number.
std::optional<std::int64_t> entierSature(QStringView texte);

// The value when it is a JSON object, else an empty one.
QJsonObject carteDe(const QJsonValue &valeur);
// The elements of an array that are objects, in order; empty for anything that is not an array.
QList<QJsonObject> listeDeCartes(const QJsonValue &valeur);

} // namespace json
