#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace site {

// A small JSON value: enough to read request bodies strictly and to write answers.
// Objects keep their members in insertion order so answers read as written.
class Json
{
public:
    using Tableau = std::vector<Json>;
    using Objet = std::vector<std::pair<std::string, Json>>;

    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool valeur) : m_valeur(valeur) {}
    Json(int valeur) : m_valeur(static_cast<double>(valeur)) {}
    Json(std::int64_t valeur) : m_valeur(static_cast<double>(valeur)) {}
    Json(double valeur) : m_valeur(valeur) {}
    Json(const char *valeur) : m_valeur(std::string(valeur)) {}
    Json(std::string valeur) : m_valeur(std::move(valeur)) {}
    Json(Tableau valeur) : m_valeur(std::move(valeur)) {}
    Json(Objet valeur) : m_valeur(std::move(valeur)) {}

    bool estNul() const { return std::holds_alternative<std::nullptr_t>(m_valeur); }
    bool estObjet() const { return std::holds_alternative<Objet>(m_valeur); }
    const bool *booleen() const { return std::get_if<bool>(&m_valeur); }
    const double *nombre() const { return std::get_if<double>(&m_valeur); }
    const std::string *texte() const { return std::get_if<std::string>(&m_valeur); }
    const Tableau *tableau() const { return std::get_if<Tableau>(&m_valeur); }
    const Objet *objet() const { return std::get_if<Objet>(&m_valeur); }

    // The member of an object, or nullptr when absent or when this is not an object.
    const Json *membre(std::string_view nom) const;
    // Adds or replaces a member; turns a null value into an object first.
    Json &poser(std::string nom, Json valeur);

    // Compact JSON text, UTF-8.
    std::string ecrire() const;

    // Strict RFC 8259 reading of a whole text (UTF-8 checked, nesting bounded).
    // Nothing when the text is not exactly one JSON value.
    static std::optional<Json> lire(std::string_view texte);

private:
    void ecrireDans(std::string &sortie) const;

    std::variant<std::nullptr_t, bool, double, std::string, Tableau, Objet> m_valeur;
};

} // namespace site
