#include "programme/demarrage_fenetre.h"

#if VELMARIN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TravailDeFond::TravailDeFond(std::function<void()> travail) : m_fil(std::move(travail))
{
}

TravailDeFond::~TravailDeFond()
{
    attendre();
}

void TravailDeFond::attendre()
{
    if (m_fil.joinable())
        m_fil.join();
}

void lireLaConfigurationDesPolices()
{
#if VELMARIN_FONTCONFIG
    // Qt's font database starts with FcInit() on the same process-wide configuration: once this one
    // has loaded it, Qt's returns at once. fontconfig makes the configuration safely even if both
    // happened to run together.
    FcInit();
#endif
}

// Resources of a static library are registered only when something asks for them.
static void initialiserRessourcesAssets()
{
    Q_INIT_RESOURCE(assets);
}

QIcon iconeDeLApplication(const QString &idApplication)
{
    // The emblem is read only when the theme has no icon of that name.
    QIcon icone = QIcon::fromTheme(idApplication);
    if (icone.isNull()) {
        initialiserRessourcesAssets();
        icone = QIcon(QStringLiteral(":/assets/embleme-velmarin.png"));
    }
    return icone;
}
