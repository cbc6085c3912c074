#pragma once

#include "donnees_demo.h"
#include "json_site.h"
#include "marche_simule.h"

#include <vector>

namespace site {

// The JSON the operations answer with, built from the demonstration's data.

Json typesDeCompteJson();
Json espaceOuvertJson(const EspaceDemo &espace, bool appareilMemorise);
Json typeCodeJson(const MembreDemo &membre);

// "/api/etat": profile, rights and the session dashboard valued at the given quotes.
Json etatJson(const MembreDemo &membre, const std::vector<Cote> &cotes);
Json marcheJson(const std::vector<Cote> &cotes);
Json carteJson(const CarteDemo &carte);

} // namespace site
