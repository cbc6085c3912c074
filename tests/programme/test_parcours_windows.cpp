// The program's journey on Windows against a running demo site, configured as the program is, by
// VELMARIN_SITE and VELMARIN_CERTIFICATS: TLS through Windows' own Schannel with the site's private
// authority, the data directory that Windows gives (%APPDATA%\VELMARIN), and the card number shown
// while the host is asked to forbid capture. outils/tester_windows.sh runs it under Wine, in a Wine
// prefix of its own, with the demo site running natively beside Wine. It uses the real %APPDATA%:
// do not run it in a Windows account whose VELMARIN session matters.
#include "acces_serveur/api.h"
#include "acces_serveur/api_echange.h"
#include "acces_serveur/entrepot.h"
#include "carte/canal_hote.h"
#include "carte/revelation_carte.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "noyau/application.h"
#include "noyau/taches.h"
#include "programme/table_des_ecrans.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace {

const QString codeEspace = QStringLiteral("48151623");
const QString codeClaire = QStringLiteral("2580");
const QString codeCarteClaire = QStringLiteral("4821");
const QString numeroCarteClaire = QStringLiteral("9999 0417 2586 3301");

// The version check of a client of its own that trusts `autorites` beside the system's roots:
// the site's answer, or the message of its failure.
std::pair<QJsonObject, std::optional<QString>> verifierVersion(const QString &site, const QList<QSslCertificate> &autorites)
{
    QTemporaryDir dossier;
    ClientVelmarin client(ReglagesClient{.base = site, .autorites = autorites, .repertoire = dossier.path(), .delais = {}});
    try {
        return {QCoro::waitFor(client.version()), std::nullopt};
    } catch (const ErreurApi &erreur) {
        return {{}, erreur.message()};
    }
}

} // namespace

class TestParcoursWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parcoursJusquAuNumeroDeCarte();
    void autoritesDuSite_data();
    void autoritesDuSite();
    void certificatsFaibles_data();
    void certificatsFaibles();

private:
    template <typename T = QWidget> T *enfant(const QString &nom) const { return m_fenetre->findChild<T *>(nom); }
    void cliquer(QWidget *cible);
    EtapeOuverture etape() const { return m_fenetre->racine().etapeAffichee(); }

    std::unique_ptr<ApplicationVelmarin> m_fenetre;
};

void TestParcoursWindows::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("VELMARIN_SITE") || qEnvironmentVariableIsEmpty("VELMARIN_CERTIFICATS"))
        QSKIP("VELMARIN_SITE et VELMARIN_CERTIFICATS désignent le site de démonstration en marche");
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
    definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
}

void TestParcoursWindows::cliquer(QWidget *cible)
{
    QVERIFY(cible);
    QTRY_VERIFY(cible->isEnabled() && cible->isVisible());
    QTest::mouseClick(cible, Qt::LeftButton, {}, cible->rect().center());
}

