#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace site {

// The fixed, fictitious people and spaces of the demonstration. Nothing here changes while the
// site runs; what changes (sessions, locks, prices) lives elsewhere.

struct PositionDemo
{
    std::string symbole;
    double quantite;
    double prixRevient;
};

struct CarteDemo
{
    std::string id;
    std::string numero;          // full fictitious number, shown only with the card code
    std::string code;            // the card's four-digit code
    std::string titulaire;
    std::string gamme;
    std::string expiration;
    std::string couleur;
    std::string emetteur;
    std::string etat;            // "active" or "gelee"
    bool sansContact;
    double plafond;
    double depense;

    std::string numeroMasque() const;
    bool gelee() const { return etat == "gelee"; }
};

struct MembreDemo
{
    std::string id;
    std::string prenom;
    std::string role;
    bool admin;
    int age;
    std::optional<std::string> codePersonnel;   // absent: a parent has not made one yet
    bool pouvoirsBancaires;
    bool photoReelleAutorisee;
    std::string offre;
    double capitalDepart;
    double liquidites;
    double capitalMax;
    double fraisPayes;
    double impotsPayes;
    std::vector<PositionDemo> positions;
    std::optional<CarteDemo> carte;

    bool mineur() const { return age < 18; }
};

struct EspaceDemo
{
    std::string id;
    std::string code;
    std::string libelle;
    std::string typeCompte;
    std::vector<MembreDemo> membres;

    const MembreDemo *membre(std::string_view id) const;
};

struct TypeDemo
{
    std::string cle;
    std::string libelle;
    std::string description;
    std::string pictogramme;
};

const std::vector<EspaceDemo> &espacesDemo();
const std::vector<TypeDemo> &typesDeCompteDemo();
constexpr int longueurCodeEspace = 8;

// The space whose code this is; spaces and dashes typed inside the code are ignored.
const EspaceDemo *espaceParCode(std::string_view code);

const EspaceDemo *espaceParId(std::string_view id);

// Constant-time comparison, so the time of a refusal says nothing about the code.
bool memeCode(std::string_view a, std::string_view b);

// What the console shows a newcomer: one line per space and member.
std::vector<std::string> codesAEssayer();

} // namespace site
