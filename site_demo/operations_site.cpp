/*
 * Receives each request through traiter, picks the operation by path and method, and turns its
 * result or its refusal into an answer. A visitor first opens a space with its code, then connects
 * as one of its members with a personal code; each step leaves a session and a cookie that later
 * requests present. Operations refuse by throwing Refus, which traiter catches, so a helper can
 * stop a request at any depth. Sessions, failure counters and the market are shared between
 * requests.
 */
#include "operations_site.h"

#include "contenus.h"

#include <algorithm>
#include <array>

namespace site {

namespace {

struct Route
{
    std::string_view chemin;
    std::string_view methode;
    ReponseSite (OperationsSite::*faire)(const RequeteSite &);
};

std::string essais(int nombre)
{
    return std::to_string(nombre) + (nombre == 1 ? " essai" : " essais");
}

} // namespace

// Members are initialised in the order the class declares them, so m_reglages must stay ahead of
// the others: the parameter has been moved from, and the session capacity and the market seed are
// read from the member.
OperationsSite::OperationsSite(ReglagesOperations reglages)
    : m_reglages(std::move(reglages)),
      m_sessions(m_reglages.capaciteSessions),
      m_verrousMembres(essaisCodePersonnel, dureeVerrou),
      m_verrousCartes(essaisCodeCarte, dureeVerrou),
      m_marche(m_reglages.graine)
{
}

ReponseSite OperationsSite::traiter(const RequeteSite &requete)
{
    try {
        return aiguiller(requete);
    } catch (const Refus &refus) {
        return reponseDeRefus(refus);
    } catch (...) {
        return reponseDeRefus({500, motifPourStatut(500)});
    }
}

ReponseSite OperationsSite::aiguiller(const RequeteSite &requete)
{
    static constexpr std::array<Route, 10> routes{{
        {"/api/version", "GET", &OperationsSite::version},
        {"/api/acces/types", "GET", &OperationsSite::typesDeCompte},
        {"/api/acces/espace", "POST", &OperationsSite::ouvrirEspace},
        {"/api/acces/type-code-membre", "POST", &OperationsSite::typeCodeMembre},
        {"/api/acces/connexion-membre", "POST", &OperationsSite::connexionMembre},
        {"/api/etat", "GET", &OperationsSite::etat},
        {"/api/marche", "GET", &OperationsSite::marche},
        {"/api/carte", "GET", &OperationsSite::carte},
        {"/api/carte/reveler", "POST", &OperationsSite::revelerCarte},
        {"/api/deconnexion", "POST", &OperationsSite::deconnexion},
    }};
    // Each path has one row, so once the path matches, a wrong method is final: POST on /api/etat
    // gives 405, while an unknown path runs through the table and gives 404.
    for (const Route &route : routes) {
        if (route.chemin != requete.chemin)
            continue;
        // HEAD runs the same function as GET, effects included: HEAD on /api/marche also moves the
        // prices.
        const bool teteDeGet = route.methode == "GET" && requete.methode == "HEAD";
        if (route.methode != requete.methode && !teteDeGet)
            throw Refus{405, "Cette opération s’appelle avec la méthode " + std::string(route.methode) + "."};
        return (this->*route.faire)(requete);
    }
    if (requete.chemin.starts_with("/telechargement"))
        throw Refus{404, "Ceci est le site de démonstration : aucune version n’y est à télécharger."};
    throw Refus{404, motifPourStatut(404)};
}

Instant OperationsSite::maintenant() const
{
    return m_reglages.horloge ? m_reglages.horloge() : std::chrono::steady_clock::now();
}

ReponseSite OperationsSite::version(const RequeteSite &)
{
    return {200, reponseVersion(m_reglages.politique, m_reglages.base), {}};
}

ReponseSite OperationsSite::typesDeCompte(const RequeteSite &)
{
    return {200, typesDeCompteJson(), {}};
}

ReponseSite OperationsSite::ouvrirEspace(const RequeteSite &requete)
{
    const Json corps = corpsObjet(requete);
    const std::string type = texteExige(corps, "type_compte");
    const std::string code = texteExige(corps, "code_espace");
    const bool seSouvenir = booleenExige(corps, "se_souvenir");
    // Called for its check alone: a label that is present but not a text is refused.
    texteFacultatif(corps, "libelle_appareil");
    const auto &types = typesDeCompteDemo();
    if (std::none_of(types.begin(), types.end(), [&type](const TypeDemo &t) { return t.cle == type; }))
        throw Refus{400, "Ce type de compte n’existe pas sur le site."};
    const EspaceDemo *espace = espaceParCode(code);
    if (!espace)
        throw Refus{401, "Code d’espace inconnu. Vérifiez le code reçu à la création de l’espace, puis réessayez."};

    // Nothing has been closed up to here, so a wrong type or code leaves the device's current
    // sessions as they were.
    ReponseSite reponse{200, espaceOuvertJson(*espace, seSouvenir), {}};
    // A device that opens a space again leaves nothing of its previous session behind.
    if (const auto ancien = valeurTemoin(requete.cookie, temoinEspace))
        m_sessions.fermerEspace(*ancien);
    // The member connected under the previous space must not carry over into the new one, so that
    // cookie is erased too.
    if (valeurTemoin(requete.cookie, temoinMembre))
        reponse.temoins.push_back(temoinEfface(temoinMembre));
    // The session and its cookie get the same life: 2592000 s (30 days) when the device is to be
    // remembered, 1800 s otherwise.
    const auto duree = seSouvenir ? dureeSouvenir : dureeCourte;
    const Instant t = maintenant();
    reponse.temoins.push_back(temoin(temoinEspace, m_sessions.ouvrirEspace(espace->id, t + duree, t), duree));
    return reponse;
}

// jeton is written only on success; connexionMembre needs it to open the member session under this
// space session. No cookie, no session and an unknown space all give the same 401.
const EspaceDemo &OperationsSite::espaceOuvert(const RequeteSite &requete, std::string &jeton) const
{
    const auto valeur = valeurTemoin(requete.cookie, temoinEspace);
    const auto session = valeur ? m_sessions.espace(*valeur, maintenant()) : std::nullopt;
    const EspaceDemo *espace = session ? espaceParId(session->espaceId) : nullptr;
    if (!espace)
        throw Refus{401, "L’espace n’est plus ouvert sur cet appareil : saisissez de nouveau le code de l’espace."};
    jeton = *valeur;
    return *espace;
}

const MembreDemo &OperationsSite::membreDe(const EspaceDemo &espace, const Json &corps) const
{
    const MembreDemo *membre = espace.membre(texteExige(corps, "membre_id"));
    if (!membre)
        throw Refus{404, "Ce membre n’appartient pas à cet espace."};
    return *membre;
}

ReponseSite OperationsSite::typeCodeMembre(const RequeteSite &requete)
{
    const Json corps = corpsObjet(requete);
    std::string jeton;
    const EspaceDemo &espace = espaceOuvert(requete, jeton);
    return {200, typeCodeJson(membreDe(espace, corps)), {}};
}

// Returns only when the code is right; the other outcomes throw. Tries are counted by member id,
// not by device or session, so failures from several devices add up on the same profile.
void OperationsSite::verifierCodePersonnel(const MembreDemo &membre, const std::string &code)
{
    if (!membre.codePersonnel)
        throw Refus{403, membre.prenom + " n’a pas encore de code personnel : un parent le crée depuis "
                                         "l’espace familial, sur le site."};
    const Instant t = maintenant();
    // Tested before comparing, so that a right code neither passes nor clears the counter during
    // the lock.
    if (const auto reste = m_verrousMembres.resteVerrouille(membre.id, t))
        throw Refus{429, "Ce profil est verrouillé après " + std::to_string(essaisCodePersonnel)
                             + " codes erronés de suite. Réessayez dans " + enMinutes(*reste) + ".",
                    Json::object({{"reessayer_dans", static_cast<std::int64_t>(reste->count())}})};
    if (memeCode(code, *membre.codePersonnel)) {
        m_verrousMembres.reussite(membre.id);
        return;
    }
    const int restants = m_verrousMembres.echec(membre.id, t);
    if (restants == 0)
        throw Refus{429, "Code personnel incorrect. Après " + std::to_string(essaisCodePersonnel)
                             + " codes erronés de suite, ce profil est verrouillé pendant "
                             + enMinutes(dureeVerrou) + ".",
                    Json::object({{"reessayer_dans", static_cast<std::int64_t>(dureeVerrou.count())}})};
    throw Refus{401, "Code personnel incorrect. Il reste " + essais(restants) + " avant le verrouillage du profil.",
                Json::object({{"essais_restants", restants}})};
}

ReponseSite OperationsSite::connexionMembre(const RequeteSite &requete)
{
    const Json corps = corpsObjet(requete);
    std::string jetonEspace;
    const EspaceDemo &espace = espaceOuvert(requete, jetonEspace);
    const MembreDemo &membre = membreDe(espace, corps);
    verifierCodePersonnel(membre, texteExige(corps, "code_personnel"));

    // Only a successful code check reaches this point: a failed try leaves the earlier member
    // session open.
    if (const auto ancien = valeurTemoin(requete.cookie, temoinMembre))
        m_sessions.fermerMembre(*ancien);
    const Instant t = maintenant();
    const auto session = m_sessions.ouvrirMembre(jetonEspace, membre.id, t + dureeMembre, t);
    // The space session was found above, but another thread may have closed it since, so the
    // opening can still fail.
    if (!session)
        throw Refus{401, "L’espace n’est plus ouvert sur cet appareil : saisissez de nouveau le code de l’espace."};
    // Taken from the end the session really has rather than from dureeMembre, and rounded up to
    // whole seconds for Max-Age.
    const auto duree = std::chrono::ceil<std::chrono::seconds>(session->expire - t);
    Json corpsReponse = Json::object({{"ok", true},
                                      {"membre", Json::object({{"id", membre.id}, {"prenom", membre.prenom}})}});
    return {200, std::move(corpsReponse), {temoin(temoinMembre, session->jeton, duree)}};
}

ReponseSite OperationsSite::deconnexion(const RequeteSite &requete)
{
    // Called for its refusals alone: the members of the body do not matter.
    corpsObjet(requete);
    const auto membre = valeurTemoin(requete.cookie, temoinMembre);
    const auto espace = valeurTemoin(requete.cookie, temoinEspace);
    const Instant t = maintenant();
    // Passing t as the new end, where connecte passes t + dureeMembre, asks for no extra time. One
    // open session of the two is enough; each one presented is then closed and both cookies are
    // erased, even if one was stale.
    const bool ouverte = (membre && m_sessions.membre(*membre, t, t)) || (espace && m_sessions.espace(*espace, t));
    if (!ouverte)
        throw Refus{401, "Aucune session n’est ouverte sur cet appareil : il n’y a rien à fermer."};
    if (membre)
        m_sessions.fermerMembre(*membre);
    if (espace)
        m_sessions.fermerEspace(*espace);
    return {200, Json::object({{"ok", true}}), {temoinEfface(temoinMembre), temoinEfface(temoinEspace)}};
}

} // namespace site