void TestParcoursWindows::parcoursJusquAuNumeroDeCarte()
{
    // The data directory is chosen by the program itself, from Windows' APPDATA.
    const QString appdata = qEnvironmentVariable("APPDATA");
    QVERIFY(!appdata.isEmpty());
    const QString attendu = QDir::cleanPath(appdata + QStringLiteral("/VELMARIN"));
    QFile::remove(attendu + QStringLiteral("/temoins.json"));

    m_fenetre = std::make_unique<ApplicationVelmarin>(tableDesEcrans());
    m_fenetre->resize(480, 820);
    m_fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_fenetre.get()));
    const Entrepot &entrepot = m_fenetre->ouverture().client().entrepot();
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(entrepot.fichier())), attendu + QStringLiteral("/temoins.json"));

    // The version check and the account types came over HTTPS: the space code screen shows.
    QTRY_VERIFY_WITH_TIMEOUT(etape() == EtapeOuverture::codeEspace && !m_fenetre->ouverture().etat().chargement, 30000);
    QVERIFY2(!m_fenetre->ouverture().etat().erreur && !m_fenetre->ouverture().etat().message,
             qPrintable(m_fenetre->ouverture().etat().erreur.value_or(m_fenetre->ouverture().etat().message.value_or(""))));
    auto *champ = enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    QTest::keyClicks(champ, codeEspace);
    cliquer(enfant(QStringLiteral("boutonContinuer")));
    QTRY_COMPARE_WITH_TIMEOUT(etape(), EtapeOuverture::choixMembre, 30000);
    cliquer(enfant(QStringLiteral("tuileMembre0")));
    QTRY_COMPARE_WITH_TIMEOUT(etape(), EtapeOuverture::codePersonnel, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_fenetre->ouverture().etat().longueurCodePersonnel == codeClaire.size(), 30000);
    auto *pave = enfant(QStringLiteral("paveCodePersonnel"));
    QVERIFY(pave);
    for (const QChar chiffre : codeClaire)
        cliquer(pave->findChild<QWidget *>(QStringLiteral("touche") + chiffre));
    cliquer(pave->findChild<QWidget *>(QStringLiteral("toucheValider")));
    QTRY_COMPARE_WITH_TIMEOUT(etape(), EtapeOuverture::ouvert, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), QStringLiteral("Claire"), 30000);
    // The session file lies in %APPDATA%\VELMARIN.
    QTRY_VERIFY(QFile::exists(attendu + QStringLiteral("/temoins.json")));

    // The card tab, its number asked with the card's code. Each call the host makes to Windows is
    // noted with whether the number was on screen at that moment.
    cliquer(enfant(QStringLiteral("destination2")));
    QTRY_VERIFY_WITH_TIMEOUT(enfant(QStringLiteral("carteDessinee")), 30000);
    struct Note
    {
        AppelAffinite appel;
        bool numeroVisible;
    };
    QList<Note> notes;
    const auto numeroAffiche = [this] {
        const auto *numero = enfant<QLabel>(QStringLiteral("numeroComplet"));
        return numero && numero->isVisible() && !numero->text().isEmpty();
    };
    const TemoinAffinite precedent = definirTemoinAffinite([&](const AppelAffinite &appel) {
        notes.append({appel, numeroAffiche()});
    });
    auto *bloc = m_fenetre->findChild<BlocRevelationCarte *>();
    QVERIFY(bloc);
    cliquer(bloc->findChild<QWidget *>(QStringLiteral("boutonAfficherNumero")));
    PaveNumerique *paveCarte = nullptr;
    QTRY_VERIFY((paveCarte = bloc->findChild<PaveNumerique *>()) && paveCarte->isVisible());
    for (const QChar chiffre : codeCarteClaire)
        cliquer(paveCarte->findChild<QWidget *>(QStringLiteral("touche") + chiffre));
    cliquer(paveCarte->findChild<QWidget *>(QStringLiteral("toucheValider")));

    // Shown even where Windows refuses the protection (Wine always does): the refusal is silent.
    QTRY_VERIFY_WITH_TIMEOUT(numeroAffiche(), 30000);
    QCOMPARE(enfant<QLabel>(QStringLiteral("numeroComplet"))->text(), numeroCarteClaire);
    // The program's window, by its native handle (other top-level windows get the same calls).
    const quintptr hwnd = m_fenetre->windowHandle()->winId();
    const auto notesDeLaFenetre = [&] {
        QList<Note> siennes;
        for (const Note &note : std::as_const(notes))
            if (note.appel.fenetre == hwnd)
                siennes.append(note);
        return siennes;
    };
    QList<Note> siennes = notesDeLaFenetre();
    QVERIFY(!siennes.isEmpty());
    QCOMPARE(siennes.first().appel.valeur, quint32(0x11)); // WDA_EXCLUDEFROMCAPTURE
    QVERIFY2(!siennes.first().numeroVisible, "capture forbidden only after the number showed");
    for (const Note &note : std::as_const(notes))
        QVERIFY(note.appel.valeur != 0);

    // Veiled after its ten seconds, then capture is allowed again for the same window.
    QTRY_VERIFY_WITH_TIMEOUT(!numeroAffiche(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(notesDeLaFenetre().last().appel.valeur == 0, 5000);
    siennes = notesDeLaFenetre();
    QVERIFY(!siennes.last().numeroVisible);
    definirTemoinAffinite(precedent);

    // Logging out deletes the session file; the folder stays.
    cliquer(enfant(QStringLiteral("destination3")));
    cliquer(enfant(QStringLiteral("boutonSortir")));
    QWidget *dialogue = nullptr;
    QTRY_VERIFY((dialogue = enfant(QStringLiteral("dialogueDeconnexion"))) && dialogue->isVisible());
    cliquer(dialogue->findChild<QWidget *>(QStringLiteral("boutonSeDeconnecter")));
    QTRY_COMPARE_WITH_TIMEOUT(etape(), EtapeOuverture::codeEspace, 30000);
    QTRY_VERIFY(!QFile::exists(attendu + QStringLiteral("/temoins.json")));
    QVERIFY(QDir(attendu).exists());
    m_fenetre.reset();
}

void TestParcoursWindows::autoritesDuSite_data()
{
    QTest::addColumn<bool>("celleDuSite");
    QTest::newRow("the site's authority: trusted") << true;
    QTest::newRow("another authority (a system root that did not sign it): refused") << false;
}

// The extra authorities are checked by the client with Windows' chain engine: the site's own
// authority lets the exchange through, any other leaves the certificate refused.
void TestParcoursWindows::autoritesDuSite()
{
    QFETCH(bool, celleDuSite);
    const QList<QSslCertificate> systeme = QSslConfiguration::systemCaCertificates();
    QVERIFY(!systeme.isEmpty());
    const QList<QSslCertificate> autorites = celleDuSite
        ? QSslCertificate::fromPath(qEnvironmentVariable("VELMARIN_CERTIFICATS"), QSsl::Pem,
                                    QSslCertificate::PatternSyntax::FixedString)
        : QList<QSslCertificate>{systeme.first()};
    QVERIFY(!autorites.isEmpty());
    const auto [reponse, echec] = verifierVersion(qEnvironmentVariable("VELMARIN_SITE"), autorites);
    if (celleDuSite) {
        QVERIFY2(!echec, qPrintable(echec.value_or(QString())));
        QVERIFY(!reponse.isEmpty());
    } else {
        QCOMPARE(echec.value_or(QString()), messages::tls());
    }
}

void TestParcoursWindows::certificatsFaibles_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("1024-bit RSA server key: refused") << QByteArray("VELMARIN_TEST_SITE_RSA1024") << false;
    QTest::newRow("server certificate signed with SHA-1: refused") << QByteArray("VELMARIN_TEST_SITE_SHA1") << false;
    QTest::newRow("a sound certificate from the same authority: accepted") << QByteArray("VELMARIN_TEST_SITE_SAIN") << true;
}

// Sites served beside Wine by openssl s_server, under an extra authority of their own: Schannel
// takes their weak certificates, the client's floor refuses them (outils/tester_windows.sh).
void TestParcoursWindows::certificatsFaibles()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, accepte);
    const QString site = qEnvironmentVariable(variable.constData());
    const QString autorite = qEnvironmentVariable("VELMARIN_TEST_AUTORITE");
    if (site.isEmpty() || autorite.isEmpty())
        QSKIP("outils/tester_windows.sh sert ces sites et nomme leur autorité (VELMARIN_TEST_AUTORITE)");
    const QList<QSslCertificate> autorites =
        QSslCertificate::fromPath(autorite, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    QVERIFY(!autorites.isEmpty());
    const auto [reponse, echec] = verifierVersion(site, autorites);
    if (accepte) {
        QVERIFY2(!echec, qPrintable(echec.value_or(QString())));
        QCOMPARE(reponse.value("reference").toString(), QStringLiteral("certificat"));
    } else {
        QCOMPARE(echec.value_or(QString()), messages::tls());
    }
}

QTEST_MAIN(TestParcoursWindows)
#include "test_parcours_windows.moc"
