/*
 * Turns decoded JSON answers into the records the client works with. Each depuisJson takes its
 * members through the json:: readers and fills a gap with a second member name, a default, or an
 * empty optional where absence has to stay visible. Espace, Membre, Profil and Instrument give
 * nothing without their identifying text, while TypeDeCompte, Pouvoirs and CarteBancaire always
 * give a record. OuvertureEspace builds on Espace and Membre: without a space there is no opening,
 * but a rejected member costs only itself.
 */
#include "donnees/modeles.h"

#include "json/lecteurs.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace {

// Members whose absence the records keep apart from a default: missing and null alike.
bool estDonne(const QJsonValue &valeur)
{
    return !valeur.isUndefined() && !valeur.isNull();
}

// The reader runs only on a value that is present, and should return a plain value: one that
// itself returns an optional would nest two. A present value of the wrong type still counts as
// given and holds whatever the reader makes of it.
template <typename Lecteur>
auto siDonne(const QJsonValue &valeur, Lecteur lecteur) -> std::optional<decltype(lecteur(valeur))>
{
    if (!estDonne(valeur))
        return std::nullopt;
    return lecteur(valeur);
}

// The first member wins whenever it reads as a text; the second is looked at only otherwise, so
// callers pass the preferred name first.
std::optional<QString> premierTexte(const QJsonValue &valeur, const QJsonValue &repli)
{
    if (auto lu = json::texte(valeur))
        return lu;
    return json::texte(repli);
}

// The same for a text that is only shown: bounded (json::affichable). Identifiers sent back to
// the server (a member's id, an account type's key) and the values compared with fixed words
// are read whole.
std::optional<QString> premierTexteAffiche(const QJsonValue &valeur, const QJsonValue &repli)
{
    if (auto lu = json::texteAffiche(valeur))
        return lu;
    return json::texteAffiche(repli);
}

} // namespace

