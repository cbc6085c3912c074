/*
 * Serves the site over HTTPS on the loopback address and hands the requests to an OperationsSite,
 * which decides the answers. Starting goes in a fixed order: certificates, TLS server, handlers,
 * port binding, operations, then the listening thread, because the operations need the bound port
 * and the handlers need the operations. Each routed request is copied into a RequeteSite, treated,
 * and its ReponseSite written back as JSON. Handlers run on the server's pool threads and share
 * the one m_operations. Stopping ends the loop and joins its thread before the server is
 * destroyed.
 */
#include "site_demo.h"

#include "file_bornee.h"

#include <httplib.h>

#include <openssl/ssl.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>

namespace site {

namespace {

constexpr const char *hote = "127.0.0.1";
// Up to this many connections at once, each on its own thread, whether it speaks or stays silent.
constexpr std::size_t filsServeur = 128;
constexpr std::size_t connexionsEnAttente = 64;

// A client that closes its socket mid-answer must not end the process.
void ignorerSigpipe()
{
    // The current disposition is read first, so a handler already installed by the process stays
    // in place; only the default one, which would kill the process, is replaced.
    struct sigaction actuelle {};
    if (::sigaction(SIGPIPE, nullptr, &actuelle) == 0 && actuelle.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
}

RequeteSite requeteDe(const httplib::Request &requete)
{
    // A request may carry several Cookie lines; they are joined as one: "a=1" and "b=2" become
    // "a=1; b=2".
    std::string cookie;
    for (std::size_t i = 0; i < requete.get_header_value_count("Cookie"); ++i) {
        if (!cookie.empty())
            cookie += "; ";
        cookie += requete.get_header_value("Cookie", i);
    }
    return {requete.method, requete.path, requete.get_header_value("Content-Type"), std::move(cookie),
            requete.body};
}

void ecrire(httplib::Response &reponse, const ReponseSite &site)
{
    reponse.status = site.statut;
    reponse.set_content(ecrireJson(site.corps), "application/json; charset=utf-8");
    // set_header adds a line rather than replacing one, so several cookies each keep their own
    // Set-Cookie.
    for (const std::string &temoin : site.temoins)
        reponse.set_header("Set-Cookie", temoin);
    reponse.set_header("Cache-Control", "no-store");
    reponse.set_header("X-Content-Type-Options", "nosniff");
}

bool preparerTls(SSL_CTX &contexte, const Certificats &certificats)
{
    SSL_CTX_set_min_proto_version(&contexte, TLS1_2_VERSION);
    SSL_CTX_set_options(&contexte, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // The context takes its own references to the certificate and key, so the caller's may go
    // afterwards. The pair check comes last since it needs both loaded; a false result makes
    // is_valid() false in demarrer().
    return SSL_CTX_use_certificate(&contexte, certificats.serveur.get()) == 1
        && SSL_CTX_use_PrivateKey(&contexte, certificats.cleServeur.get()) == 1
        && SSL_CTX_check_private_key(&contexte) == 1;
}

} // namespace

std::filesystem::path dossierParDefaut()
{
    const char *donnees = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored like an absent one: "data" falls through to HOME.
    if (donnees && donnees[0] == '/')
        return std::filesystem::path(donnees) / "velmarin-site-demo";
    const char *maison = std::getenv("HOME");
    if (maison && maison[0] != '\0')
        return std::filesystem::path(maison) / ".local" / "share" / "velmarin-site-demo";
    throw ErreurSite("Ni XDG_DATA_HOME ni HOME ne sont définis : indiquez le dossier des certificats avec --dossier.");
}

SiteDemo::SiteDemo(ReglagesSite reglages) : m_reglages(std::move(reglages)) {}

SiteDemo::~SiteDemo()
{
    arreter();
}

std::string SiteDemo::adresse() const
{
    return std::string("https://") + hote + ":" + std::to_string(m_port);
}

std::size_t SiteDemo::nombreSessions() const
{
    // Zero before the first start; arreter() keeps m_operations, so the count can still be read
    // afterwards.
    return m_operations ? m_operations->nombreSessions() : 0;
}

void SiteDemo::configurer(httplib::SSLServer &serveur)
{
    serveur.set_payload_max_length(tailleMaxCorps);
    // The server owns the returned queue and deletes it when its loop ends, hence the bare new.
    serveur.new_task_queue = [] { return new FileBornee(filsServeur, connexionsEnAttente); };
    serveur.set_tcp_nodelay(true);
    // httplib's default adds SO_REUSEPORT, which lets a second site share the port unnoticed.
    serveur.set_socket_options([](socket_t socket) {
        int oui = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    });
    const auto traiter = [this](const httplib::Request &requete, httplib::Response &reponse) {
        ecrire(reponse, m_operations->traiter(requeteDe(requete)));
    };
    serveur.Get(".*", traiter).Post(".*", traiter).Put(".*", traiter).Patch(".*", traiter)
        .Delete(".*", traiter).Options(".*", traiter);
    // Refusals made by the HTTP layer itself (oversized body, malformed request) get a motif too.
    serveur.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request &, httplib::Response &reponse) {
            // This handler also runs for error statuses set by traiter; their body is already
            // written and must not be overwritten.
            if (!reponse.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            ecrire(reponse, reponseDeRefus({reponse.status, motifPourStatut(reponse.status)}));
            return httplib::Server::HandlerResponse::Handled;
        }));
    serveur.set_exception_handler([](const httplib::Request &, httplib::Response &reponse, std::exception_ptr) {
        ecrire(reponse, reponseDeRefus({500, motifPourStatut(500)}));
    });
}

void SiteDemo::demarrer()
{
    // A second call while a server exists changes nothing. m_serveur is set only after the binding
    // succeeds, so a failed start can be tried again.
    if (m_serveur)
        return;
    ignorerSigpipe();
    if (m_reglages.dossier.empty())
        m_reglages.dossier = dossierParDefaut();
    const Certificats certificats = Certificats::preparer(m_reglages.dossier);
    m_fichierAutorite = certificats.fichierAutorite;

    auto serveur = std::make_unique<httplib::SSLServer>(
        [&certificats](SSL_CTX &contexte) { return preparerTls(contexte, certificats); });
    if (!serveur->is_valid())
        throw ErreurSite("Le serveur HTTPS n’a pas pu être préparé : certificat ou clé refusés.");
    configurer(*serveur);
    // Both ways of binding give a positive port on success and -1 on failure, which the single
    // test below relies on.
    const int port = m_reglages.port == 0 ? serveur->bind_to_any_port(hote)
                                          : (serveur->bind_to_port(hote, m_reglages.port) ? m_reglages.port : -1);
    if (port <= 0)
        throw ErreurSite("Le port " + std::to_string(m_reglages.port) + " de 127.0.0.1 n’a pas pu être ouvert "
                         "(déjà pris ?) : choisissez-en un autre avec --port.");
    m_port = port;
    m_operations = std::make_unique<OperationsSite>(ReglagesOperations{
        .politique = m_reglages.politique,
        .base = adresse(),
        .horloge = m_reglages.horloge,
        .graine = m_reglages.graine.value_or(std::random_device{}()),
        .capaciteSessions = m_reglages.capaciteSessions});
    m_serveur = std::move(serveur);

    // Shared with the thread: it ends the wait below when listening fails at once and is_running()
    // never turns true.
    auto fini = std::make_shared<std::atomic<bool>>(false);
    m_fil = std::thread([serveur = m_serveur.get(), fini] {
        serveur->listen_after_bind();
        *fini = true;
    });
    // stop() does nothing before the loop runs; wait for it so arreter() always ends it.
    while (!m_serveur->is_running() && !*fini)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SiteDemo::arreter()
{
    if (m_serveur)
        m_serveur->stop();
    // The thread uses the server through a bare pointer, so it must be joined before the reset.
    // Without a start, or on a second call, every step here is skipped or harmless.
    if (m_fil.joinable())
        m_fil.join();
    m_serveur.reset();
}

} // namespace site
