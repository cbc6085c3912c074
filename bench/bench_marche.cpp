// Opening the market tab: with rows painted by a delegate only as they come into view, ten
// thousand instruments must cost little more than ten. rapport_10000_sur_10 (processor time)
// is the counter to watch, budget below 5; rapport_mural is the same on the wall clock.
#include "espace_connecte/onglet_marche.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

QList<Instrument> marche(int taille)
{
    QList<Instrument> instruments;
    instruments.reserve(taille);
    for (int i = 0; i < taille; ++i)
        instruments << Instrument{.symbole = QStringLiteral("S%1").arg(i), .nom = QStringLiteral("Valeur n° %1").arg(i),
                                  .prix = 100.0 + i * 0.25, .variation = (i % 5) - 2.0,
                                  .secteur = i % 2 ? std::optional(QStringLiteral("Énergie")) : std::nullopt};
    return instruments;
}

struct Ouverture {
    double secondes;    // wall clock
    double secondesCpu; // this thread's processor time: steadier on a machine shared with others
    int hauteurDefilable;
};

double tempsCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The window the tab opens in, as the connected space holds it, and the image the first
// painting goes to: both outlive the measures, so that what is measured is the tab alone and
// not the allocation of a window's backing store.
struct Hote {
    QWidget fenetre;
    QVBoxLayout *disposition = new QVBoxLayout(&fenetre);
    QImage image{480, 820, QImage::Format_ARGB32_Premultiplied};

    Hote()
    {
        disposition->setContentsMargins(0, 0, 0, 0);
        fenetre.resize(480, 820);
        fenetre.show();
        QCoreApplication::processEvents();
    }
};

Hote &hote()
{
    static Hote *h = new Hote; // left to the process's end, after the application object
    return *h;
}

// The tab built in the window, given its data and painted once. Its destruction and whatever
// it leaves in the event queue are dealt with outside the measure, so that one opening never
// bills the next.
Ouverture ouvrir(const QList<Instrument> &instruments)
{
    Hote &h = hote();
    Ouverture mesure{};
    OngletMarche *onglet = nullptr;
    {
        const double debutCpu = tempsCpu();
        const auto debut = std::chrono::steady_clock::now();
        onglet = new OngletMarche;
        h.disposition->addWidget(onglet);
        onglet->definir(instruments, false);
        QCoreApplication::processEvents(); // the layouts, the view's delayed item layout, its paint
        h.fenetre.render(&h.image);
        const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
        mesure.secondes = duree.count();
        mesure.secondesCpu = tempsCpu() - debutCpu;
    }
    mesure.hauteurDefilable = onglet->findChild<QListView *>(QStringLiteral("listeMarche"))->verticalScrollBar()->maximum();
    delete onglet;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return mesure;
}

void BM_OuvrirMarche(benchmark::State &etat)
{
    const QList<Instrument> instruments = marche(int(etat.range(0)));
    int hauteur = 0;
    for (auto _ : etat)
        hauteur = ouvrir(instruments).hauteurDefilable;
    // Proof that every row was laid out: the scrollable height grows with the market.
    etat.counters["hauteur_defilable"] = hauteur;
}
BENCHMARK(BM_OuvrirMarche)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

// Both sizes in the same run, alternated so that drift in the machine's load hits both alike.
void BM_OuvrirMarche_Rapport(benchmark::State &etat)
{
    const QList<Instrument> petit = marche(10);
    const QList<Instrument> grand = marche(10000);
    ouvrir(petit); // fonts and caches warmed up outside the measure
    Ouverture totalPetit{};
    Ouverture totalGrand{};
    for (auto _ : etat) {
        const Ouverture p = ouvrir(petit);
        const Ouverture g = ouvrir(grand);
        totalPetit.secondes += p.secondes;
        totalPetit.secondesCpu += p.secondesCpu;
        totalGrand.secondes += g.secondes;
        totalGrand.secondesCpu += g.secondesCpu;
    }
    etat.counters["rapport_10000_sur_10"] = totalGrand.secondesCpu / totalPetit.secondesCpu;
    etat.counters["rapport_mural"] = totalGrand.secondes / totalPetit.secondes;
    etat.counters["cpu_10_ms"] = 1000 * totalPetit.secondesCpu / double(etat.iterations());
    etat.counters["cpu_10000_ms"] = 1000 * totalGrand.secondesCpu / double(etat.iterations());
}
BENCHMARK(BM_OuvrirMarche_Rapport)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
