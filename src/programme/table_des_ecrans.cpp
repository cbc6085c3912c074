/*
 * Builds the table that gives, for each opening step, a function creating that step's screen. No
 * screen is built here: an entry allocates a new one each time it is called, on the Ouverture it
 * receives. indiceEtape() turns the step into its slot, so the order of the assignments does not
 * matter.
 */
#include "programme/table_des_ecrans.h"

#include "ecrans_ouverture/ecran_reprise.h"
#include "ecrans_ouverture/ecran_verification.h"
#include "ecrans_ouverture/ecrans_ouverture.h"
#include "espace_connecte/ecran_espace.h"

TableDesEcrans tableDesEcrans(std::chrono::milliseconds delaiAvantContinuer)
{
    TableDesEcrans table;
    // Captured by value: the entry is called after this function has returned.
    table[indiceEtape(EtapeOuverture::verifierVersion)] = [delaiAvantContinuer](Ouverture &ouverture) {
        return new EcranDeVerification(ouverture, delaiAvantContinuer);
    };
    table[indiceEtape(EtapeOuverture::codeEspace)] = [](Ouverture &o) { return new EcranCodeEspace(o); };
    table[indiceEtape(EtapeOuverture::choixMembre)] = [](Ouverture &o) { return new EcranChoixMembre(o); };
    table[indiceEtape(EtapeOuverture::codePersonnel)] = [](Ouverture &o) { return new EcranCodePersonnel(o); };
    table[indiceEtape(EtapeOuverture::ouvert)] = [](Ouverture &o) { return new EspaceConnecte(o); };
    table[indiceEtape(EtapeOuverture::bloque)] = [](Ouverture &o) { return new EcranMiseAJourImposee(o); };
    table[indiceEtape(EtapeOuverture::reprise)] = [](Ouverture &o) { return new EcranReprise(o); };
    return table;
}
