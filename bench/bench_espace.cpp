// The connected space's load: the three sources are asked at once, so with each delayed by the
// same D the whole load takes about D, not 3 D. The counters are that time divided by D, and its
// cost above D.
#include "espace_connecte/ecran_espace.h"
#include "noyau/ouverture.h"
#include "secrets/texte_secret.h"

#include "client_de_test.h"
#include "site_de_test.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Long enough that the fixed cost of a load does not hide what is measured. Asked one after the
// other, the sources would take 3 D.
constexpr std::chrono::milliseconds delaiParSource = 300ms;
constexpr std::chrono::milliseconds abandon = 20 * delaiParSource;

// Shows a connected space and waits until its load has been applied: the header's first name
// appears only then, together with the market and the card.
std::chrono::nanoseconds chargerUnEspace(Ouverture &ouverture)
{
    QElapsedTimer chrono;
    chrono.start();
    EspaceConnecte espace(ouverture);
    const QLabel *prenom = espace.findChild<QLabel *>("prenomEntete");
    QTimer reveil; // wakes the wait below if nothing else ever comes
    reveil.start(abandon);
    while (prenom->isHidden() && chrono.elapsed() < abandon.count())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return std::chrono::nanoseconds(chrono.nsecsElapsed());
}

void preparer(SiteDeTest &site, bool garder)
{
    if (garder)
        site.garderLesConnexions();
    site.route("GET", "/api/etat")
        .corps(QJsonObject{{"profil", QJsonObject{{"id", "m1"}, {"prenom", "Claire"}}}})
        .delai(delaiParSource);
    site.route("GET", "/api/marche")
        .corps(QJsonObject{{"instruments", QJsonArray{QJsonObject{{"symbole", "VLE"}, {"prix", 12.5}}}}})
        .delai(delaiParSource);
    site.route("GET", "/api/carte").corps(QJsonObject{{"carte", QJsonObject{{"id", "c1"}}}}).delai(delaiParSource);
    site.route("POST", "/api/acces/connexion-membre").corps("{}");
}

// The load's time over D (1.0 is the floor: the three sources' own delay) and its cost above D.
void compter(benchmark::State &etat, std::chrono::nanoseconds total)
{
    const double iterations = double(etat.iterations());
    etat.counters["duree_sur_D"] = iterations > 0
        ? std::chrono::duration<double>(total).count() / iterations / std::chrono::duration<double>(delaiParSource).count()
        : 0.0;
    etat.counters["surcout_ms"] = iterations > 0
        ? std::chrono::duration<double, std::milli>(total).count() / iterations - double(delaiParSource.count())
        : 0.0;
}

// The space loaded again and again by one client, as « Actualiser » does. Argument 0: a site that
// closes every connection after its answer, so each load makes three TLS handshakes (with the site
// on the same thread, some 25 ms); 1: one that keeps them, as the real site does, so each load
// finds the three connections of the one before.
void BM_EspaceTroisSourcesEnsemble(benchmark::State &etat)
{
    SiteDeTest site;
    preparer(site, etat.range(0) == 1);
    ClientDeTest client(site.adresse(), DelaisClient{});
    Ouverture ouverture(*client);
    chargerUnEspace(ouverture); // first connections and certificates out of the measure

    std::chrono::nanoseconds total{0};
    for (auto _ : etat) {
        const auto duree = chargerUnEspace(ouverture);
        if (duree >= abandon) {
            etat.SkipWithError("le chargement n’a pas abouti");
            break;
        }
        etat.SetIterationTime(std::chrono::duration<double>(duree).count());
        total += duree;
    }
    compter(etat, total);
}
BENCHMARK(BM_EspaceTroisSourcesEnsemble)->Arg(0)->Arg(1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// The first load after a member's connection, against a site that keeps its connections, reached
// as the program reaches it: the version check, the space code, the member's choice and code, one
// request after the other over one connection. The load starts as soon as the member's answer is in.
// Arguments: the milliseconds the site takes over that answer (0: at once; 30: a site that checks the
// code before answering), and those the member takes to type the code once chosen (0: none, so the
// handshakes of the connections opened at the choice run into the load; 400: a quick typist).
void BM_EspaceApresConnexion(benchmark::State &etat)
{
    SiteDeTest site;
    preparer(site, true);
    site.route("GET", "/api/version").corps(QJsonObject{{"version", "5.0.8"}, {"reference", "r"}});
    site.route("GET", "/api/acces/types").corps(QJsonObject{{"page", QJsonObject{{"types", QJsonArray{QJsonObject{{"id", "familial"}, {"libelle", "Famille"}}}}}}});
    site.route("POST", "/api/acces/espace")
        .corps(QJsonObject{{"espace", QJsonObject{{"id", "e-1"}, {"libelle", "Famille"}, {"type_compte", "familial"}}},
                           {"membres", QJsonArray{QJsonObject{{"id", "m1"}, {"prenom", "Claire"}}}}});
    site.route("POST", "/api/acces/type-code-membre").corps(QJsonObject{{"longueur", 4}});
    site.route("POST", "/api/acces/connexion-membre").corps("{}").delai(std::chrono::milliseconds(etat.range(0)));
    std::chrono::nanoseconds total{0};
    for (auto _ : etat) {
        etat.PauseTiming();
        ClientDeTest client(site.adresse(), DelaisClient{});
        Ouverture ouverture(*client);
        QCoro::waitFor(ouverture.demarrer());
        QCoro::waitFor(ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), false, QStringLiteral("familial")));
        if (ouverture.etat().membres.isEmpty()) {
            etat.SkipWithError("l’espace ne s’est pas ouvert");
            break;
        }
        QCoro::waitFor(ouverture.choisirMembre(ouverture.etat().membres.first()));
        if (etat.range(1) > 0) {
            QEventLoop saisie;
            QTimer::singleShot(std::chrono::milliseconds(etat.range(1)), &saisie, &QEventLoop::quit);
            saisie.exec();
        }
        QCoro::waitFor(ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("2580"))));
        if (ouverture.etat().etape != EtapeOuverture::ouvert) {
            etat.SkipWithError("le membre n’a pas été connecté");
            break;
        }
        etat.ResumeTiming();
        const auto duree = chargerUnEspace(ouverture);
        if (duree >= abandon) {
            etat.SkipWithError("le chargement n’a pas abouti");
            break;
        }
        etat.SetIterationTime(std::chrono::duration<double>(duree).count());
        total += duree;
    }
    compter(etat, total);
}
BENCHMARK(BM_EspaceApresConnexion)->Args({0, 0})->Args({30, 0})->Args({0, 400})->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
