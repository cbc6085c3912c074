// The hand-over in the real window against the local HTTPS site: « Changer de membre » in the
// connected space's header, and Ctrl+L from every tab, return at once to the member choice of the
// same space, with no server call, and a card number on show goes first.

#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include "carte/revelation_carte.h"
#include "client_de_test.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "ecran_de_test.h"
#include "hote_de_test.h"
#include "json_tests.h"
#include "noyau/taches.h"
#include "site_de_test.h"

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The tests run the real application window against a local site, connect as the first member and
// leave the space by the header button or by Ctrl+L. Famille sets up the routes, builds the window
// and goes through the opening steps, so each test starts in the connected space. A test may then
// reveal the card number, which the site serves from this constant and which is searched for in
// the window's texts. The requests are forgotten just before the hand-over, so whatever the site
// has recorded at the end was caused by it.
const QString numeroComplet = QStringLiteral("4970 1234 5678 9012");

// Takes over the task and runs the event loop until it ends, so the window and the local site keep
// working during the wait.
void finir(QCoro::Task<> &&tache)
{
    QCoro::waitFor(std::move(tache));
}

// The window, connected as Claire through the real operations, the three sources loaded.
struct Famille
{
    // Members are destroyed in reverse order: the window goes before the directory it stores in
    // and the site it talks to.
    SiteDeTest site;
    QTemporaryDir repertoire;
    std::unique_ptr<ApplicationVelmarin> fenetre;
    std::unique_ptr<HoteDeTest> hote;

    // The routes come first because the window begins asking the server on its own; the
    // constructor only waits for it to reach the space code step.
    Famille()
    {
        site.route("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8", "mise_a_jour": {"nature": "aucune"}})"));
        site.route("GET", "/api/acces/types").corps(objetDe(R"({"page": {"types": [{"id": "familial", "libelle": "Famille"}]}})"));
        site.route("POST", "/api/acces/espace")
            .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Test"},
                "membres": [{"id": "m1", "prenom": "Claire"}, {"id": "m2", "prenom": "Léo"}]})"));
        // The length matches the four digits of "1234" entered below.
        site.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 4})"));
        site.route("POST", "/api/acces/connexion-membre").temoin("sid=s; Path=/; Max-Age=600; Secure").corps("{}");
        site.route("GET", "/api/etat").corps(objetDe(R"({"profil": {"id": "m1", "prenom": "Claire"}})"));
        site.route("GET", "/api/marche").corps(objetDe(R"({"instruments": []})"));
        site.route("GET", "/api/carte").corps(objetDe(R"({"carte": {"id": "c1", "numero_masque": "•••• 9012", "titulaire": "Claire"}})"));
        // Built from the constant instead of a JSON literal, so the number served and the number
        // searched for cannot differ.
        site.route("POST", "/api/carte/reveler").corps(QJsonObject{{"carte", QJsonObject{{"numero", numeroComplet}}}});

        fenetre = std::make_unique<ApplicationVelmarin>(
            ReglagesClient{.base = site.adresse(), .autorites = SiteDeTest::autorites(),
                           .repertoire = repertoire.path(), .delais = DelaisClient{.connexion = 5s, .echelle = 0.2}},
            tableDesEcrans(5s));
        hote = std::make_unique<HoteDeTest>();
        fenetre->resize(480, 820);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::codeEspace);
        Ouverture &ouverture = fenetre->ouverture();
        finir(ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial")));
        // The first member in the answer above is m1, Claire, the same one /api/etat returns as
        // the profile.
        finir(ouverture.choisirMembre(ouverture.etat().membres.first()));
        finir(ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("1234"))));
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::ouvert);
        // The card request is awaited here because, if it arrived after a test's oublier(), it
        // would count as a request made by the hand-over.
        QTRY_COMPARE(site.requetes("/api/carte").size(), 1);
        QTRY_VERIFY(!fenetre->findChild<QWidget *>("espaceConnecte")->findChild<QWidget *>("prenomEntete")->isHidden());
    }

    // This is whatever screen the root shows now. After the hand-over it is the member choice, so
    // a test that follows the old space must keep its own pointer.
    QWidget *espace() const { return fenetre->racine().ecran(); }
    void cliquer(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

    // The buttons are found by number: index 2 clicks "destination2", the card tab.
    void choisirOnglet(int index)
    {
        cliquer(espace()->findChild<QWidget *>(QStringLiteral("destination%1").arg(index)));
    }

    // Needs the card tab to be chosen already. Shows the pad, enters the code and returns once the
    // number is on show.
    void revelerLeNumero()
    {
        auto *bloc = espace()->findChild<BlocRevelationCarte *>();
        QVERIFY(bloc);
        cliquer(bloc->findChild<QWidget *>("boutonAfficherNumero"));
        auto *pave = bloc->findChild<PaveNumerique *>();
        // Each digit has its own key, named after it: touche4, touche8, touche2, then touche1.
        for (QChar c : QStringLiteral("4821"))
            cliquer(pave->findChild<QWidget *>(QStringLiteral("touche") + c));
        cliquer(pave->findChild<QWidget *>("toucheValider"));
        // The number comes from the server, so the step changes only some time after the click.
        QTRY_COMPARE(bloc->etape(), EtapeRevelation::affiche);
        // One entry, true, while the number is on show; the hand-over must later add false.
        QCOMPARE(hote->captures(), QList<bool>{true});
    }

    // Every text the window shows, in labels of any kind.
    QStringList textes() const { return ecran::tousLesTextes(fenetre.get()); }
};

} // namespace

