#include "json_site.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace site {

namespace {

// Bodies come from anyone who can reach the port: bound the depth.
constexpr std::size_t profondeurMax = 32;

// Builds the value as the parser reads it. A handler rather than parse()'s callback, because only
// here does a number arrive with its text: an underflow (1e-400) reaches the callback as a plain 0.
class Lecteur final : public nlohmann::json_sax<Json>
{
public:
    std::optional<Json> racine;

    bool null() override { return poser(nullptr); }
    bool boolean(bool valeur) override { return poser(valeur); }
    bool number_integer(number_integer_t valeur) override { return poser(valeur); }
    bool number_unsigned(number_unsigned_t valeur) override { return poser(valeur); }
    bool number_float(number_float_t valeur, const string_t &texte) override
    {
        // The parser refuses an overflow itself; from_chars also reports an underflow.
        double relu = 0;
        const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), relu);
        return erreur == std::errc() && poser(valeur);
    }
    bool string(string_t &valeur) override { return poser(std::move(valeur)); }
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override { return ouvrir(Json::object()); }
    bool key(string_t &nom) override
    {
        m_cle = std::move(nom);
        return true;
    }
    bool end_object() override { return fermer(); }
    bool start_array(std::size_t) override { return ouvrir(Json::array()); }
    bool end_array() override { return fermer(); }
    bool parse_error(std::size_t, const std::string &, const Json::exception &) override
    {
        return false;
    }

private:
    // Places a value in the open container (a repeated member replaces the earlier one in its place).
    Json *placer(Json valeur)
    {
        if (m_ouverts.size() > profondeurMax)
            return nullptr;
        if (m_ouverts.empty())
            return &racine.emplace(std::move(valeur));
        Json &parent = *m_ouverts.back();
        if (parent.is_array()) {
            parent.push_back(std::move(valeur));
            return &parent.back();
        }
        return &(parent[m_cle] = std::move(valeur));
    }
    bool poser(Json valeur) { return placer(std::move(valeur)) != nullptr; }
    bool ouvrir(Json conteneur)
    {
        Json *place = placer(std::move(conteneur));
        if (place)
            m_ouverts.push_back(place);
        return place != nullptr;
    }
    bool fermer()
    {
        m_ouverts.pop_back();
        return true;
    }

    // Parents never grow while a child is open, so these stay valid.
    std::vector<Json *> m_ouverts;
    std::string m_cle;
};

void entiersSansDecimale(Json &valeur)
{
    if (valeur.is_number_float()) {
        const double nombre = valeur.get<double>();
        if (std::trunc(nombre) == nombre && std::fabs(nombre) < 1e15)
            valeur = static_cast<std::int64_t>(nombre);
    } else if (valeur.is_structured()) {
        for (Json &element : valeur)
            entiersSansDecimale(element);
    }
}

} // namespace

std::optional<Json> lireJson(std::string_view texte)
{
    Lecteur lecteur;
    if (!Json::sax_parse(texte, &lecteur, Json::input_format_t::json, true) || !lecteur.racine)
        return std::nullopt;
    return std::move(lecteur.racine);
}

std::string ecrireJson(const Json &valeur)
{
    Json copie = valeur;
    entiersSansDecimale(copie);
    return copie.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace site
