// The window's first frame, against a bare window's, with a site that never answers: the start
// must cost little more than a window of Qt's own and never wait for the network. Measured in this
// process (fonts, theme and TLS already set up), and from the launch of the program itself.
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "site_de_test.h"
#include "commun/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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

// From QProcess::start to the line the process prints once its first frame is painted (the program on
// its start-up category, the bare window always); the process is killed then. The line read, or
// nothing if the process ended or stayed silent for 20 s.
struct Lancement {
    std::chrono::duration<double, std::milli> duree;
    QString ligne;
};
std::optional<Lancement> lancerJusquALImage(const QString &programme, const QStringList &arguments,
                                             const QProcessEnvironment &environnement)
{
    QProcess processus;
    processus.setProcessEnvironment(environnement);
    processus.setProcessChannelMode(QProcess::MergedChannels);
    const auto debut = Horloge::now();
    processus.start(programme, arguments);
    QByteArray lu;
    std::optional<Lancement> resultat;
    while (processus.waitForReadyRead(20000)) {
        lu += processus.readAll();
        const qsizetype position = lu.indexOf("première image");
        if (position >= 0) {
            const auto duree = Horloge::now() - debut;
            const qsizetype fin = lu.indexOf('\n', position);
            resultat = Lancement{duree, QString::fromUtf8(lu.mid(position, fin < 0 ? -1 : fin - position))};
            break;
        }
    }
    processus.kill();
    processus.waitForFinished();
    return resultat;
}

// The program started as a user starts it (the single-instance lock in a fresh data directory, fonts,
// theme, the client's set-up, the window), against a bare Qt window of the size the program's window
// took, alternately, and against the same bare window showing one line of text: no window that shows
// text comes sooner than that one, whatever it does (the system's font configuration, a font and its
// glyphs are Qt's to load). Reports the three means from the launch and both ratios.
void BM_PremiereImageDepuisLeLancement_RapportALaFenetreNue(benchmark::State &etat)
{
    SiteSilencieux site;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("VELMARIN_SITE"), site.adresse());
    environnement.remove(QStringLiteral("VELMARIN_CERTIFICATS"));
    environnement.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmarin.demarrage.info=true"));
    const QRegularExpression taille(QStringLiteral("fenêtre (\\d+)x(\\d+)"));
    // Another build of the program may be compared with the same bare window.
    const QString autreProgramme = qEnvironmentVariable("VELMARIN_BENCH_PROGRAMME");
    const QString cheminProgramme = autreProgramme.isEmpty() ? QStringLiteral(VELMARIN_PROGRAMME) : autreProgramme;

    // One launch of the program, then of the bare window of its size; false if either failed.
    std::chrono::duration<double, std::milli> totalProgramme{0}, totalNue{0}, totalLibelle{0};
    const auto lancerLesDeux = [&] {
        QTemporaryDir donnees;
        QProcessEnvironment pourLeProgramme = environnement;
        pourLeProgramme.insert(QStringLiteral("APPDATA"), donnees.path());
        const auto programme = lancerJusquALImage(cheminProgramme, {}, pourLeProgramme);
        const auto dimensions = programme ? taille.match(programme->ligne) : QRegularExpressionMatch();
        if (!dimensions.hasMatch()) {
            etat.SkipWithError("le programme n'a pas dit sa première image");
            return false;
        }
        const auto nue = lancerJusquALImage(QStringLiteral(VELMARIN_FENETRE_NUE),
                                            {dimensions.captured(1), dimensions.captured(2)}, environnement);
        const auto libelle = lancerJusquALImage(QStringLiteral(VELMARIN_FENETRE_NUE),
                                                {dimensions.captured(1), dimensions.captured(2),
                                                 QStringLiteral("Vérification de la version…")},
                                                environnement);
        if (!nue || !libelle) {
            etat.SkipWithError("la fenêtre nue n'a pas dit sa première image");
            return false;
        }
        totalProgramme += programme->duree;
        totalNue += nue->duree;
        totalLibelle += libelle->duree;
        return true;
    };
    // The first launches fill the disk cache with both programs and their libraries: not counted.
    if (!lancerLesDeux())
        return;
    totalProgramme = totalNue = totalLibelle = {};
    for (auto _ : etat) {
        if (!lancerLesDeux())
            return;
    }
    const double n = double(etat.iterations());
    etat.counters["ms_programme"] = totalProgramme.count() / n;
    etat.counters["ms_fenetre_nue"] = totalNue.count() / n;
    etat.counters["ms_fenetre_a_un_libelle"] = totalLibelle.count() / n;
    // Goal: rapport under 1.5, where rapport_a_un_libelle, the floor of any window with text, leaves room.
    etat.counters["rapport"] = totalProgramme / totalNue;
    etat.counters["rapport_a_un_libelle"] = totalLibelle / totalNue;
}
BENCHMARK(BM_PremiereImageDepuisLeLancement_RapportALaFenetreNue)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