QString initialeDe(const QString &nom)
{
    const QString nettoye = nom.trimmed();
    if (nettoye.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme, not at a QChar: an "e" followed by a combining accent, or an emoji made
    // of a surrogate pair, stays whole where left(1) would split it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, nettoye);
    // toNextBoundary gives -1 when it finds no boundary; the test on fin below then keeps the
    // whole text.
    const qsizetype fin = graphemes.toNextBoundary();
    // QString::toUpper applies the full, locale-independent mapping ("ß" gives "SS").
    return nettoye.left(fin > 0 ? fin : nettoye.size()).toUpper();
}

TypeDeCompte TypeDeCompte::depuisJson(const QJsonObject &objet)
{
    // An empty object still gives a usable type, with the key "familial" and the label "Espace".
    // longueurCode stays empty rather than 0, so that an undeclared length can be told apart.
    return {
        .cle = premierTexte(objet.value(u"id"), objet.value(u"cle")).value_or(QStringLiteral("familial")),
        .libelle = json::texteAffiche(objet.value(u"libelle")).value_or(QStringLiteral("Espace")),
        .description = json::texteAffiche(objet.value(u"description")),
        .longueurCode = siDonne(objet.value(u"longueur_code"), json::entier),
        .pictogramme = json::texte(objet.value(u"pictogramme")),
    };
}

bool Espace::ouvreLApplicationFamiliale() const
{
    // Only the exact word "scolaire" is excluded; an unknown type counts as family, in line with
    // the default that depuisJson sets.
    return typeCompte != u"scolaire";
}

std::optional<Espace> Espace::depuisJson(const QJsonObject &reponse)
{
    // A missing or non-object "espace" reads as an empty object, so it ends at the id test below
    // like a space without an id.
    const QJsonObject espace = json::carteDe(reponse.value(u"espace"));
    // The id only proves that a space was opened; nothing else uses it.
    if (!json::texte(espace.value(u"id")))
        return std::nullopt;
    return Espace{
        .libelle = json::texteAffiche(espace.value(u"libelle")).value_or(QStringLiteral("Espace")),
        .typeCompte = json::texte(espace.value(u"type_compte")).value_or(QStringLiteral("familial")),
    };
}

std::optional<Membre> Membre::depuisJson(const QJsonObject &objet)
{
    const auto id = premierTexte(objet.value(u"id"), objet.value(u"membre_id"));
    if (!id)
        return std::nullopt;
    // A member whose a_un_code is missing or null is taken to have a code; only a present value
    // goes through the reader.
    return Membre{
        .id = *id,
        .prenom = premierTexteAffiche(objet.value(u"prenom"), objet.value(u"prenom_affiche")).value_or(QStringLiteral("Membre")),
        .role = json::texteAffiche(objet.value(u"role")),
        .admin = json::booleen(objet.value(u"admin")),
        .codeType = json::texte(objet.value(u"code_type")).value_or(QStringLiteral("chiffres")),
        .aUnCode = siDonne(objet.value(u"a_un_code"), json::booleen).value_or(true),
    };
}

std::optional<OuvertureEspace> OuvertureEspace::depuisJson(const QJsonObject &reponse)
{
    const auto espace = Espace::depuisJson(reponse);
    if (!espace)
        return std::nullopt;
    QList<Membre> membres;
    // Members without an id are left out and the others keep their order: three objects of which
    // the second has no id give a list of two. Equal ids are not merged.
    for (const QJsonObject &objet : json::listeDeCartes(reponse.value(u"membres"))) {
        if (auto membre = Membre::depuisJson(objet))
            membres.append(std::move(*membre));
    }
    return OuvertureEspace{
        .espace = *espace,
        .membres = std::move(membres),
        .appareilMemorise = json::booleen(reponse.value(u"appareil_memorise")),
    };
}

std::optional<Profil> Profil::depuisJson(const QJsonObject &objet)
{
    // The id is required but not kept in the record.
    if (!json::texte(objet.value(u"id")))
        return std::nullopt;
    return Profil{
        .prenom = json::texteAffiche(objet.value(u"prenom")).value_or(QStringLiteral("Profil")),
        .age = siDonne(objet.value(u"age"), json::entier),
        .deviseAffichage = json::texte(objet.value(u"devise_affichage")).value_or(QStringLiteral("EUR")),
    };
}

Pouvoirs Pouvoirs::depuisJson(const QJsonValue &valeur)
{
    // A value that is not an object is read as one with no members, which leaves offre and role
    // empty.
    const QJsonObject objet = json::carteDe(valeur);
    return {
        .administrateur = json::booleen(objet.value(u"administrateur")),
        .pouvoirsBancaires = json::booleen(objet.value(u"pouvoirs_bancaires")),
        .mineur = json::booleen(objet.value(u"mineur")),
        .photoReelleAutorisee = json::booleen(objet.value(u"photo_reelle_autorisee")),
        .offre = json::texteAffiche(objet.value(u"offre")),
        .role = json::texteAffiche(objet.value(u"role")),
    };
}

std::optional<Instrument> Instrument::depuisJson(const QJsonObject &objet)
{
    const auto symbole = premierTexte(objet.value(u"symbole"), objet.value(u"id"));
    if (!symbole)
        return std::nullopt;
    // variation_pct is used only when variation is missing or null. A change of 0 is a given
    // value: 0 in variation and 1.5 in variation_pct keeps 0. With neither, the optional stays
    // empty, so an unknown change differs from no change.
    auto variation = siDonne(objet.value(u"variation"), json::decimal);
    if (!variation)
        variation = siDonne(objet.value(u"variation_pct"), json::decimal);
    // The symbol stays whole as the identifier, but is bounded when it stands in for the name.
    return Instrument{
        .symbole = *symbole,
        .nom = json::texteAffiche(objet.value(u"nom")).value_or(json::affichable(*symbole)),
        .prix = json::decimal(objet.value(u"prix")),
        .variation = variation,
        .secteur = json::texteAffiche(objet.value(u"secteur")),
    };
}

CarteBancaire CarteBancaire::depuisJson(const QJsonValue &valeur)
{
    const QJsonObject objet = json::carteDe(valeur);
    // No member is required. Without a masked number the card gets sixteen bullets in groups of
    // four; the other members stay optional, so an undeclared contactless flag differs from a
    // false one.
    return {
        .id = json::texte(objet.value(u"id")),
        .numeroMasque = premierTexteAffiche(objet.value(u"numero_masque"), objet.value(u"masque"))
                            .value_or(QStringLiteral("\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022 "
                                                     "\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022")),
        .titulaire = premierTexteAffiche(objet.value(u"titulaire"), objet.value(u"nom")),
        .gamme = json::texteAffiche(objet.value(u"gamme")),
        .expiration = json::texteAffiche(objet.value(u"expiry")),
        .couleur = json::texte(objet.value(u"couleur")),
        .banque = json::texteAffiche(objet.value(u"banque")),
        .reseau = json::texteAffiche(objet.value(u"reseau")),
        .emetteur = json::texteAffiche(objet.value(u"emetteur")),
        .sansContact = siDonne(objet.value(u"sans_contact"), json::booleen),
        .etat = json::texteAffiche(objet.value(u"etat")),
        .plafond = siDonne(objet.value(u"plafond"), json::decimal),
        .depense = siDonne(objet.value(u"depense"), json::decimal),
        .geleeDeclaree = siDonne(objet.value(u"gelee"), json::booleen),
    };
}

// Either source is enough: a true flag or the state "gelee". An absent state equals no word, so a
// card with neither is not frozen.
bool CarteBancaire::gelee() const
{
    // A declared false flag does not thaw a card whose state says frozen.
    return geleeDeclaree.value_or(false) || etat == QStringLiteral("gelee");
}

std::optional<QString> CarteBancaire::gammeAffichee() const
{
    // Absent and blank are treated alike: a gamme of spaces gives nothing, and " gold " gives
    // "GOLD".
    const QString nettoyee = gamme.value_or(QString()).trimmed();
    if (nettoyee.isEmpty())
        return std::nullopt;
    return nettoyee.toUpper();
}
