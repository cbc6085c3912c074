#pragma once

#include "certificats.h"
#include "operations_site.h"
#include "politique_version.h"
#include "sessions.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace site {

struct ReglagesSite
{
    int port = 8443;                     // 0: any free port (tests)
    std::filesystem::path dossier;       // certificates; dossierParDefaut() when empty
    PolitiqueVersion politique = PolitiqueVersion::aucune;
    Horloge horloge;                     // steady_clock::now when empty
    std::optional<std::uint32_t> graine; // the market's; random when absent
    std::size_t capaciteSessions = 1000;
};

// $XDG_DATA_HOME/velmarin-site-demo, else ~/.local/share/velmarin-site-demo.
std::filesystem::path dossierParDefaut();

// The demonstration site over HTTPS on 127.0.0.1, served by a pool of threads.
// demarrer() returns once the port listens; arreter() (or the destructor) waits for the end.
class SiteDemo
{
public:
    explicit SiteDemo(ReglagesSite reglages);
    ~SiteDemo();
    SiteDemo(const SiteDemo &) = delete;
    SiteDemo &operator=(const SiteDemo &) = delete;

    // Prepares the certificates, binds the port and starts serving. Throws ErreurSite.
    void demarrer();
    void arreter();

    int port() const { return m_port; }
    std::string adresse() const;                 // https://127.0.0.1:<port>
    const std::filesystem::path &fichierAutorite() const { return m_fichierAutorite; }
    const std::filesystem::path &dossier() const { return m_reglages.dossier; }
    std::size_t nombreSessions() const;

private:
    void configurer(httplib::SSLServer &serveur);

    ReglagesSite m_reglages;
    int m_port = 0;
    std::filesystem::path m_fichierAutorite;
    std::unique_ptr<OperationsSite> m_operations;
    std::unique_ptr<httplib::SSLServer> m_serveur;
    std::thread m_fil;
};

} // namespace site
