// The session file from arbitrary bytes. Loading never fails and never touches the file; whatever
// it loaded, once written by enregistrer, loads back to the same jar and resume record.

#include "commun.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));
    const QString &dossier = fuzz::dossier();
    Entrepot premier(dossier);
    fuzz::ecrireFichier(premier.fichier(), octets);
    premier.charger();
    fuzz::exiger(fuzz::lireFichier(premier.fichier()) == octets, "charger ne modifie pas le fichier");
    for (const Temoin &temoin : premier.temoins())
        fuzz::exiger(!temoin.nom.isEmpty() && !temoin.valeur.isEmpty() && temoin.vivant(),
                     "seuls des témoins nommés, valués et vivants sont chargés");

    premier.enregistrer();
    Entrepot second(dossier);
    second.charger();
    if (!fuzz::expireBientot(premier.temoins()))
        fuzz::exiger(fuzz::memes(second.temoins(), premier.temoins()), "le bocal revient tel quel");
    fuzz::exiger(second.reprise() == premier.reprise(), "la reprise revient telle quelle");
    QFile::remove(premier.fichier());
    return 0;
}
