/*
 * Builds the JSON that announces the current version: four ready answers, one per policy, made of
 * fixed texts and, when there is an update, download addresses built from base. reponseVersion
 * picks the answer, and the two name functions translate a policy to and from its text form.
 * Nothing is kept between calls. A new policy has to be added to both switches and to the list in
 * politiqueDepuisNom.
 */
#include "politique_version.h"

namespace site {

namespace {

constexpr const char *reference = "demo-locale-5.0.8";

// The suffixes bring their own slash: a base B gives B/telechargement/android, and a base ending
// in a slash would double it. On this site aiguiller answers such paths with 404.
Json adresses(const std::string &base)
{
    return Json::object({{"android", base + "/telechargement/android"},
                         {"windows", base + "/telechargement/windows"},
                         {"web", base + "/telechargement"}});
}

Json proposee(const std::string &base)
{
    return Json::object({
        {"version", "5.1.0"},
        {"reference", reference},
        {"mise_a_jour",
         Json::object({{"nature", "fonctionnelle"},
                       {"nature_declaree", "fonctionnelle"},
                       {"motif", "La version 5.1.0 ajoute l’historique de la semaine au tableau de bord."},
                       {"message", "La version 5.1.0 de VELMARIN est disponible : elle ajoute l’historique "
                                   "de la semaine au tableau de bord."},
                       {"peut_fermer_session", false},
                       {"refus", Json::array()},
                       {"ou_telecharger", adresses(base)}})}});
}

// The one answer where the declared nature differs from the one kept: "corrective" gives way to
// "securite", and refus carries the sentence that says why. It is also the only one with
// peut_fermer_session at true.
Json imposeeParSession(const std::string &base)
{
    return Json::object({
        {"version", "5.0.9"},
        {"reference", reference},
        {"mise_a_jour",
         Json::object({{"nature", "securite"},
                       {"nature_declaree", "corrective"},
                       {"motif", "La version 5.0.9 corrige la vérification des cookies de session."},
                       {"faille_permettrait", "Une autre application de l’appareil pouvait reprendre la "
                                              "session d’un membre sans connaître son code."},
                       {"peut_fermer_session", true},
                       {"refus", Json::array({"La nature « corrective » déclarée par l’éditeur a été "
                                               "écartée : la correction touche à la sécurité."})},
                       {"ou_telecharger", adresses(base)}})}});
}

// The minimum sits beside mise_a_jour, not inside it. The numbers must keep their order for the
// update to be forced: 5.0.8, the current version when no update is announced, is below the
// minimum 5.0.9, and the 5.1.0 on offer is above it.
Json imposeeParMinimum(const std::string &base)
{
    return Json::object({
        {"version", "5.1.0"},
        {"reference", reference},
        {"version_minimale_securite", "5.0.9"},
        {"version_minimale_securite_motif",
         Json::object({{"motif", "Depuis la version 5.0.9, le code de la carte ne transite plus qu’une "
                                 "seule fois, chiffré, et n’est jamais gardé en mémoire."},
                       {"faille_permettrait", "Un programme espion de l’appareil pouvait lire le code "
                                              "de la carte pendant sa saisie."}})},
        {"mise_a_jour",
         Json::object({{"nature", "securite"},
                       {"nature_declaree", "securite"},
                       {"motif", "La version 5.1.0 protège la saisie du code de la carte."},
                       {"peut_fermer_session", false},
                       {"refus", Json::array()},
                       {"ou_telecharger", adresses(base)}})}});
}

} // namespace

std::optional<PolitiqueVersion> politiqueDepuisNom(std::string_view nom)
{
    // Comparing with nomDePolitique keeps the spelling in one place. The match is exact:
    // "imposer-session" is found, "Imposer-Session" gives nothing.
    for (const auto politique : {PolitiqueVersion::aucune, PolitiqueVersion::proposer,
                                 PolitiqueVersion::imposerParSession, PolitiqueVersion::imposerParMinimum}) {
        if (nom == nomDePolitique(politique))
            return politique;
    }
    return std::nullopt;
}

std::string nomDePolitique(PolitiqueVersion politique)
{
    switch (politique) {
    case PolitiqueVersion::aucune: return "aucune";
    case PolitiqueVersion::proposer: return "proposer";
    case PolitiqueVersion::imposerParSession: return "imposer-session";
    case PolitiqueVersion::imposerParMinimum: return "imposer-minimum";
    }
    // Reached only by a value outside the enumeration.
    return "aucune";
}

Json reponseVersion(PolitiqueVersion politique, const std::string &base)
{
    switch (politique) {
    case PolitiqueVersion::proposer: return proposee(base);
    case PolitiqueVersion::imposerParSession: return imposeeParSession(base);
    case PolitiqueVersion::imposerParMinimum: return imposeeParMinimum(base);
    // Leaves the switch for the answer below, which has neither motif nor addresses because there
    // is nothing to download.
    case PolitiqueVersion::aucune: break;
    }
    return Json::object(
        {{"version", "5.0.8"}, {"reference", reference}, {"mise_a_jour", Json::object({{"nature", "aucune"}})}});
}

} // namespace site
