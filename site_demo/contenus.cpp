/*
 * Builds the JSON bodies of the demonstration site from its fixed records and the quotes passed
 * in. The public functions each return a complete object and keep no state, so they can be called
 * in any order. Valuation goes through one path: etatJson calls bordJson, which has evaluer match
 * each position to its quote and total the holdings, then derives the ratios. Amounts computed
 * here are rounded only as they are written out, while stored amounts and prices pass through
 * unchanged.
 */
#include "contenus.h"

#include <cmath>

namespace site {

namespace {

constexpr const char *devise = "EUR";

// std::round takes halves away from zero, so a loss rounds like a gain: 0.125 gives 0.13 and
// -0.125 gives -0.13.
double auCentime(double valeur)
{
    return std::round(valeur * 100.0) / 100.0;
}

// Rates travel as fractions (0.0123 for 1.23 %); six decimals keep them readable.
double enFraction(double valeur)
{
    // For example 0.0123456 becomes 12345.6, rounds to 12346 and comes out as 0.012346, that is
    // 1.2346 %.
    return std::round(valeur * 1e6) / 1e6;
}

// The pointer returned points into the caller's vector, so it holds only while that vector lives
// unmodified. Null means the symbol has no quote, which callers must test.
const Cote *coteDe(const std::vector<Cote> &cotes, const std::string &symbole)
{
    for (const Cote &cote : cotes) {
        if (cote.symbole == symbole)
            return &cote;
    }
    return nullptr;
}

// Says whether the member has a personal code, never the code itself. code_type and a_un_code both
// come from codePersonnel, so they cannot disagree.
Json membreJson(const MembreDemo &membre)
{
    return Json::object({{"id", membre.id},
                         {"prenom", membre.prenom},
                         {"role", membre.role},
                         {"admin", membre.admin},
                         {"code_type", membre.codePersonnel ? "chiffres" : "aucun"},
                         {"a_un_code", membre.codePersonnel.has_value()}});
}

Json profilJson(const MembreDemo &membre)
{
    return Json::object({{"id", membre.id},
                         {"prenom", membre.prenom},
                         {"age", membre.age},
                         {"role", membre.role},
                         {"devise_affichage", devise}});
}

// mineur is worked out from the age rather than stored: 17 gives true, 18 gives false.
Json pouvoirsJson(const MembreDemo &membre)
{
    return Json::object({{"administrateur", membre.admin},
                         {"pouvoirs_bancaires", membre.pouvoirsBancaires},
                         {"mineur", membre.mineur()},
                         {"photo_reelle_autorisee", membre.photoReelleAutorisee},
                         {"offre", membre.offre},
                         {"role", membre.role}});
}

struct Evaluation
{
    // Starts as an empty array so that a member without positions still yields a list, not null.
    Json positions = Json::array();
    double valeur = 0;       // the positions at the current prices
    double ouverture = 0;    // the same positions at the day's opening prices
};

// Ten units bought at 10, opened at 11.5 and now at 12 add 120 to valeur and 115 to ouverture, and
// show an unrealised gain of 20.
Evaluation evaluer(const MembreDemo &membre, const std::vector<Cote> &cotes)
{
    Evaluation evaluation;
    for (const PositionDemo &position : membre.positions) {
        const Cote *cote = coteDe(cotes, position.symbole);
        // An unquoted position is left out of the list and of both totals, so the day's ratio
        // still compares the same holdings.
        if (!cote)
            continue;
        // The totals add the unrounded value; rounding each position first would let cent errors
        // pile up in the sum.
        const double valeur = position.quantite * cote->prix;
        evaluation.valeur += valeur;
        evaluation.ouverture += position.quantite * cote->ouverture;
        evaluation.positions.push_back(Json::object({
            {"symbole", cote->symbole},
            {"nom", cote->nom},
            {"quantite", position.quantite},
            {"prix", cote->prix},
            {"prix_revient", position.prixRevient},
            {"valeur", auCentime(valeur)},
            {"plus_value_latente", auCentime(valeur - position.quantite * position.prixRevient)}}));
    }
    return evaluation;
}

// With 1000 in cash, a starting capital of 1000, and positions worth 120 now and 115 at the
// opening, capitaux is 1120, du_jour is 1120 / 1115 - 1 = 0.004484 and performance_relative is
// 0.12.
Json bordJson(const MembreDemo &membre, const std::vector<Cote> &cotes)
{
    Evaluation evaluation = evaluer(membre, cotes);
    const double capitaux = membre.liquidites + evaluation.valeur;
    const double capitauxOuverture = membre.liquidites + evaluation.ouverture;
    // Cash counts on both sides, so only price moves change the day's figure. A zero or negative
    // base gives 0 here and below, instead of a division that would yield infinity or NaN.
    const double duJour = capitauxOuverture > 0 ? capitaux / capitauxOuverture - 1 : 0;
    const double performance = membre.capitalDepart > 0 ? capitaux / membre.capitalDepart - 1 : 0;
    return Json::object({{"capitaux", auCentime(capitaux)},
                         {"capital_depart", membre.capitalDepart},
                         {"du_jour", enFraction(duJour)},
                         {"performance_relative", enFraction(performance)},
                         {"capital_max", membre.capitalMax},
                         {"liquidites", membre.liquidites},
                         {"valeur_positions", auCentime(evaluation.valeur)},
                         {"frais_payes", membre.fraisPayes},
                         {"impots_payes", membre.impotsPayes},
                         {"positions", std::move(evaluation.positions)}});
}

} // namespace

Json typesDeCompteJson()
{
    Json types = Json::array();
    for (const TypeDemo &type : typesDeCompteDemo()) {
        types.push_back(Json::object({{"id", type.cle},
                                      {"libelle", type.libelle},
                                      {"description", type.description},
                                      {"longueur_code", longueurCodeEspace},
                                      {"pictogramme", type.pictogramme}}));
    }
    return Json::object({{"page", Json::object({{"titre", "Ouvrir un espace"}, {"types", std::move(types)}})}});
}

// Gives the space's identity and its members, without the code that opens it.
Json espaceOuvertJson(const EspaceDemo &espace, bool appareilMemorise)
{
    Json membres = Json::array();
    for (const MembreDemo &membre : espace.membres)
        membres.push_back(membreJson(membre));
    return Json::object({
        {"espace", Json::object({{"id", espace.id}, {"libelle", espace.libelle}, {"type_compte", espace.typeCompte}})},
        {"membres", std::move(membres)},
        {"appareil_memorise", appareilMemorise}});
}

Json typeCodeJson(const MembreDemo &membre)
{
    // Stays null for a member without a code; a code of "1234" gives 4. Only the length goes out.
    Json longueur = nullptr;
    if (membre.codePersonnel)
        longueur = static_cast<int>(membre.codePersonnel->size());
    return Json::object({{"membre_id", membre.id},
                         {"code_type", membre.codePersonnel ? "chiffres" : "aucun"},
                         {"longueur", std::move(longueur)}});
}

// Of the three parts, only bord depends on the quotes.
Json etatJson(const MembreDemo &membre, const std::vector<Cote> &cotes)
{
    return Json::object({{"profil", profilJson(membre)},
                         {"pouvoirs", pouvoirsJson(membre)},
                         {"bord", bordJson(membre, cotes)}});
}

Json marcheJson(const std::vector<Cote> &cotes)
{
    Json instruments = Json::array();
    for (const Cote &cote : cotes) {
        Json instrument = Json::object({{"symbole", cote.symbole},
                                        {"nom", cote.nom},
                                        {"secteur", cote.secteur},
                                        {"prix", cote.prix},
                                        {"devise", devise}});
        // The key is absent, not null, when the quote has no variation.
        if (cote.variation)
            instrument["variation"] = *cote.variation;
        instruments.push_back(std::move(instrument));
    }
    return Json::object({{"instruments", std::move(instruments)}});
}

// Sends the masked number only: neither the full number nor the card's code is included. gelee is
// derived from etat, so the two agree.
Json carteJson(const CarteDemo &carte)
{
    return Json::object({{"carte", Json::object({{"id", carte.id},
                                                 {"numero_masque", carte.numeroMasque()},
                                                 {"titulaire", carte.titulaire},
                                                 {"gamme", carte.gamme},
                                                 {"expiry", carte.expiration},
                                                 {"couleur", carte.couleur},
                                                 {"banque", "VELMARIN Banque Familiale"},
                                                 {"reseau", "VELMARIN PAY"},
                                                 {"emetteur", carte.emetteur},
                                                 {"sans_contact", carte.sansContact},
                                                 {"etat", carte.etat},
                                                 {"plafond", carte.plafond},
                                                 {"depense", carte.depense},
                                                 {"gelee", carte.gelee()}})}});
}

} // namespace site
