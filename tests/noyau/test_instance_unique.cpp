// One running program per user and data directory, in one process: the first start holds the lock
// and the channel, a second one brings the first one's real window to the front, a holder that does
// not answer leaves the second start "muette", two directories make two instances. The real program
// started twice is tested in tests/programme/test_deux_lancements.cpp.
#include "noyau/instance_unique.h"

#include "acces_serveur/entrepot.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace std::chrono_literals;

namespace {

// Wine, unlike Windows, brings a window that was maximized then minimized back in its normal state.
bool sousWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Short: the cases that wait for it are those where nobody answers.
constexpr auto patienceCourte = 300ms;

// What a foreign holder of the lock does on the channel.
enum class Canal { absent, muet, etranger };

} // namespace

Q_DECLARE_METATYPE(Canal)

class TestInstanceUnique : public QObject
{
    Q_OBJECT

private slots:
    void premiereOuvertureTientVerrouEtCanal();
    void repertoireDuFichierDeSession();
    void secondeOuvertureAmeneLaFenetre_data();
    void secondeOuvertureAmeneLaFenetre();
    void clientEtrangerEcarte();
    void detenteurQuiNeRepondPas_data();
    void detenteurQuiNeRepondPas();
    void deuxDossiersDeuxInstances();
};

void TestInstanceUnique::premiereOuvertureTientVerrouEtCanal()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    {
        InstanceUnique premiere(dossier.path());
        QCOMPARE(premiere.issue(), InstanceUnique::Issue::seule);
        QVERIFY(QFile::exists(InstanceUnique::cheminVerrou(dossier.path())));
        QLocalSocket client;
        client.connectToServer(InstanceUnique::nomCanal(dossier.path()));
        QVERIFY2(client.waitForConnected(5000), qPrintable(client.errorString()));
    }
    // Released with the program: the next start runs.
    QVERIFY(!QFile::exists(InstanceUnique::cheminVerrou(dossier.path())));
    InstanceUnique suivante(dossier.path(), patienceCourte);
    QCOMPARE(suivante.issue(), InstanceUnique::Issue::seule);
}

void TestInstanceUnique::repertoireDuFichierDeSession()
{
    // Without a directory of its own the guard takes the one the session file will use.
    QTemporaryDir appdata;
    QVERIFY(appdata.isValid());
    const QByteArray ancien = qgetenv("APPDATA");
    qputenv("APPDATA", appdata.path().toLocal8Bit());
    const QString repertoire = InstanceUnique().repertoire();
    const QString fichier = Entrepot().fichier();
    qputenv("APPDATA", ancien);
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(repertoire)), QDir(appdata.path()).filePath("VELMARIN"));
    QCOMPARE(QFileInfo(fichier).absolutePath(), QFileInfo(repertoire).absoluteFilePath());
}

void TestInstanceUnique::secondeOuvertureAmeneLaFenetre_data()
{
    QTest::addColumn<Qt::WindowStates>("etat");
    QTest::newRow("derrière une autre") << Qt::WindowStates(Qt::WindowNoState);
    QTest::newRow("réduite") << Qt::WindowStates(Qt::WindowMinimized);
    QTest::newRow("agrandie puis réduite") << (Qt::WindowMaximized | Qt::WindowMinimized);
}

void TestInstanceUnique::secondeOuvertureAmeneLaFenetre()
{
    QFETCH(Qt::WindowStates, etat);
    if (etat.testFlag(Qt::WindowMaximized) && sousWine())
        QSKIP("Wine restores a maximized then minimized window to its normal state; real Windows runs this row");
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    InstanceUnique premiere(dossier.path());
    QCOMPARE(premiere.issue(), InstanceUnique::Issue::seule);

    // The first start's window, behind another one that has the focus.
    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("VELMARIN"));
    fenetre.resize(200, 200);
    connect(&premiere, &InstanceUnique::premierPlanDemande, &fenetre, [&fenetre] { amenerAuPremierPlan(fenetre); });
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    fenetre.setWindowState(etat);
    QWidget autre;
    autre.resize(200, 200);
    autre.show();
    autre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&autre));
    QVERIFY(!fenetre.isActiveWindow());
    QCOMPARE(fenetre.windowState(), etat);

    QSignalSpy demandes(&premiere, &InstanceUnique::premierPlanDemande);
    InstanceUnique seconde(dossier.path());
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::avertie);
    // Answered only once the window was handled.
    QCOMPARE(demandes.size(), 1);
    QCOMPARE(fenetre.windowState() & ~Qt::WindowActive, etat & ~Qt::WindowMinimized);
    QVERIFY(fenetre.isVisible());
    QTRY_VERIFY(fenetre.isActiveWindow());

    // The second start took nothing: the first still holds the lock and answers again.
    InstanceUnique troisieme(dossier.path());
    QCOMPARE(troisieme.issue(), InstanceUnique::Issue::avertie);
    QCOMPARE(demandes.size(), 2);
}

