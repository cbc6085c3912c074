#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The records of the server's answers, each built only by its reader (depuisJson), which reads the
// members with the tolerant readers of json/lecteurs.h: a reader never fails, and a record whose
// identifying member is missing is not produced.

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
