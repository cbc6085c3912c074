// One running program per user and data directory, in one process: the first start holds the lock
// and the channel, a second one brings the first one's real window to the front, a holder that does
// not answer leaves the second start "muette", a holder that goes away leaves it the lock, two
// directories make two instances; the channel is private and bounded, and a lock file planted by
// someone else is refused. The real program started twice is tested in
// tests/programme/test_deux_lancements.cpp.
#include "noyau/instance_unique.h"

#include "acces_serveur/entrepot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "fichiers_plantes.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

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
    void initTestCase();
    void cleanup();
    void premiereOuvertureTientVerrouEtCanal();
    void repertoireDuFichierDeSession();
    void secondeOuvertureAmeneLaFenetre_data();
    void secondeOuvertureAmeneLaFenetre();
    void clientEtrangerEcarte();
    void detenteurQuiNeRepondPas_data();
    void detenteurQuiNeRepondPas();
    void deuxDossiersDeuxInstances();
    void detenteurQuiSEnVa();
    void canalBorne();
    void canalPrive_data();
    void canalPrive();
    void verrouPlante_data();
    void verrouPlante();

private:
    // The test's own temporary and runtime folders, so that nothing of it lands in the real ones.
    QTemporaryDir m_racine{QDir::tempPath() + QStringLiteral("/velmarin-test-XXXXXX")};
    QString m_execution;
};

void TestInstanceUnique::initTestCase()
{
    QVERIFY(m_racine.isValid());
    m_execution = m_racine.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(m_execution));
    QVERIFY(QFile::setPermissions(m_execution, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner));
    cleanup();
}

void TestInstanceUnique::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_execution));
}

void TestInstanceUnique::premiereOuvertureTientVerrouEtCanal()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    {
        InstanceUnique premiere(dossier.path());
        QCOMPARE(premiere.issue(), InstanceUnique::Issue::seule);
        QVERIFY(QFile::exists(InstanceUnique::cheminVerrou(dossier.path())));
        VerrouExclusif autre(InstanceUnique::cheminVerrou(dossier.path()));
        QCOMPARE(autre.prendre(), VerrouExclusif::Etat::pris);
        QLocalSocket client;
        client.connectToServer(*InstanceUnique::nomCanal(dossier.path()));
        QVERIFY2(client.waitForConnected(5000), qPrintable(client.errorString()));
    }
    // Released with the program (the file stays, unlocked): the next start runs.
    VerrouExclusif libre(InstanceUnique::cheminVerrou(dossier.path()));
    QCOMPARE(libre.prendre(), VerrouExclusif::Etat::tenu);
    libre.relacher();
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
    bavard.connectToServer(*InstanceUnique::nomCanal(dossier.path()));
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
    VerrouExclusif verrou(InstanceUnique::cheminVerrou(dossier.path()));
    QCOMPARE(verrou.prendre(), VerrouExclusif::Etat::tenu);
    QLocalServer serveur;
    std::unique_ptr<QLocalSocket> accueilli;
    if (canal != Canal::absent) {
        QVERIFY(serveur.listen(*InstanceUnique::nomCanal(dossier.path())));
        connect(&serveur, &QLocalServer::newConnection, this, [&] {
            accueilli.reset(serveur.nextPendingConnection());
            if (canal == Canal::etranger)
                accueilli->write("non\n");
        });
    }

    InstanceUnique seconde(dossier.path(), patienceCourte);
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::muette);
    // The holder keeps its lock.
    QVERIFY(verrou.tenu());
    VerrouExclusif sonde(InstanceUnique::cheminVerrou(dossier.path()));
    QCOMPARE(sonde.prendre(), VerrouExclusif::Etat::pris);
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

    QVERIFY(InstanceUnique::nomCanal(un.path()));
    QVERIFY(InstanceUnique::nomCanal(un.path()) != InstanceUnique::nomCanal(deux.path()));
    // One directory however its path is written.
    QDir(un.path()).mkdir(QStringLiteral("sous"));
    QCOMPARE(InstanceUnique::nomCanal(un.path() + QStringLiteral("/sous/..")), InstanceUnique::nomCanal(un.path()));
    QCOMPARE(InstanceUnique::nomCanal(un.path() + u'/'), InstanceUnique::nomCanal(un.path()));
    // Within a Unix socket path (104 bytes on some systems) and a Windows pipe name, whatever the
    // directory.
    const QString loin = *InstanceUnique::nomCanal(un.path() + QStringLiteral("/%1").arg(QString(300, u'd')));
    const QString socket = QDir::isAbsolutePath(loin) ? loin : QDir(QDir::tempPath()).filePath(loin);
    QVERIFY2(QFile::encodeName(socket).size() < 104, qPrintable(socket));
}

