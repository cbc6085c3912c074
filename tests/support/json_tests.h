#pragma once

// Small helpers for tests that feed JSON to the readers and compare optional values.

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTest>

#include <cstdint>
#include <optional>

// One JSON value written as text; the empty text stands for an absent member. A fixture that does
// not parse is a fault of the test itself, hence the fatal stop.
inline QJsonValue jsonDe(QByteArrayView texte)
{
    if (texte.isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + texte.toByteArray() + "]", &erreur);
    if (erreur.error != QJsonParseError::NoError || document.array().size() != 1)
        qFatal("Fixture JSON illisible : %s", texte.toByteArray().constData());
    return document.array().first();
}

inline QJsonObject objetDe(QByteArrayView texte)
{
    const QJsonValue valeur = jsonDe(texte);
    if (!valeur.isObject())
        qFatal("Fixture JSON qui n'est pas un objet : %s", texte.toByteArray().constData());
    return valeur.toObject();
}

// Lets QCOMPARE print optional texts and records (found by argument-dependent lookup).
template <typename T>
    requires requires(QDebug flux, const T &valeur) { flux << valeur; }
QDebug operator<<(QDebug flux, const std::optional<T> &valeur)
{
    if (!valeur)
        return flux << "(absent)";
    return flux << *valeur;
}

// Optional numbers live in namespace std only: QCOMPARE finds their printing here.
namespace QTest {
template <typename T>
char *optionnelEnTexte(const std::optional<T> &valeur)
{
    return valeur ? toString(*valeur) : qstrdup("(absent)");
}
template <> inline char *toString(const std::optional<double> &v) { return optionnelEnTexte(v); }
template <> inline char *toString(const std::optional<std::int64_t> &v) { return optionnelEnTexte(v); }
template <> inline char *toString(const std::optional<int> &v) { return optionnelEnTexte(v); }
template <> inline char *toString(const std::optional<bool> &v) { return optionnelEnTexte(v); }
} // namespace QTest
