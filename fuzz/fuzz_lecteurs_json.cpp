// Every reader of the server's JSON and the version rule over arbitrary JSON. The readers never fail
// (an exception would end the run as a crash); the rule forces an update only in its two cases: the
// installed version older than a readable minimum, or a session-closing announcement whose nature is
// not "aucune".

#include "commun.h"
#include "donnees/modeles.h"
#include "donnees/regle_versions.h"
#include "json/lecteurs.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The readers on one value, with the few properties they document.
void lireValeur(const QJsonValue &valeur)
{
    (void)json::decimal(valeur);
    (void)json::entier(valeur);
    const bool vrai = json::booleen(valeur);
    const bool attendu = valeur == QJsonValue(true) || (valeur.isDouble() && valeur.toDouble() == 1.0)
        || valeur == QJsonValue(QStringLiteral("1")) || valeur == QJsonValue(QStringLiteral("true"));
    fuzz::exiger(vrai == attendu, "booleen : vrai seulement pour true, 1, \"1\" et \"true\"");
    const std::optional<QString> lu = json::texte(valeur);
    fuzz::exiger(!lu || (!lu->isEmpty() && *lu == lu->trimmed()), "texte : absent, ou non vide et rogné");
    fuzz::exiger(!initialeDe(lu.value_or(QString())).isEmpty(), "initialeDe n’est jamais vide");
    if (lu) {
        // What is shown: the text itself, or its start followed by an ellipsis, within the bound.
        const QString affiche = json::affichable(*lu);
        fuzz::exiger(affiche.size() <= json::longueurAffichee, "affichable : jamais plus que la borne");
        fuzz::exiger(affiche == *lu || (affiche.endsWith(QChar(0x2026)) && lu->startsWith(affiche.chopped(1))),
                     "affichable : le texte, ou son début suivi de « … »");
    }
    (void)json::carteDe(valeur);
    (void)json::listeDeCartes(valeur);
    (void)Pouvoirs::depuisJson(valeur);
    const CarteBancaire carte = CarteBancaire::depuisJson(valeur);
    (void)carte.gelee();
    (void)carte.gammeAffichee();
}

void lireObjet(const QJsonObject &objet)
{
    (void)TypeDeCompte::depuisJson(objet);
    (void)Espace::depuisJson(objet);
    (void)Membre::depuisJson(objet);
    (void)OuvertureEspace::depuisJson(objet);
    (void)Profil::depuisJson(objet);
    (void)Instrument::depuisJson(objet);
    (void)Temoin::depuisJson(objet);
    (void)Reprise::depuisJson(objet);
}

// Every value of the document, depth first; the node budget keeps one input cheap.
void parcourir(const QJsonValue &valeur, int &budget)
{
    if (--budget < 0)
        return;
    lireValeur(valeur);
    if (valeur.isObject()) {
        const QJsonObject objet = valeur.toObject();
        lireObjet(objet);
        for (auto it = objet.begin(); it != objet.end(); ++it)
            parcourir(it.value(), budget);
    } else if (valeur.isArray()) {
        for (const QJsonValue &element : valeur.toArray())
            parcourir(element, budget);
    }
}

// The installed version is older than `texte` read as three dot-separated runs of ASCII digits,
// each within 64 bits (an overlong run makes the version unreadable). Written apart from the rule.
bool installeePlusAncienne(const std::optional<QString> &texte)
{
    if (!texte)
        return false;
    const QStringList runs = texte->trimmed().split(u'.');
    if (runs.size() != 3)
        return false;
    const std::array<qint64, 3> installee{5, 0, 8};
    std::array<qint64, 3> autre{};
    for (int i = 0; i < 3; ++i) {
        const QString &run = runs[i];
        if (run.isEmpty() || std::any_of(run.begin(), run.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
            return false;
        bool lu = false;
        autre[static_cast<std::size_t>(i)] = run.toLongLong(&lu);
        if (!lu)
            return false;
    }
    return installee < autre;
}

void verifierRegle(const QJsonObject &reponse)
{
    const DecisionMiseAJour decision = deciderMiseAJour(reponse);
    const QJsonObject annonce = reponse.value(u"mise_a_jour").toObject();
    const bool parLeMinimum = installeePlusAncienne(json::texte(reponse.value(u"version_minimale_securite")));
    const bool parLaSession = annonce.value(u"peut_fermer_session") == QJsonValue(true)
        && json::texte(annonce.value(u"nature")).value_or(QStringLiteral("aucune")) != u"aucune";
    fuzz::exiger((decision.verdict == VerdictMiseAJour::imposer) == (parLeMinimum || parLaSession),
                 "une mise à jour n’est imposée que dans les deux cas prévus");
    fuzz::exiger(!decision.titre.isEmpty(), "une décision a toujours un titre");
    for (const QString &plateforme : {QStringLiteral("android"), QStringLiteral("windows"), QStringLiteral("web")})
        (void)decision.lienPour(plateforme);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QByteArray octets(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(octets, &erreur);
    if (erreur.error != QJsonParseError::NoError)
        return -1; // not JSON: nothing for the readers, and not worth keeping in the corpus
    const QJsonValue racine = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    int budget = 4096;
    parcourir(racine, budget);
    lireValeur(QJsonValue(QJsonValue::Undefined));
    verifierRegle(document.object());
    return 0;
}
