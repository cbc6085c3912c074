#pragma once

// The two snapshots that the helper `sauvegardeur` saves in turn and that test_sauvegarde_brutale
// expects to find after every kill. A few big values rather than many small cookies: writing the file
// then takes a fair share of each save instead of a sliver, so random kills often land inside a write.

#include "acces_serveur/entrepot.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace sauvegarde {

inline const QString hote = QStringLiteral("app.velmarin.test");
inline const QUrl adresse{QStringLiteral("https://app.velmarin.test/api/etat")};
inline const QString expiration = QStringLiteral("2099-01-02T03:04:05.000Z");
inline constexpr int nombreDeTemoins = 6;

struct Instantane
{
    QList<QByteArray> setCookie;  // what ranger is given
    Reprise reprise;
};

// Same names in both, so ranger replaces each cookie in place; different values and lengths.
inline Instantane instantane(int numero)
{
    const QChar lettre = numero == 0 ? u'A' : u'B';
    const QString remplissage(numero == 0 ? 40'000 : 52'000, lettre);
    Instantane resultat;
    for (int i = 0; i < nombreDeTemoins; ++i)
        resultat.setCookie.append(QStringLiteral("t%1=%2%3; Expires=%4; Path=/api")
                                      .arg(i).arg(remplissage).arg(i).arg(expiration).toUtf8());
    const QString suffixe = QString(lettre);
    resultat.reprise = Reprise{.typeCompte = QStringLiteral("familial"),
                               .libelleEspace = QStringLiteral("Famille ") + suffixe,
                               .dernierMembreId = QStringLiteral("m-") + suffixe,
                               .dernierMembrePrenom = QStringLiteral("Prénom ") + suffixe,
                               .referenceVue = numero == 0 ? std::nullopt : std::optional(QStringLiteral("5.0.9"))};
    return resultat;
}

} // namespace sauvegarde
