#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace site {

using Instant = std::chrono::steady_clock::time_point;
using Horloge = std::function<Instant()>;

// A space opened on a device.
struct SessionEspace
{
    std::string espaceId;
    Instant expire;
};

// A member connected inside an open space; it never outlives its space session.
struct SessionMembre
{
    std::string jetonEspace;
    std::string espaceId;
    std::string membreId;
    Instant expire;
};

struct JetonMembre
{
    std::string jeton;
    Instant expire;
};

// The site's sessions, keyed by random tokens. At most `capacite` of each kind: expired ones go
// first, then the ones closest to their end, so no client can make the site hold more.
class Sessions
{
public:
    explicit Sessions(std::size_t capacite);

    std::string ouvrirEspace(std::string espaceId, Instant expire, Instant maintenant);
    std::optional<SessionEspace> espace(const std::string &jeton, Instant maintenant) const;

    // Nothing when the space session is gone. The member session ends at `expire` or with its space.
    std::optional<JetonMembre> ouvrirMembre(const std::string &jetonEspace, std::string membreId,
                                            Instant expire, Instant maintenant);
    // A live member session whose space is still open; its end moves to `prolongerJusqua`
    // (bounded by the space session's own end).
    std::optional<SessionMembre> membre(const std::string &jeton, Instant maintenant,
                                        Instant prolongerJusqua);

    // Closing a space closes its members too.
    void fermerEspace(const std::string &jeton);
    void fermerMembre(const std::string &jeton);

    std::size_t nombre() const;

private:
    template <typename Table>
    void fairePlace(Table &table, Instant maintenant);

    std::size_t m_capacite;
    mutable std::mutex m_verrou;
    std::unordered_map<std::string, SessionEspace> m_espaces;
    std::unordered_map<std::string, SessionMembre> m_membres;
};

// Counts wrong codes in a row per key and locks the key for a while after too many.
class Verrous
{
public:
    Verrous(int essaisMax, std::chrono::seconds duree);

    // The time left when the key is locked; nothing when a code may be tried.
    std::optional<std::chrono::seconds> resteVerrouille(const std::string &cle, Instant maintenant);
    // Records a wrong code; gives the attempts left before the lock (0: locked from now on).
    int echec(const std::string &cle, Instant maintenant);
    void reussite(const std::string &cle);

    int essaisMax() const { return m_essaisMax; }
    std::chrono::seconds duree() const { return m_duree; }

private:
    struct Compte
    {
        int echecs = 0;
        std::optional<Instant> jusqua;
    };

    int m_essaisMax;
    std::chrono::seconds m_duree;
    std::mutex m_verrou;
    std::map<std::string, Compte> m_comptes;
};

// 256 random bits, hexadecimal.
std::string nouveauJeton();

} // namespace site
