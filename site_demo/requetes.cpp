/*
 * Holds the steps the operations share: reading a body and its members, reading and writing
 * cookies, and wording refusals. corpsObjet turns the raw body into an object, from which the text
 * and boolean readers then take members. These throw Refus when the input does not fit, and
 * reponseDeRefus makes an answer of it. No state is kept between calls.
 */
#include "requetes.h"

#include <algorithm>
#include <cctype>

namespace site {

namespace {

std::string_view sansBlancs(std::string_view texte)
{
    while (!texte.empty() && (texte.front() == ' ' || texte.front() == '\t'))
        texte.remove_prefix(1);
    while (!texte.empty() && (texte.back() == ' ' || texte.back() == '\t'))
        texte.remove_suffix(1);
    return texte;
}

// Parameters and case are ignored: "Application/JSON; charset=utf-8" is reduced to
// "application/json". An absent header is accepted as well.
bool estJson(std::string_view typeContenu)
{
    std::string media(sansBlancs(typeContenu.substr(0, typeContenu.find(';'))));
    std::transform(media.begin(), media.end(), media.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return media.empty() || media == "application/json";
}

// A null counts as missing. The reference points into corps, which must outlive it.
const Json &membreExige(const Json &corps, std::string_view nom)
{
    const auto valeur = corps.find(nom);
    if (valeur == corps.end() || valeur->is_null())
        throw Refus{400, "La demande est incomplète : il manque « " + std::string(nom) + " »."};
    return *valeur;
}

} // namespace

std::string motifPourStatut(int statut)
{
    switch (statut) {
    case 400: return "La demande est mal formée.";
    case 404: return "Ce chemin n’existe pas sur le site.";
    case 405: return "Cette opération n’accepte pas cette méthode.";
    case 413: return "La demande est trop volumineuse (16 Kio au plus).";
    case 414: return "L’adresse demandée est trop longue.";
    case 415: return "Le corps de la demande doit être du JSON (application/json).";
    case 500: return "Erreur interne du site de démonstration.";
    default: return "La demande a été refusée.";
    }
}

ReponseSite reponseDeRefus(const Refus &refus)
{
    Json corps = Json::object({{"motif", refus.motif}});
    // details stays null unless the refusal sets it. Its members come after motif, and one named
    // motif would replace the text.
    if (refus.details.is_object()) {
        for (const auto &[nom, valeur] : refus.details.items())
            corps[nom] = valeur;
    }
    return ReponseSite{refus.statut, std::move(corps), {}};
}

Json corpsObjet(const RequeteSite &requete)
{
    if (!estJson(requete.typeContenu))
        throw Refus{415, motifPourStatut(415)};
    // The size is tested before parsing, so an oversized body costs no parse; exactly 16384 bytes
    // still passes.
    if (requete.corps.size() > tailleMaxCorps)
        throw Refus{413, motifPourStatut(413)};
    if (sansBlancs(requete.corps).empty())
        return Json::object();
    std::optional<Json> corps = lireJson(requete.corps);
    if (!corps)
        throw Refus{400, "Le corps de la demande n’est pas du JSON valide."};
    if (!corps->is_object())
        throw Refus{400, "Le corps de la demande doit être un objet JSON."};
    // Without the move, the content of the optional would be copied.
    return std::move(*corps);
}

std::string texteExige(const Json &corps, std::string_view nom)
{
    const Json &valeur = membreExige(corps, nom);
    if (!valeur.is_string())
        throw Refus{400, "La demande est mal formée : « " + std::string(nom) + " » doit être un texte."};
    return valeur.get<std::string>();
}

bool booleenExige(const Json &corps, std::string_view nom)
{
    const Json &valeur = membreExige(corps, nom);
    if (!valeur.is_boolean())
        throw Refus{400, "La demande est mal formée : « " + std::string(nom) + " » doit valoir true ou false."};
    return valeur.get<bool>();
}

std::optional<std::string> texteFacultatif(const Json &corps, std::string_view nom)
{
    const auto valeur = corps.find(nom);
    if (valeur == corps.end() || valeur->is_null())
        return std::nullopt;
    return texteExige(corps, nom);
}

std::optional<std::string> valeurTemoin(std::string_view enTete, std::string_view nom)
{
    // Takes one pair per turn and returns the first match. Cutting at the first equals sign keeps
    // later ones in the value: n=a=b gives a=b.
    while (!enTete.empty()) {
        const std::size_t fin = enTete.find(';');
        const std::string_view paire = sansBlancs(enTete.substr(0, fin));
        const std::size_t egal = paire.find('=');
        if (egal != std::string_view::npos && sansBlancs(paire.substr(0, egal)) == nom)
            return std::string(sansBlancs(paire.substr(egal + 1)));
        // Needed to end the loop: npos + 1 wraps to 0, so nothing would be removed from the last
        // pair.
        if (fin == std::string_view::npos)
            break;
        enTete.remove_prefix(fin + 1);
    }
    return std::nullopt;
}

// nom and valeur are written as they are, so neither may contain a semicolon.
std::string temoin(std::string_view nom, std::string_view valeur, std::chrono::seconds duree)
{
    return std::string(nom) + "=" + std::string(valeur) + "; Path=/; Max-Age=" + std::to_string(duree.count())
        + "; Secure; HttpOnly; SameSite=Strict";
}

std::string temoinEfface(std::string_view nom)
{
    // Max-Age=0 makes the browser drop the cookie; the name and Path must match those it was set
    // with, which going through temoin ensures for Path.
    return temoin(nom, "", std::chrono::seconds(0));
}

std::string enMinutes(std::chrono::seconds duree)
{
    // Adding 59 before dividing rounds up: 60 gives 1 and 61 gives 2. The minimum of 1 avoids "0
    // minutes".
    const auto minutes = std::max<long long>(1, (duree.count() + 59) / 60);
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

} // namespace site
