// The space locks when its member walks away, in the real window against the local HTTPS site, with
// the delays shortened through the window's constructor: no input in the connected space or on the
// personal code screen locks it; a code typed and left is dropped; minimising the window drops it at
// once and veils a card number on show; a lock reported by the desktop lands on the member choice,
// its reason on the banner and the focus on the first member.

#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include "carte/revelation_carte.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "hote_de_test.h"
#include "json_tests.h"
#include "noyau/taches.h"
#include "site_de_test.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
Q_DECLARE_METATYPE(RaisonVerrouillage)

namespace {

// What a screen reader would be told: the names of notifications that appear and of what takes the focus.
QStringList annonces;

void capturer(QAccessibleEvent *evenement)
{
    const QAccessible::Event type = evenement->type();
    if (type != QAccessible::ObjectShow && type != QAccessible::Focus)
        return;
    QAccessibleInterface *interface = evenement->accessibleInterface();
    if (!interface || !interface->isValid())
        return;
    if (type == QAccessible::Focus || interface->role() == QAccessible::Notification)
        annonces.append(interface->text(QAccessible::Name));
}

// Long enough that a busy machine does not lock a test that is about something else.
constexpr DelaisVerrouillage sansDelaiCourt{.inactivite = 60s, .saisie = 60s};

void finir(QCoro::Task<> &&tache)
{
    QCoro::waitFor(std::move(tache));
}

struct Famille
{
    SiteDeTest site;
    QTemporaryDir repertoire;
    std::unique_ptr<ApplicationVelmarin> fenetre;
    std::unique_ptr<HoteDeTest> hote;

    explicit Famille(DelaisVerrouillage delais = sansDelaiCourt)
    {
        site.route("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8", "mise_a_jour": {"nature": "aucune"}})"));
        site.route("GET", "/api/acces/types").corps(objetDe(R"({"page": {"types": [{"id": "familial", "libelle": "Famille"}]}})"));
        site.route("POST", "/api/acces/espace")
            .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Test"},
                "membres": [{"id": "m1", "prenom": "Claire"}, {"id": "m2", "prenom": "Léo"}]})"));
        site.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 4})"));
        site.route("POST", "/api/acces/connexion-membre").corps("{}");
        site.route("GET", "/api/etat").corps(objetDe(R"({"profil": {"id": "m1", "prenom": "Claire"}})"));
        site.route("GET", "/api/marche").corps(objetDe(R"({"instruments": []})"));
        site.route("GET", "/api/carte").corps(objetDe(R"({"carte": {"id": "c1", "titulaire": "Claire"}})"));
        site.route("POST", "/api/carte/reveler").corps(objetDe(R"({"carte": {"numero": "4970 1234 5678 9012"}})"));

        fenetre = std::make_unique<ApplicationVelmarin>(
            ReglagesClient{.base = site.adresse(), .autorites = SiteDeTest::autorites(),
                           .repertoire = repertoire.path(), .delais = DelaisClient{.connexion = 5s, .echelle = 0.2}},
            tableDesEcrans(5s), delais);
        hote = std::make_unique<HoteDeTest>();
        fenetre->resize(480, 820);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::codeEspace);
        finir(ouverture().ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial")));
        finir(ouverture().choisirMembre(ouverture().etat().membres.first()));
        QTRY_COMPARE(fenetre->racine().etapeAffichee(), EtapeOuverture::codePersonnel);
    }

    Ouverture &ouverture() const { return fenetre->ouverture(); }
    EtapeOuverture etape() const { return fenetre->racine().etapeAffichee(); }
    QWidget *ecran() const { return fenetre->racine().ecran(); }
    void cliquer(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    PaveNumerique *pave() const { return ecran()->findChild<PaveNumerique *>(); }

    void taper(PaveNumerique *dans, const QString &chiffres)
    {
        for (QChar c : chiffres)
            cliquer(dans->findChild<QWidget *>(QStringLiteral("touche") + c));
    }

    void seConnecter()
    {
        taper(pave(), QStringLiteral("1234"));
        cliquer(pave()->findChild<QWidget *>("toucheValider"));
        QTRY_COMPARE(etape(), EtapeOuverture::ouvert);
        QTRY_COMPARE(site.requetes("/api/carte").size(), 1);
    }

    // The member choice after a lock: its banner says why, and the focus is on the first member.
    void verifierLeVerrou(RaisonVerrouillage raison)
    {
        QCOMPARE(etape(), EtapeOuverture::choixMembre);
        QCOMPARE(ouverture().etat().message, texteVerrouillage(raison));
        QStringList textes;
        for (const Libelle *libelle : ecran()->findChildren<Libelle *>())
            textes.append(libelle->texte());
        QVERIFY2(textes.contains(*texteVerrouillage(raison)), qPrintable(textes.join(" | ")));
        QTRY_COMPARE(QApplication::focusWidget(), ecran()->findChild<QWidget *>("tuileMembre0"));
    }
};

} // namespace

