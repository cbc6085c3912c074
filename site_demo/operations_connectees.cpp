// The operations of a connected member: each one checks the member session first, and each
// success carries the session cookie again with its prolonged Max-Age.
#include "operations_site.h"

#include "contenus.h"

namespace site {

// Follows the chain from cookie to member session, space and member. A missing link leaves the
// next one empty, so the single test on membre covers them all and *jeton can be read afterwards.
// The lookup is given t + dureeMembre as the new end, which is how a connected request renews the
// 30 minutes.
OperationsSite::Connecte OperationsSite::connecte(const RequeteSite &requete)
{
    const auto jeton = valeurTemoin(requete.cookie, temoinMembre);
    const Instant t = maintenant();
    const auto session = jeton ? m_sessions.membre(*jeton, t, t + dureeMembre) : std::nullopt;
    const EspaceDemo *espace = session ? espaceParId(session->espaceId) : nullptr;
    const MembreDemo *membre = espace ? espace->membre(session->membreId) : nullptr;
    if (!membre)
        throw Refus{401, "Session expirée ou absente : reconnectez-vous avec votre code personnel."};
    // Rounded up so that the cookie, counted in whole seconds, does not run out before the
    // session: 1799.4 s left gives 1800.
    return {*jeton, espace, membre, std::chrono::ceil<std::chrono::seconds>(session->expire - t)};
}

ReponseSite OperationsSite::pourConnecte(const Connecte &connecte, Json corps) const
{
    return {200, std::move(corps), {temoin(temoinMembre, connecte.jeton, connecte.reste)}};
}

const CarteDemo &OperationsSite::carteDe(const MembreDemo &membre) const
{
    if (!membre.carte)
        throw Refus{404, "Aucune carte n’est rattachée à ce profil."};
    return *membre.carte;
}

ReponseSite OperationsSite::etat(const RequeteSite &requete)
{
    const Connecte c = connecte(requete);
    return pourConnecte(c, etatJson(*c.membre, m_marche.cotes()));
}

ReponseSite OperationsSite::marche(const RequeteSite &requete)
{
    // Unlike etat, which reads the quotes as they stand, this operation moves the prices; connecte
    // comes first so that a refused request does not move them.
    const Connecte c = connecte(requete);
    return pourConnecte(c, marcheJson(m_marche.avancer()));
}

ReponseSite OperationsSite::carte(const RequeteSite &requete)
{
    const Connecte c = connecte(requete);
    return pourConnecte(c, carteJson(carteDe(*c.membre)));
}

ReponseSite OperationsSite::revelerCarte(const RequeteSite &requete)
{
    const Json corps = corpsObjet(requete);
    const Connecte c = connecte(requete);
    const CarteDemo &carte = carteDe(*c.membre);
    // A missing or non-text pin is refused with 400 here, before it could count as a failed try.
    const std::string pin = texteExige(corps, "pin");
    const Instant t = maintenant();
    // The lock is tested before the code, so even the right code is refused while it lasts. The
    // text rounds up to minutes and the detail keeps seconds: 130 s left reads "3 minutes", with
    // reessayer_dans at 130.
    if (const auto reste = m_verrousCartes.resteVerrouille(carte.id, t))
        throw Refus{429, "L’affichage du numéro est bloqué après " + std::to_string(essaisCodeCarte)
                             + " codes de carte erronés. Réessayez dans " + enMinutes(*reste) + ".",
                    Json::object({{"reessayer_dans", static_cast<std::int64_t>(reste->count())}})};
    if (memeCode(pin, carte.code)) {
        m_verrousCartes.reussite(carte.id);
        return pourConnecte(c, Json::object({{"carte", Json::object({{"id", carte.id}, {"numero", carte.numero}})}}));
    }
    const int restants = m_verrousCartes.echec(carte.id, t);
    if (restants == 0)
        throw Refus{429, "Code de carte incorrect. Après " + std::to_string(essaisCodeCarte)
                             + " codes erronés, l’affichage du numéro est bloqué pendant "
                             + enMinutes(dureeVerrou) + ".",
                    Json::object({{"reessayer_dans", static_cast<std::int64_t>(dureeVerrou.count())}})};
    throw Refus{403, "Code de carte incorrect. Il reste " + std::to_string(restants)
                         + (restants == 1 ? " essai." : " essais."),
                Json::object({{"essais_restants", restants}})};
}

} // namespace site