void TestInstanceUnique::clientEtrangerEcarte()
{
    // A client that sends something endless is cut off, and the channel goes on serving.
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    InstanceUnique premiere(dossier.path());
    QSignalSpy demandes(&premiere, &InstanceUnique::premierPlanDemande);
    QLocalSocket bavard;
    bavard.connectToServer(InstanceUnique::nomCanal(dossier.path()));
    QVERIFY(bavard.waitForConnected(5000));
    bavard.write(QByteArray(200, 'x'));
    QTRY_COMPARE(bavard.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(demandes.size(), 0);

    InstanceUnique seconde(dossier.path());
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::avertie);
    QCOMPARE(demandes.size(), 1);
}

void TestInstanceUnique::detenteurQuiNeRepondPas_data()
{
    QTest::addColumn<Canal>("canal");
    QTest::newRow("verrou sans canal") << Canal::absent;
    QTest::newRow("canal qui se tait") << Canal::muet;
    QTest::newRow("canal qui répond autre chose") << Canal::etranger;
}

void TestInstanceUnique::detenteurQuiNeRepondPas()
{
    QFETCH(Canal, canal);
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    // A live holder of the lock (this process) that is not a first start of ours.
    QLockFile verrou(InstanceUnique::cheminVerrou(dossier.path()));
    QVERIFY(verrou.tryLock(0ms));
    QLocalServer serveur;
    std::unique_ptr<QLocalSocket> accueilli;
    if (canal != Canal::absent) {
        QVERIFY(serveur.listen(InstanceUnique::nomCanal(dossier.path())));
        connect(&serveur, &QLocalServer::newConnection, this, [&] {
            accueilli.reset(serveur.nextPendingConnection());
            if (canal == Canal::etranger)
                accueilli->write("non\n");
        });
    }

    InstanceUnique seconde(dossier.path(), patienceCourte);
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::muette);
    // The holder keeps its lock.
    QVERIFY(verrou.isLocked());
    qint64 pid = 0;
    QVERIFY(verrou.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, QCoreApplication::applicationPid());
    if (canal != Canal::absent)
        QVERIFY(accueilli);
}

void TestInstanceUnique::deuxDossiersDeuxInstances()
{
    QTemporaryDir un, deux;
    QVERIFY(un.isValid() && deux.isValid());
    InstanceUnique premiere(un.path(), patienceCourte);
    InstanceUnique seconde(deux.path(), patienceCourte);
    QCOMPARE(premiere.issue(), InstanceUnique::Issue::seule);
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::seule);

    QVERIFY(InstanceUnique::nomCanal(un.path()) != InstanceUnique::nomCanal(deux.path()));
    // One directory however its path is written.
    QDir(un.path()).mkdir(QStringLiteral("sous"));
    QCOMPARE(InstanceUnique::nomCanal(un.path() + QStringLiteral("/sous/..")), InstanceUnique::nomCanal(un.path()));
    QCOMPARE(InstanceUnique::nomCanal(un.path() + u'/'), InstanceUnique::nomCanal(un.path()));
    // Within a Unix socket path (104 bytes on some systems) and a Windows pipe name, whatever the
    // directory.
    const QString loin = InstanceUnique::nomCanal(un.path() + QStringLiteral("/%1").arg(QString(300, u'd')));
    const QString socket = QDir::isAbsolutePath(loin) ? loin : QDir(QDir::tempPath()).filePath(loin);
    QVERIFY2(QFile::encodeName(socket).size() < 104, qPrintable(socket));
}

QTEST_MAIN(TestInstanceUnique)
#include "test_instance_unique.moc"
