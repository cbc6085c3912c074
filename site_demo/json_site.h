#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace site {

// Objects keep their members in insertion order so answers read as written.
using Json = nlohmann::ordered_json;

// Strict RFC 8259 reading of a whole text: UTF-8 checked, nesting bounded to 32 levels, numbers that a
// double cannot hold (1e400, 1e-400) refused; of a repeated member the last one counts.
// Nothing when the text is not exactly one such value.
std::optional<Json> lireJson(std::string_view texte);

// Compact JSON text, UTF-8; whole numbers as integers (1000000, never 1000000.0).
std::string ecrireJson(const Json &valeur);

} // namespace site
