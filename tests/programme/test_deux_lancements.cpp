// The real program started twice for one user and one data directory, as two processes: the second
// start leaves at once, with status 0, once the first has answered that its window came to the front
// (the window itself is checked in tests/noyau/test_instance_unique.cpp); the first keeps running;
// the session file is neither written nor even touched. A first start killed outright leaves its lock
// file, which does not stop the next one (the kernel dropped the lock); two data directories make two
// running programs; a lock held by a process that does not answer sends the second start away with a
// French message. Without a runtime folder the two starts meet all the same, and print nothing.
// The site is a loopback port where nothing listens: nothing here depends on it.
#include "noyau/instance_unique.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace std::chrono_literals;

namespace {

// Only ever reached when something is stuck.
constexpr int attenteMs = 60'000;

const QByteArray sessionInitiale =
    R"({"temoins":[{"nom":"sid","valeur":"abc","expire_le":"2099-01-01T00:00:00.000Z","domaine":"127.0.0.1",)"
    R"("chemin":"/","securise":true}],"reprise":{"type_compte":"familial","libelle_espace":"Famille Martin",)"
    R"("dernier_membre_id":"7","dernier_membre_prenom":"Léo","reference_vue":null}})";

// A loopback port with nothing behind it.
QString siteInjoignable()
{
    QTcpServer serveur;
    serveur.listen(QHostAddress::LocalHost);
    return QStringLiteral("https://127.0.0.1:%1").arg(serveur.serverPort());
}

// One data directory's base (HOME and XDG_DATA_HOME on Linux, APPDATA on Windows) and the program
// started on it.
class Poste
{
public:
    Poste() { QVERIFY(m_base.isValid()); }

    QString repertoire() const { return QDir(m_base.path()).filePath(QStringLiteral("VELMARIN")); }
    QString fichierSession() const { return QDir(repertoire()).filePath(QStringLiteral("temoins.json")); }

    std::unique_ptr<QProcess> lancer() const
    {
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        // Qt's own notes on the standard error stream are part of what the tests read.
        environnement.remove(QStringLiteral("QT_LOGGING_RULES"));
        environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environnement.insert(QStringLiteral("VELMARIN_SITE"), siteInjoignable());
        environnement.remove(QStringLiteral("VELMARIN_CERTIFICATS"));
#ifdef Q_OS_WIN
        environnement.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(m_base.path()));
#else
        environnement.remove(QStringLiteral("APPDATA"));
        environnement.remove(QStringLiteral("USERPROFILE"));
        environnement.insert(QStringLiteral("HOME"), m_base.path());
        environnement.insert(QStringLiteral("XDG_DATA_HOME"), m_base.path());
#endif
        auto programme = std::make_unique<QProcess>();
        programme->setProcessEnvironment(environnement);
        programme->start(QStringLiteral(VELMARIN_PROGRAMME), QStringList{});
        return programme;
    }

    // The channel answers as a first start does: the program holds the lock and runs its window.
    // Asked here as a second start would, without trying the lock (which a probe would take from a
    // program not yet started).
    bool pret(QProcess &programme) const
    {
        const std::optional<QString> nom = InstanceUnique::nomCanal(repertoire());
        if (!nom)
            return false;
        return QTest::qWaitFor(
                   [&] {
                       if (programme.state() == QProcess::NotRunning)
                           return true;
                       QLocalSocket client;
                       client.connectToServer(*nom);
                       if (!client.waitForConnected(1000))
                           return false;
                       client.write("premier-plan\n");
                       QByteArray recu;
                       while (!recu.contains('\n') && client.waitForReadyRead(1000))
                           recu += client.readAll();
                       return recu == "ok\n";
                   },
                   attenteMs)
            && programme.state() == QProcess::Running;
    }

    // A session file from an earlier run, dated in the past so that any write shows.
    void semerSession() const
    {
        QVERIFY(QDir().mkpath(repertoire()));
        QFile fichier(fichierSession());
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        QCOMPARE(fichier.write(sessionInitiale), sessionInitiale.size());
        QVERIFY(fichier.flush());
        QVERIFY(fichier.setFileTime(dateSemee(), QFileDevice::FileModificationTime));
        fichier.close();
    }

    void verifierSessionIntacte() const
    {
        QFile fichier(fichierSession());
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        QCOMPARE(fichier.readAll(), sessionInitiale);
        QCOMPARE(QFileInfo(fichier).lastModified(), dateSemee());
    }

private:
    static QDateTime dateSemee() { return QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC); }

    QTemporaryDir m_base;
};

void arreter(QProcess &programme)
{
    programme.kill();
    programme.waitForFinished(attenteMs);
}

} // namespace

class TestDeuxLancements : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondLancementCedeLaPlace();
    void verrouAbandonneParUnArretBrutal();
    void deuxDossiersDeuxProgrammes();
    void detenteurQuiNeRepondPas();
    void sansDossierDExecution();
    void fichierDeSessionEnFifo();

private:
    QTemporaryDir m_temporaire{QDir::tempPath() + QStringLiteral("/velmarin-XXXXXX")};
};

void TestDeuxLancements::initTestCase()
{
    // The channels' socket files of these programs (and of this test's own calls) in a runtime
    // folder of the test's, owner-only as such a folder must be: a killed program leaves its socket
    // file behind.
    QVERIFY(m_temporaire.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_temporaire.path()));
}

