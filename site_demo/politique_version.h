#pragma once

#include "json_site.h"

#include <optional>
#include <string>
#include <string_view>

namespace site {

// What "/api/version" announces, chosen when the site starts.
enum class PolitiqueVersion {
    aucune,            // the installed version is current
    proposer,          // a newer version is offered
    imposerParSession, // a security update that may close sessions: forced
    imposerParMinimum, // the installed version is below the minimum still allowed: forced
};

std::optional<PolitiqueVersion> politiqueDepuisNom(std::string_view nom);
std::string nomDePolitique(PolitiqueVersion politique);

// The answer of "/api/version"; download addresses point under `base` (no trailing "/").
Json reponseVersion(PolitiqueVersion politique, const std::string &base);

} // namespace site
