// ranger over arbitrary Set-Cookie values, then enTeteCookie. The input is text: the first line is the
// address the request went to, each further line one Set-Cookie value.
//
// Properties: the jar holds only cookies whose domain contains the expected host, never two of the same
// name; a cookie is offered only to a host within its own domain, alive, over HTTPS when secure, and
// with its stored value; what ranger scheduled to save loads back to the same jar (less the empty
// values, which loading refuses).

#include "commun.h"

#include <QDir>
#include <QSet>
#include <QUrl>

namespace {

const QString hoteAttendu = QStringLiteral("app.velmarin.test");

// Hosts a request might name: the site, its parent domain, look-alikes and strangers.
const QStringList sondes{
    QStringLiteral("https://app.velmarin.test/api/etat"),
    QStringLiteral("http://app.velmarin.test/api/etat"),
    QStringLiteral("https://app.velmarin.test/"),
    QStringLiteral("https://app.velmarin.test"),
    QStringLiteral("https://velmarin.test/api/etat"),
    QStringLiteral("https://autre.velmarin.test/api"),
    QStringLiteral("https://xapp.velmarin.test/api/etat"),
    QStringLiteral("https://app.velmarin.test.pirate.test/api/etat"),
    QStringLiteral("https://pirate.test/api/etat"),
    QStringLiteral("https://127.0.0.1/api/etat"),
    QStringLiteral("https://test/"),
};

// Independent of the code under test: H is the domain D or one of its subdomains.
bool dansLeDomaine(const QString &hote, QString domaine)
{
    if (domaine.startsWith(u'.'))
        domaine.remove(0, 1);
    return !domaine.isEmpty() && (hote == domaine || (hote.size() > domaine.size() && hote.endsWith(domaine)
                                                      && hote.at(hote.size() - domaine.size() - 1) == u'.'));
}

void verifierBocal(const QList<Temoin> &temoins)
{
    QSet<QString> noms;
    for (const Temoin &temoin : temoins) {
        fuzz::exiger(!noms.contains(temoin.nom), "jamais deux témoins du même nom");
        noms.insert(temoin.nom);
        fuzz::exiger(dansLeDomaine(hoteAttendu, temoin.domaine), "le domaine de chaque témoin contient l’hôte attendu");
        fuzz::exiger(!temoin.nom.isEmpty() && !temoin.chemin.isEmpty(), "un témoin rangé a un nom et un chemin");
    }
}

void verifierEnTete(const Entrepot &entrepot, const QUrl &adresse)
{
    const bool securise = adresse.scheme() == u"https";
    const std::optional<QString> enTete = entrepot.enTeteCookie(adresse, securise);
    if (!enTete)
        return;
    fuzz::exiger(!enTete->isEmpty(), "un en-tête offert n’est pas vide");
    // Names and values cannot hold ';' (the header is split on it), so the pairs split back exactly.
    for (const QString &paire : enTete->split(QStringLiteral("; "))) {
        const qsizetype egal = paire.indexOf(u'=');
        fuzz::exiger(egal > 0, "chaque paire offerte a un nom");
        const QString nom = paire.left(egal);
        const auto temoin = std::find_if(entrepot.temoins().begin(), entrepot.temoins().end(),
                                         [&nom](const Temoin &t) { return t.nom == nom; });
        fuzz::exiger(temoin != entrepot.temoins().end(), "chaque paire offerte vient du bocal");
        fuzz::exiger(temoin->valeur == paire.mid(egal + 1), "la valeur offerte est celle rangée");
        fuzz::exiger(dansLeDomaine(adresse.host(), temoin->domaine), "jamais un témoin pour un autre hôte");
        fuzz::exiger(temoin->vivant(), "jamais un témoin expiré");
        fuzz::exiger(securise || !temoin->securise, "jamais un témoin sécurisé hors HTTPS");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    QList<QByteArray> lignes = QByteArray(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille)).split('\n');
    const QUrl requete(QString::fromUtf8(lignes.takeFirst()));
    const QString &dossier = fuzz::dossier();
    QFile::remove(QDir(dossier).filePath(QStringLiteral("temoins.json")));

    Entrepot entrepot(dossier);
    entrepot.ranger(requete, lignes, hoteAttendu);
    // The save ranger scheduled, written now as its timer would.
    if (entrepot.sauvegardeProgrammee())
        entrepot.enregistrer();
    verifierBocal(entrepot.temoins());
    verifierEnTete(entrepot, requete);
    for (const QString &sonde : sondes)
        verifierEnTete(entrepot, QUrl(sonde));

    Entrepot relu(dossier);
    relu.charger();
    QList<Temoin> attendus = entrepot.temoins();
    attendus.removeIf([](const Temoin &t) { return t.valeur.isEmpty() || !t.vivant(); });
    if (!fuzz::expireBientot(entrepot.temoins()))
        fuzz::exiger(fuzz::memes(relu.temoins(), attendus), "ce que ranger a enregistré se recharge tel quel");
    return 0;
}
