// The window's first frame, against a bare window's, with a site that never answers: the start
// must cost little more than a window of Qt's own and never wait for the network.
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "site_de_test.h"
#include "commun/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using Horloge = std::chrono::steady_clock;

// Tells when the watched window receives its first paint event.
class GuetteurDePeinture : public QObject
{
public:
    bool peinte = false;

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint)
            peinte = true;
        return false;
    }
};

// From the window's creation to the end of the loop pass that painted its first frame.
std::chrono::duration<double, std::milli> premiereImage(const std::function<QWidget *()> &creer)
{
    const auto debut = Horloge::now();
    std::unique_ptr<QWidget> fenetre(creer());
    GuetteurDePeinture guetteur;
    fenetre->installEventFilter(&guetteur);
    fenetre->resize(480, 820);
    fenetre->show();
    while (!guetteur.peinte)
        QCoreApplication::processEvents();
    const auto duree = Horloge::now() - debut;
    // Lets the start sequence begin (a connection to the silent site) before the window goes.
    QCoreApplication::processEvents();
    fenetre->removeEventFilter(&guetteur);
    return duree;
}

// Times the first frame of the windows made by creer against a bare window's, alternately, and
// reports both means (nom names the first) and their ratio.
void comparerALaFenetreNue(benchmark::State &etat, const std::function<QWidget *()> &creer, const std::string &nom)
{
    static const bool themeApplique = [] {
        themeVelmarin().appliquer(*qApp);
        return true;
    }();
    (void)themeApplique;

    const auto nue = []() -> QWidget * { return new QWidget; };
    // Fonts, style and first TLS set-up are paid once per process, not per window.
    premiereImage(creer);
    premiereImage(nue);

    std::chrono::duration<double, std::milli> totalFenetre{0}, totalNue{0};
    for (auto _ : etat) {
        totalFenetre += premiereImage(creer);
        totalNue += premiereImage(nue);
    }
    const double n = double(etat.iterations());
    etat.counters[nom] = totalFenetre.count() / n;
    etat.counters["ms_fenetre_nue"] = totalNue.count() / n;
    etat.counters["rapport"] = totalFenetre / totalNue;
}

void BM_PremiereImage_RapportALaFenetreNue(benchmark::State &etat)
{
    SiteSilencieux site;
    QTemporaryDir repertoire;
    const ReglagesClient reglages{.base = site.adresse(), .autorites = {}, .repertoire = repertoire.path(),
                                  .delais = DelaisClient{}};
    // Budget: rapport under 2.0.
    comparerALaFenetreNue(etat, [&]() -> QWidget * { return new ApplicationVelmarin(reglages, tableDesEcrans()); }, "ms_application");
}
BENCHMARK(BM_PremiereImage_RapportALaFenetreNue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Reference for the budget above: the same ratio for a window holding one line of text and nothing
// else, to tell what the platform charges for any text at all.
void BM_PremiereImage_UnLibelleRapportALaFenetreNue(benchmark::State &etat)
{
    comparerALaFenetreNue(etat, []() -> QWidget * {
        auto *fenetre = new QWidget;
        auto *disposition = new QVBoxLayout(fenetre);
        disposition->addWidget(new QLabel(QStringLiteral("Vérification de la version…"), fenetre));
        return fenetre;
    }, "ms_un_libelle");
}
BENCHMARK(BM_PremiereImage_UnLibelleRapportALaFenetreNue)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
