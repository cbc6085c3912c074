#pragma once

#include "donnees_demo.h"
#include "marche_simule.h"
#include "politique_version.h"
#include "requetes.h"
#include "sessions.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace site {

struct ReglagesOperations
{
    PolitiqueVersion politique = PolitiqueVersion::aucune;
    std::string base;                 // the site's own address, for the download links
    Horloge horloge;                  // steady_clock::now when empty; tests move time by hand
    std::uint32_t graine = 0;         // the market's random walk
    std::size_t capaciteSessions = 1000;
};

// The ten operations of the site, and nothing of HTTP beyond the request and answer.
// Called from the server's worker threads at the same time: all shared state is locked.
class OperationsSite
{
public:
    static constexpr std::chrono::seconds dureeSouvenir{30 * 24 * 3600};
    static constexpr std::chrono::seconds dureeCourte{30 * 60};
    static constexpr std::chrono::seconds dureeMembre{30 * 60};
    static constexpr std::chrono::seconds dureeVerrou{15 * 60};
    static constexpr int essaisCodePersonnel = 5;
    static constexpr int essaisCodeCarte = 3;
    static constexpr const char *temoinEspace = "velmarin_espace";
    static constexpr const char *temoinMembre = "velmarin_membre";

    explicit OperationsSite(ReglagesOperations reglages);

    // Never throws: every refusal and every fault becomes a JSON answer with a French "motif".
    ReponseSite traiter(const RequeteSite &requete);

    std::size_t nombreSessions() const { return m_sessions.nombre(); }

private:
    struct Connecte
    {
        std::string jeton;
        const EspaceDemo *espace;
        const MembreDemo *membre;
        std::chrono::seconds reste;   // what is left of the member session
    };

    ReponseSite aiguiller(const RequeteSite &requete);
    Instant maintenant() const;

    ReponseSite version(const RequeteSite &requete);
    ReponseSite typesDeCompte(const RequeteSite &requete);
    ReponseSite ouvrirEspace(const RequeteSite &requete);
    ReponseSite typeCodeMembre(const RequeteSite &requete);
    ReponseSite connexionMembre(const RequeteSite &requete);
    ReponseSite etat(const RequeteSite &requete);
    ReponseSite marche(const RequeteSite &requete);
    ReponseSite carte(const RequeteSite &requete);
    ReponseSite revelerCarte(const RequeteSite &requete);
    ReponseSite deconnexion(const RequeteSite &requete);

    // The open space of the request, or Refus 401.
    const EspaceDemo &espaceOuvert(const RequeteSite &requete, std::string &jeton) const;
    // The connected member of the request, its session prolonged, or Refus 401.
    Connecte connecte(const RequeteSite &requete);
    const MembreDemo &membreDe(const EspaceDemo &espace, const Json &corps) const;
    void verifierCodePersonnel(const MembreDemo &membre, const std::string &code);
    const CarteDemo &carteDe(const MembreDemo &membre) const;
    ReponseSite pourConnecte(const Connecte &connecte, Json corps) const;

    ReglagesOperations m_reglages;
    Sessions m_sessions;
    Verrous m_verrousMembres;
    Verrous m_verrousCartes;
    MarcheSimule m_marche;
};

} // namespace site