// The holder ends while a second start is still trying to reach it: the kernel drops its lock, the
// second start takes it and runs, and listens in its turn.
void TestInstanceUnique::detenteurQuiSEnVa()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    auto verrou = std::make_unique<VerrouExclusif>(InstanceUnique::cheminVerrou(dossier.path()));
    QCOMPARE(verrou->prendre(), VerrouExclusif::Etat::tenu);
    QTimer::singleShot(200ms, this, [&verrou] { verrou.reset(); });
    QElapsedTimer chrono;
    chrono.start();
    InstanceUnique seconde(dossier.path());
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::seule);
    QVERIFY(!verrou);
    QVERIFY2(chrono.elapsed() < InstanceUnique::patienceParDefaut.count(), "it waited for the whole patience");
    InstanceUnique troisieme(dossier.path());
    QCOMPARE(troisieme.issue(), InstanceUnique::Issue::avertie);
}

// Connections that say nothing are few at a time and do not stay: the extra ones are closed as they
// come, the others after the idle delay, and a real second start is answered all the same.
void TestInstanceUnique::canalBorne()
{
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    InstanceUnique premiere(dossier.path());
    QSignalSpy demandes(&premiere, &InstanceUnique::premierPlanDemande);
    constexpr int enTrop = 4;
    std::vector<std::unique_ptr<QLocalSocket>> muets;
    for (int i = 0; i < InstanceUnique::connexionsMax + enTrop; ++i) {
        muets.push_back(std::make_unique<QLocalSocket>());
        muets.back()->connectToServer(*InstanceUnique::nomCanal(dossier.path()));
        QVERIFY(muets.back()->waitForConnected(5000));
    }
    const auto ouverts = [&muets] {
        return std::count_if(muets.begin(), muets.end(),
                             [](const auto &m) { return m->state() == QLocalSocket::ConnectedState; });
    };
    QTRY_COMPARE(ouverts(), std::ptrdiff_t(InstanceUnique::connexionsMax));
    QTest::qWait(int(InstanceUnique::delaiInactivite.count()) / 2);
    QCOMPARE(ouverts(), std::ptrdiff_t(InstanceUnique::connexionsMax));
    QTRY_COMPARE_WITH_TIMEOUT(ouverts(), std::ptrdiff_t(0), int(InstanceUnique::delaiInactivite.count()) * 3);
    QCOMPARE(demandes.size(), 0);

    InstanceUnique seconde(dossier.path());
    QCOMPARE(seconde.issue(), InstanceUnique::Issue::avertie);
    QCOMPARE(demandes.size(), 1);
}

void TestInstanceUnique::canalPrive_data()
{
    QTest::addColumn<QString>("execution"); // XDG_RUNTIME_DIR: "privé", "ouvert" (0755), "" unset
    QTest::addColumn<QString>("repli");     // the temporary folder's "velmarin-<uid>": "", "étranger", "lien", "0777"
    QTest::addColumn<QString>("attendu");   // where the channel goes: "exécution", "repli", "" none

    QTest::newRow("dossier d’exécution privé") << u"privé"_s << QString() << u"exécution"_s;
    QTest::newRow("sans dossier d’exécution : un dossier privé du temporaire") << QString() << QString() << u"repli"_s;
    QTest::newRow("dossier d’exécution ouvert à d’autres") << u"ouvert"_s << QString() << u"repli"_s;
    QTest::newRow("repli pris par un autre utilisateur : pas de canal") << QString() << u"étranger"_s << QString();
    QTest::newRow("repli remplacé par un lien : pas de canal") << QString() << u"lien"_s << QString();
    QTest::newRow("repli ouvert à tous : pas de canal") << QString() << u"0777"_s << QString();
}

