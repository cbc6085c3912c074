/*
 * Derives a store entry's name from the host and any explicit port, ignoring scheme and path.
 */
#include "acces_serveur/coffre.h"

#include <QUrl>

QString entreeDuCoffre(const QString &adresseSite)
{
    const QUrl adresse(adresseSite);
    QString site = adresse.host();
    if (adresse.port() != -1)
        site += QLatin1Char(':') + QString::number(adresse.port());
    return QStringLiteral("VELMARIN/code-espace/") + site;
}
