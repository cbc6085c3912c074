// The real program, started as a user would with Qt's own options on its command line: it has no
// command line, so they must change nothing. Proof that it started with its window: it asks the
// local test site for the version.
#include "site_de_test.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestLigneDeCommande : public QObject
{
    Q_OBJECT

private slots:
    void optionsDeQtIgnorees_data();
    void optionsDeQtIgnorees();
};

void TestLigneDeCommande::optionsDeQtIgnorees_data()
{
    QTest::addColumn<QStringList>("arguments");

    // A platform that does not exist would stop Qt before the window opens, if it were read.
    QTest::newRow("-platform") << QStringList{"-platform", "plateforme-inexistante"};
    QTest::newRow("plusieurs options") << QStringList{"-reverse", "-style", "aucun", "-stylesheet",
                                                      "/chemin/absent.qss", "-platform", "plateforme-inexistante"};
}

void TestLigneDeCommande::optionsDeQtIgnorees()
{
    QFETCH(QStringList, arguments);

    SiteDeTest site;
    site.route("GET", "/api/version").muette();
    QTemporaryDir donnees;
    QVERIFY(donnees.isValid());
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert("QT_QPA_PLATFORM", "offscreen");
    environnement.insert("VELMARIN_SITE", site.adresse());
    environnement.insert("VELMARIN_CERTIFICATS", SiteDeTest::fichierAutorite());
    environnement.insert("XDG_DATA_HOME", donnees.path());

    QProcess programme;
    programme.setProcessEnvironment(environnement);
    programme.setProcessChannelMode(QProcess::MergedChannels);
    programme.start(QStringLiteral(VELMARIN_PROGRAMME), arguments);
    QVERIFY(programme.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(!site.requetes("/api/version").isEmpty() || programme.state() == QProcess::NotRunning,
                              "the program neither asked for the version nor stopped", 20000);
    const bool enMarche = programme.state() == QProcess::Running;
    programme.kill();
    programme.waitForFinished();
    QVERIFY2(enMarche, programme.readAll().constData());
    QCOMPARE(site.requetes("/api/version").size(), 1);
}

QTEST_GUILESS_MAIN(TestLigneDeCommande)
#include "test_ligne_de_commande.moc"
