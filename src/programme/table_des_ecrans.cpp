/*
 * Builds the table that maps each opening step to a factory for its screen, indexed by the step's
 * numeric value; every factory receives the Ouverture that its screen works on.
 */
#include "programme/table_des_ecrans.h"

#include "ecrans_ouverture/ecran_verification.h"
#include "ecrans_ouverture/ecrans_ouverture.h"
#include "espace_connecte/ecran_espace.h"

namespace {

// bloque must stay the last step: its value plus one is taken as the number of steps, so a step
// inserted before it without a larger table stops the build.
static_assert(std::size_t(EtapeOuverture::bloque) + 1 == std::tuple_size_v<TableDesEcrans>,
              "one factory per step");

std::size_t indice(EtapeOuverture etape)
{
    return static_cast<std::size_t>(etape);
}

} // namespace

TableDesEcrans tableDesEcrans(std::chrono::milliseconds delaiAvantContinuer)
{
    TableDesEcrans table;
    table[indice(EtapeOuverture::verifierVersion)] = [delaiAvantContinuer](Ouverture &ouverture) {
        return new EcranDeVerification(ouverture, delaiAvantContinuer);
    };
    table[indice(EtapeOuverture::codeEspace)] = [](Ouverture &o) { return new EcranCodeEspace(o); };
    table[indice(EtapeOuverture::choixMembre)] = [](Ouverture &o) { return new EcranChoixMembre(o); };
    table[indice(EtapeOuverture::codePersonnel)] = [](Ouverture &o) { return new EcranCodePersonnel(o); };
    table[indice(EtapeOuverture::ouvert)] = [](Ouverture &o) { return new EspaceConnecte(o); };
    table[indice(EtapeOuverture::bloque)] = [](Ouverture &o) { return new EcranMiseAJourImposee(o); };
    return table;
}
