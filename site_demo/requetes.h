#pragma once

#include "json_site.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// One request as the operations see it, whatever carried it.
struct RequeteSite
{
    std::string methode;
    std::string chemin;
    std::string typeContenu;   // the Content-Type header, empty when absent
    std::string cookie;        // the Cookie header(s), empty when absent
    std::string corps;
};

struct ReponseSite
{
    int statut = 200;
    Json corps;
    std::vector<std::string> temoins;   // Set-Cookie values, in order
};

// A refusal raised anywhere in an operation; it becomes a JSON answer {"motif": ...}.
struct Refus
{
    int statut;
    std::string motif;
    Json details = nullptr;   // extra members merged into the answer
};

constexpr std::size_t tailleMaxCorps = 16 * 1024;

ReponseSite reponseDeRefus(const Refus &refus);
std::string motifPourStatut(int statut);

// The body of a POST as a JSON object; an empty body counts as {}. Throws Refus.
Json corpsObjet(const RequeteSite &requete);
// A member that must be present as a text / a boolean. Throws Refus.
std::string texteExige(const Json &corps, std::string_view nom);
bool booleenExige(const Json &corps, std::string_view nom);
// A member that may be absent or null, else must be a text. Throws Refus.
std::optional<std::string> texteFacultatif(const Json &corps, std::string_view nom);

// The value of a cookie in a Cookie header, or nothing.
std::optional<std::string> valeurTemoin(std::string_view enTete, std::string_view nom);
// A session cookie for this site alone: HTTPS only, out of scripts' reach, never sent cross-site.
std::string temoin(std::string_view nom, std::string_view valeur, std::chrono::seconds duree);
std::string temoinEfface(std::string_view nom);

// "15 minutes", "1 minute": a duration rounded up to whole minutes.
std::string enMinutes(std::chrono::seconds duree);

} // namespace site