// The channel is never a name in the shared temporary folder: a private folder of the user's, or none;
// without one, a second start finds the lock held and says so at once, and nothing it reaches is
// another user's.
void TestInstanceUnique::canalPrive()
{
#ifdef Q_OS_WIN
    QSKIP("Windows pipes have no folder; the runtime folder is a Unix matter");
#else
    QFETCH(QString, execution);
    QFETCH(QString, repli);
    QFETCH(QString, attendu);
    QTemporaryDir racine;
    QVERIFY(racine.isValid());
    const QDir r(racine.path());
    QVERIFY(r.mkpath(u"tmp"_s) && r.mkpath(u"run"_s) && r.mkpath(u"ailleurs"_s) && r.mkpath(u"donnees"_s));
    const QByteArray ancienTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(r.filePath(u"tmp"_s)));
    const auto finir = qScopeGuard([&ancienTmp] { qputenv("TMPDIR", ancienTmp); });
    const QString dossierRepli = r.filePath(u"tmp/velmarin-%1"_s.arg(::geteuid()));
    if (execution.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        QCOMPARE(::chmod(QFile::encodeName(r.filePath(u"run"_s)).constData(), execution == u"privé" ? 0700 : 0755), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(r.filePath(u"run"_s)));
    }
    if (repli == u"étranger") {
        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QVERIFY(QDir().mkdir(dossierRepli));
        QCOMPARE(::chmod(QFile::encodeName(dossierRepli).constData(), 0700), 0);
        QCOMPARE(::chown(QFile::encodeName(dossierRepli).constData(), 4242, 4242), 0);
    } else if (repli == u"lien") {
        QVERIFY(QFile::link(r.filePath(u"ailleurs"_s), dossierRepli));
    } else if (repli == u"0777") {
        QVERIFY(QDir().mkdir(dossierRepli));
        QCOMPARE(::chmod(QFile::encodeName(dossierRepli).constData(), 0777), 0);
    }

    const QString donnees = r.filePath(u"donnees"_s);
    const std::optional<QString> nom = InstanceUnique::nomCanal(donnees);
    if (attendu.isEmpty()) {
        QVERIFY2(!nom, qPrintable(nom.value_or(QString())));
    } else {
        QVERIFY(nom);
        const QString dossier = attendu == u"exécution" ? r.filePath(u"run"_s) : dossierRepli;
        QCOMPARE(QFileInfo(*nom).path(), dossier);
        struct stat etat{};
        QCOMPARE(::lstat(QFile::encodeName(dossier).constData(), &etat), 0);
        QCOMPARE(etat.st_uid, ::geteuid());
        QCOMPARE(etat.st_mode & 077, mode_t(0));
    }

    // What a squatter listening in the old shared name, or in the folder it took, would hear.
    QLocalServer intrus, intrusDansLeRepli;
    int entendus = 0;
    // The name the channel had in the shared folder: the user and the directory's hash.
    const QString ancienNom = u"velmarin-"_s
        + QString::fromLatin1(QCryptographicHash::hash(
                                  (QString::number(::geteuid()) + u'\n' + QFileInfo(donnees).canonicalFilePath()).toUtf8(),
                                  QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(24));
    if (nom)
        QCOMPARE(QFileInfo(*nom).fileName(), ancienNom);
    QVERIFY(intrus.listen(r.filePath(u"tmp/"_s + ancienNom)));
    connect(&intrus, &QLocalServer::newConnection, this, [&entendus] { ++entendus; });
    if (repli == u"lien" || repli == u"0777") {
        QVERIFY(intrusDansLeRepli.listen(QDir(dossierRepli).filePath(u"velmarin-intrus"_s)));
        connect(&intrusDansLeRepli, &QLocalServer::newConnection, this, [&entendus] { ++entendus; });
    }

    InstanceUnique premiere(donnees);
    QCOMPARE(premiere.issue(), InstanceUnique::Issue::seule);
    QElapsedTimer chrono;
    chrono.start();
    InstanceUnique seconde(donnees);
    QCOMPARE(seconde.issue(), attendu.isEmpty() ? InstanceUnique::Issue::muette : InstanceUnique::Issue::avertie);
    if (attendu.isEmpty())
        QVERIFY2(chrono.elapsed() < InstanceUnique::patienceParDefaut.count(), "it waited for a channel that cannot be");
    QCoreApplication::processEvents();
    QCOMPARE(entendus, 0);
    QStringList ailleurs = QDir(r.filePath(u"ailleurs"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    ailleurs.removeAll(u"velmarin-intrus"_s);
    QCOMPARE(ailleurs, QStringList());
#endif
}

void TestInstanceUnique::verrouPlante_data()
{
    QTest::addColumn<QString>("plante");
    QTest::newRow("lien vers un fichier de l’utilisateur") << u"lien"_s;
    QTest::newRow("lien vers un fichier à créer") << u"lien pendant"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("fichier d’un autre utilisateur") << u"étranger"_s;
}

// A lock file that someone else planted is neither followed, nor waited on, nor trusted: the start
// runs at once, keeping nothing on disk (the lock guards nothing, so the session file is left alone),
// and nothing of the user's is touched.
void TestInstanceUnique::verrouPlante()
{
#ifdef Q_OS_WIN
    QSKIP("Links and FIFOs are Unix matters here");
#else
    QFETCH(QString, plante);
    QTemporaryDir dossier, ailleurs;
    QVERIFY(dossier.isValid() && ailleurs.isValid());
    const QString verrou = InstanceUnique::cheminVerrou(dossier.path());
    const QString precieux = ailleurs.filePath(u"precieux.txt"_s);
    const QString aCreer = ailleurs.filePath(u"a-creer.txt"_s);
    {
        QFile fichier(precieux);
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write("à garder");
    }
    if (plante == u"étranger" && !plantes::peutDonnerAUnAutre())
        QSKIP("Only root can give a file to another user");
    QVERIFY(plantes::planter(plante, verrou, precieux, aCreer, {}));

    QElapsedTimer chrono;
    chrono.start();
    InstanceUnique instance(dossier.path());
    QCOMPARE(instance.issue(), InstanceUnique::Issue::seule);
    QVERIFY(instance.repertoire().isEmpty());
    QVERIFY2(chrono.elapsed() < InstanceUnique::patienceParDefaut.count(), "it waited on the planted lock");
    // Not listening either: the channel answers for a directory this start does not guard.
    QLocalSocket client;
    client.connectToServer(*InstanceUnique::nomCanal(dossier.path()));
    QVERIFY(!client.waitForConnected(500));

    QFile fichier(precieux);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), QByteArray("à garder"));
    QVERIFY(!QFile::exists(aCreer));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{u"velmarin.verrou"_s});
#endif
}

QTEST_MAIN(TestInstanceUnique)
#include "test_instance_unique.moc"
