// The connected space's load: the three sources are asked at once, so with each delayed by the
// same D the whole load takes about D, not 3 D. The counter is that time divided by D.
#include "espace_connecte/ecran_espace.h"
#include "noyau/ouverture.h"

#include "client_de_test.h"
#include "site_de_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Long enough that the fixed cost of a load (three TLS handshakes with a site running on the same
// thread: some 40 ms before it has the requests on a busy machine, reported as surcout_ms) does
// not hide what is measured. Asked one after the other, the sources would take 3 D.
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

void BM_EspaceTroisSourcesEnsemble(benchmark::State &etat)
{
    SiteDeTest site;
    site.route("GET", "/api/etat")
        .corps(QJsonObject{{"profil", QJsonObject{{"id", "m1"}, {"prenom", "Claire"}}}})
        .delai(delaiParSource);
    site.route("GET", "/api/marche")
        .corps(QJsonObject{{"instruments", QJsonArray{QJsonObject{{"symbole", "VLE"}, {"prix", 12.5}}}}})
        .delai(delaiParSource);
    site.route("GET", "/api/carte").corps(QJsonObject{{"carte", QJsonObject{{"id", "c1"}}}}).delai(delaiParSource);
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
    const double iterations = double(etat.iterations());
    etat.counters["duree_sur_D"] = iterations > 0
        ? std::chrono::duration<double>(total).count() / iterations / std::chrono::duration<double>(delaiParSource).count()
        : 0.0;
    etat.counters["surcout_ms"] = iterations > 0
        ? std::chrono::duration<double, std::milli>(total).count() / iterations - double(delaiParSource.count())
        : 0.0;
}
BENCHMARK(BM_EspaceTroisSourcesEnsemble)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
