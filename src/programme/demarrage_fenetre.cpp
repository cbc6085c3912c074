#include "programme/demarrage_fenetre.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#if VELMARIN_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

LecturePolicesSysteme::LecturePolicesSysteme()
{
#if VELMARIN_FONTCONFIG
    // Qt's font database starts with FcInit() on the same process-wide configuration: once this one
    // has loaded it, Qt's returns at once. fontconfig makes the configuration safely even if both
    // happened to run together.
    m_lecture = std::thread([] { FcInit(); });
#endif
}

LecturePolicesSysteme::~LecturePolicesSysteme()
{
    attendre();
}

void LecturePolicesSysteme::attendre()
{
    if (m_lecture.joinable())
        m_lecture.join();
}

bool sansBusDeSessionLance()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus"))))
        return false;
    // An address of a kind libdbus does not know: refused without starting anything.
    return qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
#else
    return false;
#endif
}

TravailDeFond::TravailDeFond(std::function<void()> travail) : m_fil(QThread::create(std::move(travail)))
{
    m_fil->start();
}

TravailDeFond::~TravailDeFond()
{
    m_fil->wait();
}

namespace {

class GuetteurPremiereImage : public QObject
{
public:
    GuetteurPremiereImage(QWidget &fenetre, std::function<void()> suite)
        : QObject(&fenetre), m_suite(std::move(suite))
    {
        fenetre.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *fenetre, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint) {
            fenetre->removeEventFilter(this);
            // The paint event is delivered inside the pass that puts the frame out: a zero timer
            // runs on the next pass, once it is out.
            QTimer::singleShot(0, this, [this] {
                const std::function<void()> suite = std::move(m_suite);
                deleteLater();
                suite();
            });
        }
        return false;
    }

private:
    std::function<void()> m_suite;
};

} // namespace

void apresLaPremiereImage(QWidget &fenetre, std::function<void()> suite)
{
    new GuetteurPremiereImage(fenetre, std::move(suite));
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
