/*
 * Keeps space and member sessions in two token-keyed tables, and counts wrong codes per key in a
 * separate class. A member session stores its space's token, and each lookup checks that parent
 * again, so a member stops working once its space has closed, expired or been evicted. Callers
 * pass the current time in, and expired entries are removed when an operation meets them, not by a
 * timer. Each object guards its tables with one mutex.
 */
#include "sessions.h"

#include "certificats.h"

#include <openssl/rand.h>

#include <algorithm>

namespace site {

// At least 1, because fairePlace() with a capacity of 0 would keep evicting from an empty table.
Sessions::Sessions(std::size_t capacite) : m_capacite(std::max<std::size_t>(capacite, 1)) {}

// The caller must hold m_verrou. A full table first loses its expired entries, then those ending
// soonest, until one slot is free: at a capacity of 1000 it goes down to 999 before the insertion.
template <typename Table>
void Sessions::fairePlace(Table &table, Instant maintenant)
{
    if (table.size() < m_capacite)
        return;
    std::erase_if(table, [maintenant](const auto &entree) { return entree.second.expire <= maintenant; });
    while (table.size() >= m_capacite) {
        auto plusProche = std::min_element(table.begin(), table.end(), [](const auto &a, const auto &b) {
            return a.second.expire < b.second.expire;
        });
        table.erase(plusProche);
    }
}

std::string Sessions::ouvrirEspace(std::string espaceId, Instant expire, Instant maintenant)
{
    // Drawn before locking, so other threads do not wait on the random generator.
    std::string jeton = nouveauJeton();
    std::lock_guard verrou(m_verrou);
    fairePlace(m_espaces, maintenant);
    m_espaces.emplace(jeton, SessionEspace{std::move(espaceId), expire});
    return jeton;
}

std::optional<SessionEspace> Sessions::espace(const std::string &jeton, Instant maintenant) const
{
    std::lock_guard verrou(m_verrou);
    const auto trouve = m_espaces.find(jeton);
    // The end is exclusive: a session is already over at the instant `expire`. This const lookup
    // leaves the dead entry for fairePlace() to remove.
    if (trouve == m_espaces.end() || trouve->second.expire <= maintenant)
        return std::nullopt;
    return trouve->second;
}

std::optional<JetonMembre> Sessions::ouvrirMembre(const std::string &jetonEspace, std::string membreId,
                                                  Instant expire, Instant maintenant)
{
    std::string jeton = nouveauJeton();
    std::lock_guard verrou(m_verrou);
    const auto espace = m_espaces.find(jetonEspace);
    if (espace == m_espaces.end() || espace->second.expire <= maintenant)
        return std::nullopt;
    // Touches only the member table, so the `espace` iterator stays valid.
    fairePlace(m_membres, maintenant);
    const Instant fin = std::min(expire, espace->second.expire);
    m_membres.emplace(jeton, SessionMembre{jetonEspace, espace->second.espaceId, std::move(membreId), fin});
    return JetonMembre{std::move(jeton), fin};
}

std::optional<SessionMembre> Sessions::membre(const std::string &jeton, Instant maintenant,
                                              Instant prolongerJusqua)
{
    std::lock_guard verrou(m_verrou);
    const auto trouve = m_membres.find(jeton);
    if (trouve == m_membres.end())
        return std::nullopt;
    const auto espace = m_espaces.find(trouve->second.jetonEspace);
    if (trouve->second.expire <= maintenant || espace == m_espaces.end()
        || espace->second.expire <= maintenant) {
        m_membres.erase(trouve);
        return std::nullopt;
    }
    // The max keeps an earlier request from shortening the session, and the min caps it at the
    // space's end. With 5 minutes left, 30 requested and 20 left on the space, the result is 20.
    trouve->second.expire = std::min(std::max(trouve->second.expire, prolongerJusqua), espace->second.expire);
    return trouve->second;
}

void Sessions::fermerEspace(const std::string &jeton)
{
    std::lock_guard verrou(m_verrou);
    // Both tables change under one lock, so no thread sees the space gone with its members still
    // listed.
    if (m_espaces.erase(jeton) > 0)
        std::erase_if(m_membres, [&jeton](const auto &entree) { return entree.second.jetonEspace == jeton; });
}

void Sessions::fermerMembre(const std::string &jeton)
{
    std::lock_guard verrou(m_verrou);
    m_membres.erase(jeton);
}

std::size_t Sessions::nombre() const
{
    std::lock_guard verrou(m_verrou);
    // Includes expired sessions that have not been removed yet.
    return m_espaces.size() + m_membres.size();
}

// Callers pass the keys of known members and cards only, so the table stays as small as the
// demonstration itself.
Verrous::Verrous(int essaisMax, std::chrono::seconds duree) : m_essaisMax(essaisMax), m_duree(duree) {}

std::optional<std::chrono::seconds> Verrous::resteVerrouille(const std::string &cle, Instant maintenant)
{
    std::lock_guard verrou(m_verrou);
    const auto trouve = m_comptes.find(cle);
    if (trouve == m_comptes.end() || !trouve->second.jusqua)
        return std::nullopt;
    if (*trouve->second.jusqua <= maintenant) {
        // Dropping the entry also resets the count, so a full set of attempts is available after
        // the lock.
        m_comptes.erase(trouve);
        return std::nullopt;
    }
    // Rounded up, so a key that is still locked never reports 0 seconds.
    return std::chrono::ceil<std::chrono::seconds>(*trouve->second.jusqua - maintenant);
}

// Call resteVerrouille() first: it clears an expired lock, whereas counting on top of one would
// lock again at once.
int Verrous::echec(const std::string &cle, Instant maintenant)
{
    std::lock_guard verrou(m_verrou);
    // Creates the entry with zero failures on the first wrong code.
    Compte &compte = m_comptes[cle];
    compte.echecs += 1;
    if (compte.echecs >= m_essaisMax) {
        compte.jusqua = maintenant + m_duree;
        return 0;
    }
    return m_essaisMax - compte.echecs;
}

void Verrous::reussite(const std::string &cle)
{
    std::lock_guard verrou(m_verrou);
    m_comptes.erase(cle);
}

std::string nouveauJeton()
{
    unsigned char octets[32];
    // RAND_bytes returns 1 on success; otherwise the buffer must not be used as a token.
    if (RAND_bytes(octets, sizeof octets) != 1)
        throw ErreurSite("Le générateur aléatoire du système ne répond pas.");
    static constexpr char hex[] = "0123456789abcdef";
    std::string jeton;
    for (const unsigned char octet : octets) {
        // High half first: 0xA7 gives "a7", and 32 bytes give 64 characters.
        jeton += hex[octet >> 4];
        jeton += hex[octet & 0x0F];
    }
    return jeton;
}

} // namespace site