class TestGardienVerrouillage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        chargerPolices();
        themeVelmarin().appliquer(*qApp);
        definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
        // As when a screen reader listens; without it Qt keeps no accessibility event.
        QPlatformAccessibility *accessibilite = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(accessibilite);
        accessibilite->setActive(true);
        QAccessible::installUpdateHandler(capturer);
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }

    void delaisParDefaut();
    void inactiviteDansLEspace();
    void lesSaisiesRepoussentLeVerrou();
    void codeLaisseSurLeClavier();
    void minimiserEfface();
    void minimiserVoileLeNumero();
    void verrouDuBureau_data();
    void verrouDuBureau();
};

void TestGardienVerrouillage::delaisParDefaut()
{
    const DelaisVerrouillage delais;
    QCOMPARE(delais.inactivite, std::chrono::milliseconds(5min));
    QCOMPARE(delais.saisie, std::chrono::milliseconds(60s));
}

void TestGardienVerrouillage::inactiviteDansLEspace()
{
    constexpr auto inactivite = 1500ms;
    Famille famille({.inactivite = inactivite, .saisie = 60s});
    famille.seConnecter();
    famille.site.oublier();
    QTRY_COMPARE_WITH_TIMEOUT(famille.etape(), EtapeOuverture::choixMembre, 10000);
    famille.verifierLeVerrou(RaisonVerrouillage::inactivite);
    QCOMPARE(famille.site.requetes().size(), 0);
    // Not on the member choice: nothing more happens there, however long nobody touches it.
    QTest::qWait(int(2 * inactivite.count()));
    QCOMPARE(famille.etape(), EtapeOuverture::choixMembre);
}

void TestGardienVerrouillage::lesSaisiesRepoussentLeVerrou()
{
    constexpr auto inactivite = 1500ms;
    Famille famille({.inactivite = inactivite, .saisie = 60s});
    famille.seConnecter();
    // Twice and a half the delay, with the mouse moving over the window now and then.
    for (int i = 0; i < 12; ++i) {
        QTest::mouseMove(famille.ecran(), QPoint(40 + i, 200 + i));
        QTest::qWait(int(inactivite.count() / 5));
        QCOMPARE(famille.etape(), EtapeOuverture::ouvert);
    }
    QTRY_COMPARE_WITH_TIMEOUT(famille.etape(), EtapeOuverture::choixMembre, 10000);
}

void TestGardienVerrouillage::codeLaisseSurLeClavier()
{
    Famille famille({.inactivite = 4000ms, .saisie = 500ms});
    famille.taper(famille.pave(), QStringLiteral("12"));
    QCOMPARE(famille.pave()->code().size(), 2);
    // A minute (shortened) without input: the digits go, the screen stays.
    QTRY_VERIFY_WITH_TIMEOUT(famille.pave()->code().isEmpty(), 3000);
    QCOMPARE(famille.etape(), EtapeOuverture::codePersonnel);
    // Then the lock itself.
    QTRY_COMPARE_WITH_TIMEOUT(famille.etape(), EtapeOuverture::choixMembre, 10000);
    famille.verifierLeVerrou(RaisonVerrouillage::inactivite);
}

