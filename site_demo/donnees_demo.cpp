/*
 * Holds the fixed data of the demonstration and the lookups over it. The spaces and the account
 * types are built once, on first use, and are constant afterwards, so the pointers the lookups
 * return stay valid while the program runs. A space is found by its code or its id, then a member
 * by id within that space; a failed lookup gives null. The same data also produces the list of
 * codes to try, so that list follows any change made here.
 */
#include "donnees_demo.h"

#include <openssl/crypto.h>

namespace site {

namespace {

// Prefix 9999 belongs to no card network; the numbers are also built to fail the Luhn check.
std::vector<MembreDemo> famille()
{
    // Designated initialisers must follow the order in which the fields are declared, so a new
    // field has to be inserted at its own place in each entry.
    std::vector<MembreDemo> membres;
    membres.push_back({
        .id = "m-claire", .prenom = "Claire", .role = "parent", .admin = true, .age = 41,
        .codePersonnel = "2580", .pouvoirsBancaires = true, .photoReelleAutorisee = true,
        .offre = "Famille", .capitalDepart = 10000, .liquidites = 3250.40, .capitalMax = 1000000,
        .fraisPayes = 18.60, .impotsPayes = 42.15,
        .positions = {{"ORB", 2, 1050.00}, {"VLM", 40, 61.80}, {"SAN", 25, 96.40}},
        .carte = CarteDemo{
            .id = "carte-claire", .numero = "9999 0417 2586 3301", .code = "4821",
            .titulaire = "Claire Martin", .gamme = "premier", .expiration = "09/29",
            .couleur = "#1B4F8A", .emetteur = "Le Banquier", .etat = "active",
            .sansContact = true, .plafond = 1500, .depense = 312.40}});
    membres.push_back({
        .id = "m-leo", .prenom = "Léo", .role = "enfant", .admin = false, .age = 10,
        .codePersonnel = "1357", .pouvoirsBancaires = false, .photoReelleAutorisee = false,
        .offre = "Junior", .capitalDepart = 100, .liquidites = 112.50, .capitalMax = 1000000,
        .fraisPayes = 0, .impotsPayes = 0, .positions = {},
        .carte = CarteDemo{
            .id = "carte-leo", .numero = "9999 0417 7710 2046", .code = "1590",
            .titulaire = "Léo Martin", .gamme = "junior", .expiration = "03/28",
            .couleur = "#2E7D5B", .emetteur = "Claire Martin", .etat = "gelee",
            .sansContact = false, .plafond = 50, .depense = 12.50}});
    // The one six-digit personal code among the members, which makes the reported code length vary
    // from one member to another.
    membres.push_back({
        .id = "m-ines", .prenom = "Inès", .role = "adolescente", .admin = false, .age = 15,
        .codePersonnel = "246810", .pouvoirsBancaires = false, .photoReelleAutorisee = false,
        .offre = "Ado", .capitalDepart = 1000, .liquidites = 420.75, .capitalMax = 1000000,
        .fraisPayes = 4.20, .impotsPayes = 1.85,
        .positions = {{"LUD", 15, 24.10}, {"NAV", 10, 31.90}, {"BQF", 5, 52.00}},
        .carte = CarteDemo{
            .id = "carte-ines", .numero = "9999 0417 3358 9124", .code = "7734",
            .titulaire = "Inès Martin", .gamme = "ado", .expiration = "11/28",
            .couleur = "#6B3FA0", .emetteur = "Claire Martin", .etat = "active",
            .sansContact = true, .plafond = 200, .depense = 87.30}});
    // No personal code and no card: the entry that exercises both optional fields when empty.
    membres.push_back({
        .id = "m-jules", .prenom = "Jules", .role = "enfant", .admin = false, .age = 7,
        .codePersonnel = std::nullopt, .pouvoirsBancaires = false, .photoReelleAutorisee = false,
        .offre = "Junior", .capitalDepart = 20, .liquidites = 20, .capitalMax = 1000000,
        .fraisPayes = 0, .impotsPayes = 0, .positions = {}, .carte = std::nullopt});
    return membres;
}

std::vector<MembreDemo> classe()
{
    // Fills in what the school members share: no money, no positions, no card. The zero starting
    // capital is why the dashboard guards its divisions.
    auto eleve = [](std::string id, std::string prenom, std::string role, bool admin, int age,
                    std::string code) {
        return MembreDemo{.id = std::move(id), .prenom = std::move(prenom), .role = std::move(role),
                          .admin = admin, .age = age, .codePersonnel = std::move(code),
                          .pouvoirsBancaires = false, .photoReelleAutorisee = false, .offre = "École",
                          .capitalDepart = 0, .liquidites = 0, .capitalMax = 0, .fraisPayes = 0,
                          .impotsPayes = 0, .positions = {}, .carte = std::nullopt};
    };
    return {eleve("e-roussel", "Mme Roussel", "enseignante", true, 38, "8642"),
            eleve("e-nora", "Nora", "élève", false, 13, "3141")};
}

// Drops spaces and hyphens only, so "12-34 5" becomes "12345". Any other character is kept and
// will make the comparison fail.
std::string sansSeparateurs(std::string_view code)
{
    std::string propre;
    for (const char c : code) {
        if (c != ' ' && c != '-')
            propre += c;
    }
    return propre;
}

// Builds the line in stages and stops early for a member without a personal code, so a card such a
// member held would not be listed. The parental wording suits families only, which holds because
// codesAEssayer skips the members of school spaces.
std::string ligneMembre(const MembreDemo &membre)
{
    std::string ligne = "    " + membre.prenom;
    if (membre.admin)
        ligne += " (autorité parentale)";
    if (!membre.codePersonnel)
        return ligne + " : pas encore de code personnel";
    ligne += " : code personnel " + *membre.codePersonnel;
    if (membre.carte) {
        ligne += ", code de carte " + membre.carte->code;
        if (membre.carte->gelee())
            ligne += " (carte gelée)";
    }
    return ligne;
}

} // namespace

// Keeps the last four characters, so a number ending in 1234 shows as "•••• •••• •••• 1234". The
// number must have at least four characters: with fewer, size() - 4 wraps around and substr
// throws.
std::string CarteDemo::numeroMasque() const
{
    return "•••• •••• •••• " + numero.substr(numero.size() - 4);
}

// Searches this space only, so an id from another space gives null. The pointer aims into membres
// and lasts as long as the space does.
const MembreDemo *EspaceDemo::membre(std::string_view id) const
{
    for (const MembreDemo &m : membres) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

const std::vector<EspaceDemo> &espacesDemo()
{
    // Built on the first call, which C++ guarantees happens once even if several threads arrive
    // together. The last space has no members on purpose of data: callers must cope with an empty
    // list.
    static const std::vector<EspaceDemo> espaces{
        {"esp-martin", "48151623", "Famille Martin", "familial", famille()},
        {"esp-college", "20242025", "Classe de 4e B", "scolaire", classe()},
        {"esp-bernard", "11112222", "Famille Bernard", "familial", {}},
    };
    return espaces;
}

const std::vector<TypeDemo> &typesDeCompteDemo()
{
    static const std::vector<TypeDemo> types{
        {"familial", "Famille", "Parents et enfants, chacun avec son code personnel.", "famille"},
        {"individuel", "Individuel", "Un espace pour une seule personne.", "personne"},
        {"universitaire", "Université", "Les étudiants d’un campus et leur tuteur.", "universite"},
        {"associatif", "Association", "Les membres d’une association et leur trésorier.", "association"},
        {"scolaire", "École", "Une classe et son enseignant, sur le site de l’école.", "ecole"},
    };
    return types;
}

const EspaceDemo *espaceParId(std::string_view id)
{
    for (const EspaceDemo &espace : espacesDemo()) {
        if (espace.id == id)
            return &espace;
    }
    return nullptr;
}

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
// sides. For equal sizes its duration does not depend on where the first difference lies, unlike
// ==. Two empty strings count as equal.
bool memeCode(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Accepts the code with or without separators and returns null when no space has it.
const EspaceDemo *espaceParCode(std::string_view code)
{
    const std::string propre = sansSeparateurs(code);
    const EspaceDemo *trouve = nullptr;
    // The loop goes on after a match, so its duration does not tell which space was found. If two
    // spaces shared a code the last would win, so the codes must stay distinct.
    for (const EspaceDemo &espace : espacesDemo()) {
        if (memeCode(propre, espace.code))
            trouve = &espace;
    }
    return trouve;
}

// One line per space, followed by one per member for spaces that are not schools. The present data
// gives seven lines: a family with four members, a class, and a family with none.
std::vector<std::string> codesAEssayer()
{
    std::vector<std::string> lignes;
    for (const EspaceDemo &espace : espacesDemo()) {
        // The school test comes before the empty one, so a class without pupils would still be
        // called a school space.
        std::string nature = espace.typeCompte == "scolaire" ? "espace scolaire"
            : espace.membres.empty()                         ? "espace sans membre"
                                                             : "espace familial";
        lignes.push_back("  « " + espace.libelle + " » (" + nature + ") : code d’espace " + espace.code);
        // For a school only the space's own code is listed, not the personal codes of its members.
        if (espace.typeCompte == "scolaire")
            continue;
        for (const MembreDemo &membre : espace.membres)
            lignes.push_back(ligneMembre(membre));
    }
    return lignes;
}

} // namespace site