class TestChangerDeMembre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Fonts and theme are in place before the first window is built, so sizes and drawing are
        // those of the program.
        chargerPolices();
        themeVelmarin().appliquer(*qApp);
        // Without this handler's QFAIL, an exception in a task nobody waits for would not be tied
        // to the running test.
        definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
    }

    void boutonDeLEntete();
    void changerDeMembre_data();
    void changerDeMembre();
};

void TestChangerDeMembre::boutonDeLEntete()
{
    Famille famille;
    auto *bouton = famille.espace()->findChild<QToolButton *>("boutonChangerDeMembre");
    auto *actualiser = famille.espace()->findChild<QToolButton *>("boutonActualiser");
    QVERIFY(bouton && actualiser);
    QCOMPARE(bouton->toolTip(), QStringLiteral("Changer de membre"));
    QCOMPARE(bouton->accessibleName(), QStringLiteral("Changer de membre"));
    QVERIFY(bouton->accessibleDescription().contains(QStringLiteral("Ctrl+L")));
    QVERIFY(bouton->isVisible() && bouton->isEnabled());
    // Beside « Actualiser », in the same bar, just before it.
    QCOMPARE(bouton->parentWidget(), actualiser->parentWidget());
    // QRect::right() is left + width - 1, hence the + 1: a button at 400 that is 40 wide has
    // right() 439, and its neighbour must start at 440, with no gap. Both positions are relative
    // to the parent, which the check above shows is shared.
    QCOMPARE(bouton->geometry().right() + 1, actualiser->geometry().left());
    QCOMPARE(bouton->geometry().top(), actualiser->geometry().top());
    // An icon drawn: some pixels of the button differ from its background.
    const QImage image = bouton->grab().toImage();
    // A pixel near the corner stands for the background; the icon is expected further in.
    const QRgb fond = image.pixel(1, 1);
    int dessines = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dessines += image.pixel(x, y) != fond;
    QVERIFY2(dessines > 20, qPrintable(QString::number(dessines)));
}

void TestChangerDeMembre::changerDeMembre_data()
{
    QTest::addColumn<int>("onglet");
    QTest::addColumn<bool>("raccourci");
    QTest::addColumn<bool>("numeroMontre");

    // The shortcut is tried on all four tabs, as it must not depend on which one has the focus;
    // the button belongs to the header they share.
    QTest::newRow("session, bouton") << 0 << false << false;
    QTest::newRow("session, Ctrl+L") << 0 << true << false;
    QTest::newRow("marché, Ctrl+L") << 1 << true << false;
    QTest::newRow("carte, Ctrl+L") << 2 << true << false;
    QTest::newRow("profil, Ctrl+L") << 3 << true << false;
    // The number can only be shown from tab 2, where the reveal block is.
    QTest::newRow("numéro montré, bouton") << 2 << false << true;
    QTest::newRow("numéro montré, Ctrl+L") << 2 << true << true;
}

void TestChangerDeMembre::changerDeMembre()
{
    QFETCH(int, onglet);
    QFETCH(bool, raccourci);
    QFETCH(bool, numeroMontre);

    Famille famille;
    famille.choisirOnglet(onglet);
    if (numeroMontre) {
        famille.revelerLeNumero();
        QVERIFY(famille.textes().contains(numeroComplet));
    }
    // Must follow the reveal, which itself calls the server.
    famille.site.oublier();
    // QPointer turns null when the widget is deleted, which lets the checks below tell a hidden
    // space from a destroyed one.
    QPointer<QWidget> espace = famille.espace();

    if (raccourci) {
        // From wherever the focus is inside the tab.
        QWidget *dans = espace->findChild<QWidget *>(QStringLiteral("destination%1").arg(onglet));
        dans->setFocus();
        // The key goes to the widget that really holds the focus, as a key press would, not
        // straight to the window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
    } else {
        famille.cliquer(espace->findChild<QWidget *>("boutonChangerDeMembre"));
    }

    Ouverture &ouverture = famille.fenetre->ouverture();
    // A plain QCOMPARE, not QTRY: the member choice must already be there when the click or key
    // press returns.
    QCOMPARE(famille.fenetre->racine().etapeAffichee(), EtapeOuverture::choixMembre);
    QCOMPARE(famille.fenetre->racine().ecran()->objectName(), QStringLiteral("ecranChoixMembre"));
    // No message, since changing member is the user's own choice and not a lock to explain.
    QVERIFY(!ouverture.etat().message && !ouverture.etat().membreChoisi);
    QCOMPARE(ouverture.etat().membres.size(), 2);
    QVERIFY(famille.fenetre->racine().ecran()->findChild<QWidget *>("tuileMembre1"));
    // Already out of sight, then gone, and the number with it; capture allowed again once the
    // window has been repainted without it.
    QVERIFY(!espace || !espace->isVisible());
    QVERIFY(!famille.textes().contains(numeroComplet));
    // Lifting the capture block waits for a repaint, so this needs the event loop; the list must
    // be true then false, with nothing else.
    if (numeroMontre)
        QTRY_COMPARE(famille.hote->captures(), QList<bool>({true, false}));
    // The old screen may outlive the click that left it; its deletion is awaited before the last
    // search for the number.
    QTRY_VERIFY(!espace);
    QVERIFY(!famille.textes().contains(numeroComplet));
    QVERIFY(!famille.fenetre->findChild<BlocRevelationCarte *>());
    // Nothing asked of the server, not even a logout.
    QVERIFY2(famille.site.requetes().isEmpty(), famille.site.requetes().first().cible.constData());
}

// With Qt Widgets, QTEST_MAIN creates a QApplication, which the theme, the focus and the window
// need.
QTEST_MAIN(TestChangerDeMembre)
#include "test_changer_de_membre.moc"