void TestGardienVerrouillage::minimiserEfface()
{
    Famille famille;
    famille.taper(famille.pave(), QStringLiteral("123"));
    QCOMPARE(famille.pave()->code().size(), 3);
    famille.fenetre->showMinimized();
    QVERIFY(famille.pave()->code().isEmpty());
    famille.fenetre->showNormal();
    QCOMPARE(famille.etape(), EtapeOuverture::codePersonnel);
}

void TestGardienVerrouillage::minimiserVoileLeNumero()
{
    Famille famille;
    famille.seConnecter();
    famille.cliquer(famille.ecran()->findChild<QWidget *>("destination2"));
    // The card's answer may still be on its way: the block comes with the card.
    QTRY_VERIFY(famille.ecran()->findChild<BlocRevelationCarte *>());
    auto *bloc = famille.ecran()->findChild<BlocRevelationCarte *>();
    famille.cliquer(bloc->findChild<QWidget *>("boutonAfficherNumero"));
    famille.taper(bloc->findChild<PaveNumerique *>(), QStringLiteral("4821"));
    famille.cliquer(bloc->findChild<PaveNumerique *>()->findChild<QWidget *>("toucheValider"));
    QTRY_COMPARE(bloc->etape(), EtapeRevelation::affiche);
    QVERIFY(bloc->numeroTenu());

    famille.fenetre->showMinimized();
    // At once, not at the end of the ten seconds: veiled, the number no longer held, capture allowed.
    QCOMPARE(bloc->etape(), EtapeRevelation::voile);
    QVERIFY(!bloc->numeroTenu());
    QTRY_COMPARE(famille.hote->captures(), QList<bool>({true, false}));
    famille.fenetre->showNormal();
    QCOMPARE(famille.etape(), EtapeOuverture::ouvert);

    // A card code typed and left on its keypad goes too.
    famille.cliquer(bloc->findChild<QWidget *>("boutonRecommencer"));
    if (bloc->etape() == EtapeRevelation::ferme)
        famille.cliquer(bloc->findChild<QWidget *>("boutonAfficherNumero"));
    QCOMPARE(bloc->etape(), EtapeRevelation::demandeCode);
    famille.taper(bloc->findChild<PaveNumerique *>(), QStringLiteral("48"));
    QCOMPARE(bloc->findChild<PaveNumerique *>()->code().size(), 2);
    famille.fenetre->showMinimized();
    QVERIFY(bloc->findChild<PaveNumerique *>()->code().isEmpty());
}

void TestGardienVerrouillage::verrouDuBureau_data()
{
    QTest::addColumn<bool>("connecte");
    QTest::addColumn<RaisonVerrouillage>("raison");
    QTest::newRow("espace, session verrouillée") << true << RaisonVerrouillage::sessionVerrouillee;
    QTest::newRow("espace, veille") << true << RaisonVerrouillage::miseEnVeille;
    QTest::newRow("code personnel, autre utilisateur") << false << RaisonVerrouillage::autreUtilisateur;
}

void TestGardienVerrouillage::verrouDuBureau()
{
    QFETCH(bool, connecte);
    QFETCH(RaisonVerrouillage, raison);

    Famille famille;
    if (connecte)
        famille.seConnecter();
    else
        famille.taper(famille.pave(), QStringLiteral("12"));
    QPointer<PaveNumerique> pave = connecte ? nullptr : famille.pave();
    annonces.clear();
    famille.fenetre->gardien().signaler(raison);
    // The half-typed code is gone before its screen.
    if (pave)
        QVERIFY(pave->code().isEmpty());
    famille.verifierLeVerrou(raison);
    // Said as the other banners are, and the first member is where the keyboard is.
    QTRY_VERIFY2(annonces.contains(*texteVerrouillage(raison)), qPrintable(annonces.join(" | ")));
    QTRY_VERIFY2(std::any_of(annonces.cbegin(), annonces.cend(), [](const QString &a) { return a.contains("Claire"); }),
                 qPrintable(annonces.join(" | ")));
}

QTEST_MAIN(TestGardienVerrouillage)
#include "test_gardien_verrouillage.moc"
