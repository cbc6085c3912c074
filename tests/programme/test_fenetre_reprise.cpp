// The real window of a remembered device, started twice over one data directory against the local
// HTTPS site, with gnome-keyring's Secret Service on a private bus (tests/support/session_dbus.sh):
// the second start shows the remembered space opening, then the member choice, with nothing typed;
// « Saisir un autre code » leaves it for the space code screen.

#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include "acces_serveur/coffre.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "json_tests.h"
#include "noyau/taches.h"
#include "site_de_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Typed on the first start, then expected in the vault and in the resumed request. It must differ
// from the 27182818 typed in the last test, which could not otherwise tell which code was sent.
const QString codeEspace = QStringLiteral("31415926");

// The site opens the space and remembers the device for thirty days.
Route &ouvrirEspace(Route &route)
{
    return route.temoin("velmarin_appareil=a; Path=/; Max-Age=2592000; Secure; HttpOnly")
        .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Martin"}, "appareil_memorise": true,
            "membres": [{"id": "m1", "prenom": "Claire"}, {"id": "m2", "prenom": "Léo"}]})"));
}

// Holds what must outlive a window: the site it talks to and the data directory. Declare it before
// the window in a test, so that the window is destroyed first.
struct Famille
{
    SiteDeTest site;
    QTemporaryDir repertoire;

    Famille()
    {
        site.route("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8", "mise_a_jour": {"nature": "aucune"}})"));
        site.route("GET", "/api/acces/types").corps(objetDe(R"({"page": {"types": [{"id": "familial", "libelle": "Famille"}]}})"));
        ouvrirEspace(site.route("POST", "/api/acces/espace"));
        // The vault is looked up by site address, not by directory, so a fresh temporary directory
        // does not empty it. A code left there would keep the first start from opening on the
        // space code screen.
        QCoro::waitFor(coffreDeLaPlateforme(site.adresse())->oublier());
    }

    // Each call builds a new window over the same address and directory, which is what makes a
    // second call a restart. The caller owns the window.
    std::unique_ptr<ApplicationVelmarin> demarrer()
    {
        auto fenetre = std::make_unique<ApplicationVelmarin>(
            ReglagesClient{.base = site.adresse(), .autorites = SiteDeTest::autorites(),
                           .repertoire = repertoire.path(), .delais = DelaisClient{.connexion = 5s, .echelle = 0.2}},
            tableDesEcrans(5s));
        fenetre->resize(480, 820);
        fenetre->show();
        return fenetre;
    }

    // The first start, on which the family types the code with the box ticked (as it comes).
    void premiereFois()
    {
        auto fenetre = demarrer();
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::codeEspace);
        auto *champ = fenetre->racine().ecran()->findChild<QLineEdit *>();
        QVERIFY(champ);
        QTest::keyClicks(champ, codeEspace);
        QTest::keyClick(champ, Qt::Key_Return);
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::choixMembre);
        // Polls the vault until the code is there, since the second start depends on it and this
        // window is destroyed on return.
        QTRY_COMPARE(QCoro::waitFor(coffreDeLaPlateforme(site.adresse())->lire()).code, std::optional(codeEspace));
        // The typed code has already caused one POST; forgetting it lets the tests count requests
        // from the second start.
        site.oublier();
    }

    QStringList textes(const QWidget *dans) const
    {
        QStringList liste;
        for (const Libelle *libelle : dans->findChildren<Libelle *>())
            liste.append(libelle->texte());
        return liste;
    }
};

} // namespace

// Each test builds its own Famille, so neither relies on what the other left behind.
class TestFenetreReprise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Moves the standard paths to test locations, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        chargerPolices();
        themeVelmarin().appliquer(*qApp);
        definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
#ifndef Q_OS_WIN
        // A failure here makes Qt Test skip the test functions, so nothing runs without the
        // keyring.
        if (qEnvironmentVariable("VELMARIN_TROUSSEAU") != QStringLiteral("present"))
            QFAIL("run through tests/support/session_dbus.sh --trousseau");
#endif
    }

    void redemarrageJusquAuChoixDuMembre();
    void saisirUnAutreCode();
};

void TestFenetreReprise::redemarrageJusquAuChoixDuMembre()
{
    Famille famille;
    famille.premiereFois();
    // The 300 ms delay keeps the resuming screen up long enough to be seen and checked.
    ouvrirEspace(famille.site.route("POST", "/api/acces/espace").ensuite()).delai(300ms);

    auto fenetre = famille.demarrer();
    QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::reprise);
    // Use this pointer only until the next QTRY_COMPARE, which runs the event loop and lets the
    // member choice take over.
    QWidget *ecran = fenetre->racine().ecran();
    QCOMPARE(ecran->objectName(), QStringLiteral("ecranReprise"));
    QVERIFY(famille.textes(ecran).join('\n').contains(QStringLiteral("« Famille Martin »")));
    auto *autre = ecran->findChild<QPushButton *>("boutonAutreCode");
    QVERIFY(autre && autre->isVisible() && autre->isEnabled());
    QCOMPARE(autre->text(), QStringLiteral("Saisir un autre code"));
    QCOMPARE(QApplication::focusWidget(), autre);

    // Nothing typed: the member choice of the remembered space.
    QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::choixMembre);
    QVERIFY(fenetre->racine().ecran()->findChild<QWidget *>("tuileMembre1"));
    // Exactly one POST since the first start was forgotten: the resumption's own.
    QCOMPARE(famille.site.requetes("/api/acces/espace").size(), 1);
    QVERIFY(famille.site.requetes("/api/acces/espace").first().corps.contains(codeEspace.toUtf8()));
}

void TestFenetreReprise::saisirUnAutreCode()
{
    Famille famille;
    famille.premiereFois();
    ouvrirEspace(famille.site.route("POST", "/api/acces/espace").ensuite()).delai(800ms);

    auto fenetre = famille.demarrer();
    QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::reprise);
    QTest::mouseClick(fenetre->racine().ecran()->findChild<QPushButton *>("boutonAutreCode"), Qt::LeftButton);
    // A plain QCOMPARE, without waiting: the click itself must change the screen, while the answer
    // is still held back for 800 ms.
    QCOMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::codeEspace);
    auto *champ = fenetre->racine().ecran()->findChild<QLineEdit *>();
    QVERIFY(champ && champ->text().isEmpty() && champ->isEnabled());

    // The field is the family's: another code typed now is the one sent.
    QTest::keyClicks(champ, QStringLiteral("27182818"));
    QTest::keyClick(champ, Qt::Key_Return);
    // Two requests: the resumption's, sent before the click, and the typed one, which is therefore
    // the last.
    QTRY_COMPARE(famille.site.requetes("/api/acces/espace").size(), 2);
    QVERIFY(famille.site.requetes("/api/acces/espace").last().corps.contains("27182818"));
    QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::choixMembre);
}

QTEST_MAIN(TestFenetreReprise)
#include "test_fenetre_reprise.moc"
