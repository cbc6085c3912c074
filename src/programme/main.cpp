#include "acces_serveur/bus_de_session.h"
#include "commun/cadre_ouverture.h"
#include "commun/theme.h"
#include "noyau/application.h"
#include "noyau/instance_unique.h"
#include "programme/demarrage_fenetre.h"
#include "programme/durcissement_processus.h"
#include "programme/table_des_ecrans.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QScreen>

namespace {

// The start benchmark times the program from its launch to its first frame by this category:
// QT_LOGGING_RULES="velmarin.demarrage.info=true" prints one line once that frame is painted.
Q_LOGGING_CATEGORY(journalDemarrage, "velmarin.demarrage", QtWarningMsg)

} // namespace

#include <cstdio>

namespace {

QtMessageHandler gestionnaireQt = nullptr;

// Without XDG_RUNTIME_DIR (su, ssh, cron) Qt warns on the standard error stream, at every start, that
// it falls back to a folder of its own: nothing a user of a window reads or can act on, and nothing
// this program uses (its channel has a private folder of its own). Qt's other messages pass.
void taireLesDossiersDeQt(QtMsgType type, const QMessageLogContext &contexte, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (gestionnaireQt)
        gestionnaireQt(type, contexte, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, contexte, message)));
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything can hold a secret. A step that fails leaves the program as the system made
    // it, which is no reason not to run.
    durcirLeProcessus();
    TravailDeFond lecturePolices(lireLaConfigurationDesPolices);
    // The program has no command line: Qt gets the program's name alone, so none of its own options
    // (-platform, -style, -stylesheet, -reverse…) reaches the window. Its environment variables still do.
    static char nomParDefaut[] = "velmarin";
    char *argumentsQt[] = {argc > 0 && argv[0] ? argv[0] : nomParDefaut, nullptr};
    int nombreQt = 1;
    gestionnaireQt = qInstallMessageHandler(taireLesDossiersDeQt);
    QApplication application(nombreQt, argumentsQt);
    // The configuration read ahead must be done before the application object goes on any path out
    // (a second start leaves at once): Qt's font database then destroys fontconfig's configuration.
    const auto finLecture = qScopeGuard([&lecturePolices] { lecturePolices.attendre(); });
    QApplication::setApplicationName(QStringLiteral("VELMARIN"));
    // Once the application object stands: before, an address that leads nowhere makes the platform
    // plugin's own set-up slower.
    sansBusDeSessionLance();
    // Docks and task bars match the window to the installed desktop entry by this name (the
    // Wayland app id; on X11 the entry's StartupWMClass matches the class taken from the
    // application name); the window's icon follows its first frame.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELMARIN_ID_APPLICATION));
    // Before anything reads the session file: a second start brings the first one's window to the
    // front and leaves (the fonts are not even loaded).
    InstanceUnique instance;
    switch (instance.issue()) {
    case InstanceUnique::Issue::seule:
        break;
    case InstanceUnique::Issue::avertie:
        return 0;
    case InstanceUnique::Issue::muette:
        signalerInstanceMuette(instance.repertoire());
        return 1;
    }
#ifndef Q_OS_WIN
    // The emblem of the first frame, read and scaled while the fonts and the window are set up. On
    // Windows the brand mark scales it at its first paint (under Wine, a thread reading the resources
    // beside the program's start hung its end).
    const TravailDeFond preparationEmbleme([ratio = application.devicePixelRatio()] { preparerEmbleme(ratio); });
#endif
    lecturePolices.attendre();
    chargerPolices();
    themeVelmarin().appliquer(application);

    // The session file goes in the directory the lock guards, not in one chosen again (empty: none
    // could be trusted, and nothing is kept on disk).
    ReglagesClient reglages = ReglagesClient::depuisEnvironnement();
    reglages.repertoire = instance.repertoire();
    ApplicationVelmarin fenetre{std::move(reglages), tableDesEcrans()};
    QObject::connect(&instance, &InstanceUnique::premierPlanDemande, &fenetre,
                     [&fenetre] { amenerAuPremierPlan(fenetre); });
    // The design's column, shortened on a screen too small for it; the size is kept nowhere.
    QSize taille = fenetre.sizeHint();
    if (const QScreen *ecran = fenetre.screen())
        taille = taille.boundedTo(ecran->availableGeometry().size() * 0.9).expandedTo(fenetre.minimumSize());
    fenetre.resize(taille);
    QObject::connect(&fenetre, &ApplicationVelmarin::premiereImage, &fenetre, [&fenetre] {
        if (journalDemarrage().isInfoEnabled())
            qCInfo(journalDemarrage, "première image, fenêtre %dx%d", fenetre.width(), fenetre.height());
        QApplication::setWindowIcon(iconeDeLApplication(QStringLiteral(VELMARIN_ID_APPLICATION)));
    });
    fenetre.show();
    return application.exec();
}
