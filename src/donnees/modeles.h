#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Tolerant readers of the server's JSON: they never fail. An absent member is passed as
// QJsonValue::Undefined (what QJsonObject::value gives for a missing key); JSON null reads like it.
//
// Every reader that falls back on a value's text form uses the same one: a text as is, a whole
// number in decimal ("12"), another number in its shortest round-trip form ("12.5", "1e+20",
// "NaN", "Infinity", "-Infinity"), a boolean as "true"/"false", an array or object as compact JSON.

// A number, or the text form parsed as a decimal real ("-1.5e3", ".5", " 2.5 ", "NaN",
// "-Infinity"); 0 when that fails. A text beyond the range of a double gives ±infinity or 0,
// as rounding it would.
double decimal(const QJsonValue &valeur);
// True only for JSON true, the number 1, and the exact texts "1" and "true".
bool booleen(const QJsonValue &valeur);
// The trimmed text form; absent for absent, null and blank values.
std::optional<QString> texte(const QJsonValue &valeur);
// A whole number as is; another number truncated toward zero and saturated to the 64-bit range
// (NaN gives 0); otherwise the text form parsed as decimal digits with an optional sign, 0 when
// that fails, including a text whose value does not fit in 64 bits.
std::int64_t entier(const QJsonValue &valeur);
QJsonObject carteDe(const QJsonValue &valeur);
QList<QJsonObject> listeDeCartes(const QJsonValue &valeur);
// The first user-perceived character of the trimmed text, upper-cased; "?" when blank.
QString initialeDe(const QString &texte);

// Every field has an initializer so that a designated initializer may leave any of them out
// (GCC's -Wmissing-field-initializers stays quiet then).

struct TypeDeCompte
{
    QString cle{};
    QString libelle{};
    std::optional<QString> description{};
    std::optional<std::int64_t> longueurCode{};
    std::optional<QString> pictogramme{};

    static TypeDeCompte depuisJson(const QJsonObject &objet);
    friend bool operator==(const TypeDeCompte &, const TypeDeCompte &) = default;
};

struct Espace
{
    QString libelle{};
    QString typeCompte{};

    bool ouvreLApplicationFamiliale() const;
    // Takes the whole answer of the space opening.
    static std::optional<Espace> depuisJson(const QJsonObject &reponse);
    friend bool operator==(const Espace &, const Espace &) = default;
};

struct Membre
{
    QString id{};
    QString prenom{};
    std::optional<QString> role{};
    bool admin = false;
    QString codeType{};
    bool aUnCode = true;

    static std::optional<Membre> depuisJson(const QJsonObject &objet);
    friend bool operator==(const Membre &, const Membre &) = default;
};

struct OuvertureEspace
{
    Espace espace{};
    QList<Membre> membres{};
    bool appareilMemorise = false;

    static std::optional<OuvertureEspace> depuisJson(const QJsonObject &reponse);
    friend bool operator==(const OuvertureEspace &, const OuvertureEspace &) = default;
};

struct Profil
{
    QString prenom{};
    std::optional<std::int64_t> age{};
    QString deviseAffichage{};

    static std::optional<Profil> depuisJson(const QJsonObject &objet);
    friend bool operator==(const Profil &, const Profil &) = default;
};

struct Pouvoirs
{
    bool administrateur = false;
    bool pouvoirsBancaires = false;
    bool mineur = false;
    bool photoReelleAutorisee = false;
    std::optional<QString> offre{};
    std::optional<QString> role{};

    static Pouvoirs depuisJson(const QJsonValue &valeur);
    friend bool operator==(const Pouvoirs &, const Pouvoirs &) = default;
};

struct Instrument
{
    QString symbole{};
    QString nom{};
    double prix = 0;
    std::optional<double> variation{};
    std::optional<QString> secteur{};

    static std::optional<Instrument> depuisJson(const QJsonObject &objet);
    friend bool operator==(const Instrument &, const Instrument &) = default;
};

struct CarteBancaire
{
    std::optional<QString> id{};
    QString numeroMasque{};
    std::optional<QString> titulaire{};
    std::optional<QString> gamme{};
    std::optional<QString> expiration{};
    std::optional<QString> couleur{};
    std::optional<QString> banque{};
    std::optional<QString> reseau{};
    std::optional<QString> emetteur{};
    std::optional<bool> sansContact{};
    std::optional<QString> etat{};
    std::optional<double> plafond{};
    std::optional<double> depense{};
    std::optional<bool> geleeDeclaree{};

    bool gelee() const;
    std::optional<QString> gammeAffichee() const;

    static CarteBancaire depuisJson(const QJsonValue &valeur);
    friend bool operator==(const CarteBancaire &, const CarteBancaire &) = default;
};
