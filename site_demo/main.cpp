// velmarin-site-demo: the local demonstration site. Runs until Ctrl+C or SIGTERM.
#include "donnees_demo.h"
#include "site_demo.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char *usage =
    "Usage : velmarin-site-demo [--port N] [--dossier CHEMIN] [--mise-a-jour POLITIQUE]\n"
    "  --port N                port d’écoute sur 127.0.0.1 (8443 par défaut ; 0 : un port libre)\n"
    "  --dossier CHEMIN        dossier des certificats (par défaut $XDG_DATA_HOME/velmarin-site-demo,\n"
    "                          sinon ~/.local/share/velmarin-site-demo)\n"
    "  --mise-a-jour POLITIQUE ce que le site annonce au démarrage du programme :\n"
    "                          aucune (par défaut), proposer, imposer-session, imposer-minimum\n";

struct Options
{
    site::ReglagesSite reglages;
    bool aide = false;
};

// At most five digits, so std::stoi cannot overflow: 99999 converts and then fails the 65535
// limit. Signs and spaces are refused because only digits pass; 0 is accepted.
std::optional<int> lirePort(const std::string &texte)
{
    if (texte.empty() || texte.size() > 5 || texte.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int port = std::stoi(texte);
    return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// Checks one value and stores it. Refusals are thrown as ErreurSite, which main() prints above the
// usage text. An option given twice keeps its last value.
void appliquer(Options &options, std::string_view nom, const std::string &valeur)
{
    if (nom == "--port") {
        const auto port = lirePort(valeur);
        if (!port)
            throw site::ErreurSite("Port invalide : « " + valeur + " » (un nombre de 0 à 65535).");
        options.reglages.port = *port;
    } else if (nom == "--dossier") {
        options.reglages.dossier = valeur;
    } else if (nom == "--mise-a-jour") {
        const auto politique = site::politiqueDepuisNom(valeur);
        if (!politique)
            throw site::ErreurSite("Politique inconnue : « " + valeur + " ».");
        options.reglages.politique = *politique;
    } else {
        throw site::ErreurSite("Option inconnue : « " + std::string(nom) + " ».");
    }
}

// Accepts both "--port=9000" and "--port 9000". Parsing goes on after a help flag, so a wrong
// option elsewhere on the line is still an error.
Options lireOptions(const std::vector<std::string> &arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        if (argument == "--aide" || argument == "-h" || argument == "--help") {
            options.aide = true;
            continue;
        }
        const std::size_t egal = argument.find('=');
        // Cut at the first equals sign, so the value may contain others: "--dossier=/a=b" gives
        // "/a=b".
        if (egal != std::string::npos) {
            appliquer(options, std::string_view(argument).substr(0, egal), argument.substr(egal + 1));
        } else if (i + 1 < arguments.size()) {
            // The increment consumes the next argument as the value, whatever it looks like:
            // "--port --aide" is refused as an invalid port.
            appliquer(options, argument, arguments[++i]);
        } else {
            throw site::ErreurSite("Il manque la valeur de « " + argument + " ».");
        }
    }
    return options;
}

void presenter(const site::SiteDemo &demo, site::PolitiqueVersion politique)
{
    std::cout << "Site de démonstration VELMARIN\n"
              << "  Adresse : " << demo.adresse() << "\n"
              << "  Autorité de certification : " << demo.fichierAutorite().string() << "\n"
              << "  Politique de version : " << site::nomDePolitique(politique) << "\n\n"
              << "Pour ouvrir le programme contre ce site :\n"
              << "  VELMARIN_SITE=" << demo.adresse() << " VELMARIN_CERTIFICATS="
              << demo.fichierAutorite().string() << " build/velmarin\n\n"
              << "Codes à essayer (tout est fictif) :\n";
    for (const std::string &ligne : site::codesAEssayer())
        std::cout << ligne << "\n";
    // The flush matters because main() then blocks in sigwait(): with output sent to a pipe or a
    // file, the text could otherwise stay in the buffer until the end.
    std::cout << "\nLe site écoute. Arrêt : Ctrl+C.\n" << std::flush;
}

} // namespace

// Exit codes: 0 after help or a normal stop, 1 when the site cannot start, 2 for a bad command
// line. Help is handled before any signal is blocked or any site object is built.
int main(int argc, char *argv[])
{
    Options options;
    try {
        options = lireOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const site::ErreurSite &erreur) {
        std::cerr << erreur.what() << "\n" << usage;
        return 2;
    }
    if (options.aide) {
        std::cout << usage;
        return 0;
    }

    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    sigset_t arret;
    sigemptyset(&arret);
    sigaddset(&arret, SIGINT);
    sigaddset(&arret, SIGTERM);
    // Closing the terminal thus also ends in the orderly stop below.
    sigaddset(&arret, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &arret, nullptr);

    // Copied first, because the settings are moved into the site on the next line and presenter()
    // still needs the policy.
    const auto politique = options.reglages.politique;
    site::SiteDemo demo(std::move(options.reglages));
    try {
        demo.demarrer();
    } catch (const site::ErreurSite &erreur) {
        std::cerr << erreur.what() << "\n";
        return 1;
    }
    presenter(demo, politique);

    int signal = 0;
    // Takes one of the blocked signals. One that arrived while the site was starting has stayed
    // pending, so it is not lost: sigwait() returns at once and the site stops.
    sigwait(&arret, &signal);
    demo.arreter();
    std::cout << "Site de démonstration arrêté.\n";
    return 0;
}
