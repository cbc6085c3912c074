#include "donnees/modeles.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// Qt keeps a whole JSON number as a 64-bit integer and any other as a double; only the integer
// is exact beyond 2^53, so it must not go through a double.
bool estEntierJson(const QJsonValue &valeur)
{
    return valeur.isDouble() && QCborValue::fromJsonValue(valeur).isInteger();
}

QString formeDuReel(double reel)
{
    if (std::isnan(reel))
        return QStringLiteral("NaN");
    if (std::isinf(reel))
        return reel > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Shortest round-trip form, the one Qt's JSON writer uses: decimal() reads it back exactly.
    return QString::number(reel, 'g', QLocale::FloatingPointShortest);
}

QString formeTexte(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::String:
        return valeur.toString();
    case QJsonValue::Bool:
        return valeur.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return estEntierJson(valeur) ? QString::number(valeur.toInteger()) : formeDuReel(valeur.toDouble());
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valeur.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valeur.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// The compact JSON of an array or object starts with a bracket: it never reads as a number,
// so the numeric readers need not write it out.
bool estConteneur(const QJsonValue &valeur)
{
    return valeur.isArray() || valeur.isObject();
}

// Splits one leading sign off a trimmed text: (negative, the rest).
std::pair<bool, QStringView> separerSigne(QStringView texte)
{
    if (texte.startsWith(u'+') || texte.startsWith(u'-'))
        return {texte.front() == u'-', texte.sliced(1)};
    return {false, texte};
}

bool commenceParUnChiffre(QStringView texte, bool pointAdmis)
{
    if (texte.isEmpty())
        return false;
    const QChar c = texte.front();
    return (c >= u'0' && c <= u'9') || (pointAdmis && c == u'.');
}

// from_chars reports a value beyond a double's range without giving one: the decimal exponent
// of the leading significant digit tells an overflow (infinity) from an underflow (zero).
// The text is unsigned and already accepted by from_chars.
bool depasseVersLeHaut(std::string_view nombre)
{
    const std::size_t e = nombre.find_first_of("eE");
    const std::string_view mantisse = nombre.substr(0, e);
    std::int64_t exposant = 0;
    if (e != std::string_view::npos) {
        auto [negatif, puissance] = std::pair{false, nombre.substr(e + 1)};
        if (!puissance.empty() && (puissance.front() == '+' || puissance.front() == '-')) {
            negatif = puissance.front() == '-';
            puissance.remove_prefix(1);
        }
        // Saturated: far beyond any double's exponent, and no overflow of our own.
        for (const char c : puissance)
            exposant = std::min<std::int64_t>(exposant * 10 + (c - '0'), 1'000'000'000'000);
        if (negatif)
            exposant = -exposant;
    }
    const std::size_t point = mantisse.find('.');
    const std::string_view partieEntiere = mantisse.substr(0, point);
    const std::size_t premier = partieEntiere.find_first_not_of('0');
    std::int64_t rang = 0;
    if (premier != std::string_view::npos) {
        rang = static_cast<std::int64_t>(partieEntiere.size() - premier) - 1;
    } else if (point != std::string_view::npos) {
        const std::size_t zeros = mantisse.substr(point + 1).find_first_not_of('0');
        rang = -static_cast<std::int64_t>(zeros) - 1;
    }
    return rang + exposant > 0;
}

std::optional<double> lireReel(const QString &brut)
{
    const QString nettoye = brut.trimmed();
    const auto [negatif, reste] = separerSigne(nettoye);
    const double signe = negatif ? -1.0 : 1.0;
    if (reste == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (reste == u"Infinity")
        return signe * std::numeric_limits<double>::infinity();
    // from_chars alone would also take "inf", "nan" and a second sign.
    if (!commenceParUnChiffre(reste, true))
        return std::nullopt;
    // Anything outside ASCII becomes '?', which from_chars refuses.
    const QByteArray octets = reste.toLatin1();
    double reel = 0;
    const auto [fin, erreur] = std::from_chars(octets.cbegin(), octets.cend(), reel);
    if (fin != octets.cend())
        return std::nullopt;
    if (erreur == std::errc::result_out_of_range)
        reel = depasseVersLeHaut({octets.cbegin(), octets.cend()}) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (erreur != std::errc{})
        return std::nullopt;
    return signe * reel;
}

std::optional<std::int64_t> lireEntier(const QString &brut)
{
    const QString nettoye = brut.trimmed();
    const auto [negatif, chiffres] = separerSigne(nettoye);
    if (!commenceParUnChiffre(chiffres, false))
        return std::nullopt;
    // The sign goes back in front of the digits so that the lowest 64-bit value reads too.
    const QByteArray octets = (negatif ? QByteArray("-") : QByteArray()) + chiffres.toLatin1();
    std::int64_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(octets.cbegin(), octets.cend(), valeur);
    if (erreur != std::errc{} || fin != octets.cend())
        return std::nullopt;
    return valeur;
}

// A double cast to an integer outside the integer's range is undefined: saturate instead.
std::int64_t tronquerSature(double reel)
{
    constexpr double deuxPuissance63 = 9223372036854775808.0;
    if (std::isnan(reel))
        return 0;
    if (reel >= deuxPuissance63)
        return std::numeric_limits<std::int64_t>::max();
    if (reel < -deuxPuissance63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(reel);
}

// Members whose absence the records keep apart from a default: missing and null alike.
bool estDonne(const QJsonValue &valeur)
{
    return !valeur.isUndefined() && !valeur.isNull();
}

template <typename Lecteur>
auto siDonne(const QJsonValue &valeur, Lecteur lecteur) -> std::optional<decltype(lecteur(valeur))>
{
    if (!estDonne(valeur))
        return std::nullopt;
    return lecteur(valeur);
}

std::optional<QString> premierTexte(const QJsonValue &valeur, const QJsonValue &repli)
{
    if (auto lu = texte(valeur))
        return lu;
    return texte(repli);
}

} // namespace

double decimal(const QJsonValue &valeur)
{
    if (valeur.isDouble())
        return valeur.toDouble();
    if (estConteneur(valeur))
        return 0;
    return lireReel(formeTexte(valeur)).value_or(0);
}

bool booleen(const QJsonValue &valeur)
{
    switch (valeur.type()) {
    case QJsonValue::Bool:
        return valeur.toBool();
    case QJsonValue::Double:
        return valeur.toDouble() == 1.0;
    case QJsonValue::String:
        return valeur.toString() == u"1" || valeur.toString() == u"true";
    default:
        return false;
    }
}

std::optional<QString> texte(const QJsonValue &valeur)
{
    const QString nettoye = formeTexte(valeur).trimmed();
    if (nettoye.isEmpty())
        return std::nullopt;
    return nettoye;
}

std::int64_t entier(const QJsonValue &valeur)
{
    if (estEntierJson(valeur))
        return valeur.toInteger();
    if (valeur.isDouble())
        return tronquerSature(valeur.toDouble());
    if (estConteneur(valeur))
        return 0;
    return lireEntier(formeTexte(valeur)).value_or(0);
}

QJsonObject carteDe(const QJsonValue &valeur)
{
    return valeur.isObject() ? valeur.toObject() : QJsonObject();
}

QList<QJsonObject> listeDeCartes(const QJsonValue &valeur)
{
    QList<QJsonObject> cartes;
    if (!valeur.isArray())
        return cartes;
    const QJsonArray elements = valeur.toArray();
    for (const QJsonValue &element : elements) {
        if (element.isObject())
            cartes.append(element.toObject());
    }
    return cartes;
}

QString initialeDe(const QString &nom)
{
    const QString nettoye = nom.trimmed();
    if (nettoye.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, nettoye);
    const qsizetype fin = graphemes.toNextBoundary();
    // QString::toUpper applies the full, locale-independent mapping ("ß" gives "SS").
    return nettoye.left(fin > 0 ? fin : nettoye.size()).toUpper();
}

TypeDeCompte TypeDeCompte::depuisJson(const QJsonObject &objet)
{
    return {
        .cle = premierTexte(objet.value(u"id"), objet.value(u"cle")).value_or(QStringLiteral("familial")),
        .libelle = texte(objet.value(u"libelle")).value_or(QStringLiteral("Espace")),
        .description = texte(objet.value(u"description")),
        .longueurCode = siDonne(objet.value(u"longueur_code"), entier),
        .pictogramme = texte(objet.value(u"pictogramme")),
    };
}

bool Espace::ouvreLApplicationFamiliale() const
{
    return typeCompte != u"scolaire";
}

std::optional<Espace> Espace::depuisJson(const QJsonObject &reponse)
{
    const QJsonObject espace = carteDe(reponse.value(u"espace"));
    // The id only proves that a space was opened; nothing else uses it.
    if (!texte(espace.value(u"id")))
        return std::nullopt;
    return Espace{
        .libelle = texte(espace.value(u"libelle")).value_or(QStringLiteral("Espace")),
        .typeCompte = texte(espace.value(u"type_compte")).value_or(QStringLiteral("familial")),
    };
}

std::optional<Membre> Membre::depuisJson(const QJsonObject &objet)
{
    const auto id = premierTexte(objet.value(u"id"), objet.value(u"membre_id"));
    if (!id)
        return std::nullopt;
    return Membre{
        .id = *id,
        .prenom = premierTexte(objet.value(u"prenom"), objet.value(u"prenom_affiche")).value_or(QStringLiteral("Membre")),
        .role = texte(objet.value(u"role")),
        .admin = booleen(objet.value(u"admin")),
        .codeType = texte(objet.value(u"code_type")).value_or(QStringLiteral("chiffres")),
        .aUnCode = siDonne(objet.value(u"a_un_code"), booleen).value_or(true),
    };
}

std::optional<OuvertureEspace> OuvertureEspace::depuisJson(const QJsonObject &reponse)
{
    const auto espace = Espace::depuisJson(reponse);
    if (!espace)
        return std::nullopt;
    QList<Membre> membres;
    for (const QJsonObject &objet : listeDeCartes(reponse.value(u"membres"))) {
        if (auto membre = Membre::depuisJson(objet))
            membres.append(std::move(*membre));
    }
    return OuvertureEspace{
        .espace = *espace,
        .membres = std::move(membres),
        .appareilMemorise = booleen(reponse.value(u"appareil_memorise")),
    };
}

std::optional<Profil> Profil::depuisJson(const QJsonObject &objet)
{
    if (!texte(objet.value(u"id")))
        return std::nullopt;
    return Profil{
        .prenom = texte(objet.value(u"prenom")).value_or(QStringLiteral("Profil")),
        .age = siDonne(objet.value(u"age"), entier),
        .deviseAffichage = texte(objet.value(u"devise_affichage")).value_or(QStringLiteral("EUR")),
    };
}

Pouvoirs Pouvoirs::depuisJson(const QJsonValue &valeur)
{
    const QJsonObject objet = carteDe(valeur);
    return {
        .administrateur = booleen(objet.value(u"administrateur")),
        .pouvoirsBancaires = booleen(objet.value(u"pouvoirs_bancaires")),
        .mineur = booleen(objet.value(u"mineur")),
        .photoReelleAutorisee = booleen(objet.value(u"photo_reelle_autorisee")),
        .offre = texte(objet.value(u"offre")),
        .role = texte(objet.value(u"role")),
    };
}

std::optional<Instrument> Instrument::depuisJson(const QJsonObject &objet)
{
    const auto symbole = premierTexte(objet.value(u"symbole"), objet.value(u"id"));
    if (!symbole)
        return std::nullopt;
    auto variation = siDonne(objet.value(u"variation"), decimal);
    if (!variation)
        variation = siDonne(objet.value(u"variation_pct"), decimal);
    return Instrument{
        .symbole = *symbole,
        .nom = texte(objet.value(u"nom")).value_or(*symbole),
        .prix = decimal(objet.value(u"prix")),
        .variation = variation,
        .secteur = texte(objet.value(u"secteur")),
    };
}

CarteBancaire CarteBancaire::depuisJson(const QJsonValue &valeur)
{
    const QJsonObject objet = carteDe(valeur);
    return {
        .id = texte(objet.value(u"id")),
        .numeroMasque = premierTexte(objet.value(u"numero_masque"), objet.value(u"masque"))
                            .value_or(QStringLiteral("\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022 "
                                                     "\u2022\u2022\u2022\u2022 \u2022\u2022\u2022\u2022")),
        .titulaire = premierTexte(objet.value(u"titulaire"), objet.value(u"nom")),
        .gamme = texte(objet.value(u"gamme")),
        .expiration = texte(objet.value(u"expiry")),
        .couleur = texte(objet.value(u"couleur")),
        .banque = texte(objet.value(u"banque")),
        .reseau = texte(objet.value(u"reseau")),
        .emetteur = texte(objet.value(u"emetteur")),
        .sansContact = siDonne(objet.value(u"sans_contact"), booleen),
        .etat = texte(objet.value(u"etat")),
        .plafond = siDonne(objet.value(u"plafond"), decimal),
        .depense = siDonne(objet.value(u"depense"), decimal),
        .geleeDeclaree = siDonne(objet.value(u"gelee"), booleen),
    };
}

bool CarteBancaire::gelee() const
{
    // A declared false flag does not thaw a card whose state says frozen.
    return geleeDeclaree.value_or(false) || etat == QStringLiteral("gelee");
}

std::optional<QString> CarteBancaire::gammeAffichee() const
{
    const QString nettoyee = gamme.value_or(QString()).trimmed();
    if (nettoyee.isEmpty())
        return std::nullopt;
    return nettoyee.toUpper();
}