void TestDeuxLancements::secondLancementCedeLaPlace()
{
    Poste poste;
    poste.semerSession();
    const auto premier = poste.lancer();
    QVERIFY(poste.pret(*premier));

    const auto second = poste.lancer();
    QVERIFY(second->waitForFinished(attenteMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(premier->state(), QProcess::Running);
    poste.verifierSessionIntacte();
    arreter(*premier);
}

void TestDeuxLancements::verrouAbandonneParUnArretBrutal()
{
    Poste poste;
    const auto tue = poste.lancer();
    QVERIFY(poste.pret(*tue));
    arreter(*tue);
    const QString chemin = InstanceUnique::cheminVerrou(poste.repertoire());
    QVERIFY2(QFile::exists(chemin), "the killed program left no lock behind: nothing stale to test");

    const auto suivant = poste.lancer();
    QVERIFY(poste.pret(*suivant));

    // And it is the one instance from then on.
    const auto autre = poste.lancer();
    QVERIFY(autre->waitForFinished(attenteMs));
    QCOMPARE(autre->exitCode(), 0);
    QCOMPARE(suivant->state(), QProcess::Running);
    arreter(*suivant);
}

void TestDeuxLancements::deuxDossiersDeuxProgrammes()
{
    Poste un, deux;
    const auto premier = un.lancer();
    const auto second = deux.lancer();
    QVERIFY(un.pret(*premier));
    QVERIFY(deux.pret(*second));
    QCOMPARE(premier->state(), QProcess::Running);
    QCOMPARE(second->state(), QProcess::Running);
    arreter(*premier);
    arreter(*second);
}

void TestDeuxLancements::detenteurQuiNeRepondPas()
{
    Poste poste;
    poste.semerSession();
    // Held by a live process (this one) that never answers on the channel.
    VerrouExclusif verrou(InstanceUnique::cheminVerrou(poste.repertoire()));
    QCOMPARE(verrou.prendre(), VerrouExclusif::Etat::tenu);

    const auto second = poste.lancer();
    QVERIFY(second->waitForFinished(attenteMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 1);
    const QString erreur = QString::fromLocal8Bit(second->readAllStandardError());
    QVERIFY2(erreur.contains(QStringLiteral("VELMARIN est déjà ouvert")), qPrintable(erreur));
    QVERIFY2(erreur.contains(QDir::toNativeSeparators(poste.repertoire())), qPrintable(erreur));
    poste.verifierSessionIntacte();
    QVERIFY(verrou.tenu());
    VerrouExclusif sonde(InstanceUnique::cheminVerrou(poste.repertoire()));
    QCOMPARE(sonde.prendre(), VerrouExclusif::Etat::pris);
}

// XDG_RUNTIME_DIR unset (su, ssh, cron): the channel goes to a private folder of the temporary one,
// the second start still brings the first forward, and neither says a word on the standard error
// stream (Qt's own complaint about the variable included).
void TestDeuxLancements::sansDossierDExecution()
{
#ifdef Q_OS_WIN
    QSKIP("The runtime folder is a Unix matter");
#else
    QTemporaryDir temporaire;
    QVERIFY(temporaire.isValid());
    const QByteArray execution = qgetenv("XDG_RUNTIME_DIR"), tmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporaire.path()));
    const auto remettre = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", execution);
        qputenv("TMPDIR", tmp);
    });
    Poste poste;
    const auto premier = poste.lancer();
    QVERIFY(poste.pret(*premier));
    QVERIFY(InstanceUnique::nomCanal(poste.repertoire())->startsWith(temporaire.path() + u'/'));

    const auto second = poste.lancer();
    QVERIFY(second->waitForFinished(attenteMs));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(premier->state(), QProcess::Running);
    arreter(*premier);
    QByteArray erreurs = premier->readAllStandardError() + second->readAllStandardError();
    QVERIFY2(!erreurs.contains("XDG_RUNTIME_DIR") && !erreurs.contains("QStandardPaths"), erreurs.constData());
    // The offscreen platform of the tests notes that it cannot raise a window; a desktop's says nothing.
    erreurs.replace("This plugin does not support raise()\n", "");
    QVERIFY2(erreurs.isEmpty(), erreurs.constData());
#endif
}

// A FIFO planted as the session file: opening it for reading would wait for a writer for ever, on the
// window's thread. The program starts, reads nothing from it, and its window answers.
void TestDeuxLancements::fichierDeSessionEnFifo()
{
#ifdef Q_OS_WIN
    QSKIP("FIFOs are a Unix matter");
#else
    Poste poste;
    QVERIFY(QDir().mkpath(poste.repertoire()));
    QCOMPARE(::mkfifo(QFile::encodeName(poste.fichierSession()).constData(), 0600), 0);
    const auto programme = poste.lancer();
    QVERIFY(poste.pret(*programme));
    // Answered once more well after the start sequence read the session file.
    QTest::qWait(1000);
    QVERIFY(poste.pret(*programme));
    arreter(*programme);
#endif
}

QTEST_GUILESS_MAIN(TestDeuxLancements)
#include "test_deux_lancements.moc"
