/*
 * Looks up and sets members of a Json object and writes a value as compact text. ecrire() hands
 * one string to ecrireDans(), which goes down through arrays and objects and appends to it, with
 * ecrireTexte() and ecrireNombre() for the leaves. Object members are searched in order.
 */
#include "json_site.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace site {

namespace {

void ecrireTexte(std::string &sortie, const std::string &texte)
{
    sortie += '"';
    for (const char c : texte) {
        // Where char is signed, UTF-8 bytes would be negative and pass for control characters;
        // unsigned, they are copied as they are.
        const auto octet = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            sortie += '\\';
            sortie += c;
        } else if (c == '\n') {
            sortie += "\\n";
        } else if (octet < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", octet);
            sortie += code;
        } else {
            sortie += c;
        }
    }
    sortie += '"';
}

void ecrireNombre(std::string &sortie, double valeur)
{
    // JSON has no notation for NaN or infinities.
    if (!std::isfinite(valeur)) {
        sortie += "null";
        return;
    }
    char tampon[32];
    // Whole amounts read better as 1000000 than as 1e+06.
    const bool entier = std::trunc(valeur) == valeur && std::fabs(valeur) < 1e15;
    // The 1e15 bound keeps the cast within long long. Other values get the shortest text that
    // reads back as the same double, so 2.50 is written 2.5.
    const auto [fin, erreur] = entier
        ? std::to_chars(tampon, tampon + sizeof tampon, static_cast<long long>(valeur))
        : std::to_chars(tampon, tampon + sizeof tampon, valeur);
    sortie.append(tampon, erreur == std::errc() ? fin : tampon);
}

} // namespace

const Json *Json::membre(std::string_view nom) const
{
    if (const Objet *membres = objet()) {
        for (const auto &[cle, valeur] : *membres) {
            if (cle == nom)
                return &valeur;
        }
    }
    return nullptr;
}

// Replacing keeps the member's place. On a value that is neither null nor an object, std::get
// throws std::bad_variant_access.
Json &Json::poser(std::string nom, Json valeur)
{
    if (estNul())
        m_valeur = Objet{};
    Objet &membres = std::get<Objet>(m_valeur);
    for (auto &[cle, existant] : membres) {
        if (cle == nom) {
            existant = std::move(valeur);
            return *this;
        }
    }
    membres.emplace_back(std::move(nom), std::move(valeur));
    return *this;
}

std::string Json::ecrire() const
{
    std::string sortie;
    ecrireDans(sortie);
    return sortie;
}

void Json::ecrireDans(std::string &sortie) const
{
    if (estNul()) {
        sortie += "null";
    } else if (const bool *b = booleen()) {
        sortie += *b ? "true" : "false";
    } else if (const double *n = nombre()) {
        ecrireNombre(sortie, *n);
    } else if (const std::string *t = texte()) {
        ecrireTexte(sortie, *t);
    } else if (const Tableau *elements = tableau()) {
        sortie += '[';
        for (std::size_t i = 0; i < elements->size(); ++i) {
            if (i > 0)
                sortie += ',';
            (*elements)[i].ecrireDans(sortie);
        }
        sortie += ']';
    } else {
        sortie += '{';
        bool premier = true;
        // The other five alternatives are ruled out above, so objet() is not null here.
        for (const auto &[cle, valeur] : *objet()) {
            if (!premier)
                sortie += ',';
            premier = false;
            ecrireTexte(sortie, cle);
            sortie += ':';
            valeur.ecrireDans(sortie);
        }
        sortie += '}';
    }
}

} // namespace site
