// The space locks when its member walks away, in the real window against the local HTTPS site, with
// the delays shortened through the window's constructor: no input in the connected space or on the
// personal code screen locks it; a code typed and left is dropped; minimising the window drops it at
// once and veils a card number on show; a lock reported by the desktop (here through the window's own
// D-Bus listeners, against python3-dbusmock on private buses) lands on the member choice, its reason on
// the banner, announced to a screen reader, and the focus on the first member.

#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include "carte/revelation_carte.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "ecran_de_test.h"
#include "hote_de_test.h"
#include "json_tests.h"
#include "noyau/taches.h"
#include "site_de_test.h"
#ifndef Q_OS_WIN
#include "simulacre_dbus.h"
#endif

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
Q_DECLARE_METATYPE(RaisonVerrouillage)

namespace {

// Long enough that a busy machine does not lock a test that is about something else.
constexpr DelaisVerrouillage sansDelaiCourt{.inactivite = 60s, .saisie = 60s};

const QString numeroComplet = QStringLiteral("4970 1234 5678 9012");

void finir(QCoro::Task<> &&tache)
{
    QCoro::waitFor(std::move(tache));
}

// What Qt hands to a screen reader, in order: notifications that appear, with their text, and what
// takes the focus, with its accessible name.
QStringList evenementsAccessibles;

void capturer(QAccessibleEvent *evenement)
{
    // Only the events read here: an interface asked for an object being destroyed would outlive it
    // in Qt's cache.
    const QAccessible::Event type = evenement->type();
    if (type != QAccessible::ObjectShow && type != QAccessible::Focus)
        return;
    QAccessibleInterface *interface = evenement->accessibleInterface();
    if (!interface || !interface->isValid())
        return;
    if (type == QAccessible::ObjectShow && interface->role() == QAccessible::Notification)
        evenementsAccessibles.append(QStringLiteral("annonce:") + interface->text(QAccessible::Name));
    else if (type == QAccessible::Focus && evenement->object())
        evenementsAccessibles.append(QStringLiteral("focus:") + evenement->object()->objectName() + QLatin1Char(':')
                                     + interface->text(QAccessible::Name));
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
        site.route("POST", "/api/carte/reveler").corps(QJsonObject{{"carte", QJsonObject{{"numero", numeroComplet}}}});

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
        // The space's three sources, in whatever order their connections let them arrive.
        for (const char *source : {"/api/etat", "/api/marche", "/api/carte"})
            QTRY_COMPARE(site.requetes(source).size(), 1);
    }

    QStringList textes() const { return ecran::tousLesTextes(fenetre.get()); }

    BlocRevelationCarte *ouvrirLaCarte()
    {
        cliquer(ecran()->findChild<QWidget *>("destination2"));
        // The card's block comes with the card's answer.
        if (!QTest::qWaitFor([this] { return ecran()->findChild<BlocRevelationCarte *>() != nullptr; }, 5000))
            return nullptr;
        auto *bloc = ecran()->findChild<BlocRevelationCarte *>();
        if (bloc)
            cliquer(bloc->findChild<QWidget *>("boutonAfficherNumero"));
        return bloc;
    }

    void revelerLeNumero()
    {
        BlocRevelationCarte *bloc = ouvrirLaCarte();
        QVERIFY(bloc);
        taper(bloc->findChild<PaveNumerique *>(), QStringLiteral("4821"));
        cliquer(bloc->findChild<PaveNumerique *>()->findChild<QWidget *>("toucheValider"));
        QTRY_COMPARE(bloc->etape(), EtapeRevelation::affiche);
        QVERIFY(textes().contains(numeroComplet));
    }

    // The member choice after a lock: its banner says why, a screen reader is told so as the banner
    // appears, then the focus lands on the first member, said with the member's name.
    void verifierLeVerrou(RaisonVerrouillage raison)
    {
        QCOMPARE(etape(), EtapeOuverture::choixMembre);
        QCOMPARE(ouverture().etat().message, texteVerrouillage(raison));
        QVERIFY2(textes().contains(*texteVerrouillage(raison)), qPrintable(textes().join(" | ")));
        QTRY_COMPARE(QApplication::focusWidget(), ecran()->findChild<QWidget *>("tuileMembre0"));
        const QString annonce = QStringLiteral("annonce:") + *texteVerrouillage(raison);
        QTRY_VERIFY2(evenementsAccessibles.contains(annonce), qPrintable(evenementsAccessibles.join(" | ")));
        const auto focusSurLaPremiere = [&] {
            for (qsizetype i = evenementsAccessibles.size() - 1; i > evenementsAccessibles.indexOf(annonce); --i)
                if (evenementsAccessibles[i].startsWith(QStringLiteral("focus:tuileMembre0:"))
                    && evenementsAccessibles[i].contains(QStringLiteral("Claire")))
                    return true;
            return false;
        };
        QTRY_VERIFY2(focusSurLaPremiere(), qPrintable(evenementsAccessibles.join(" | ")));
        QCOMPARE(evenementsAccessibles.count(annonce), 1);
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
        // What a screen reader does when it starts listening; without it Qt keeps every event.
        QPlatformAccessibility *accessibilite = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(accessibilite);
        accessibilite->setActive(true);
        QAccessible::installUpdateHandler(capturer);
    }
    void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
    void init() { evenementsAccessibles.clear(); }

    void delaisParDefaut();
    void inactiviteDansLEspace();
    void lesSaisiesRepoussentLeVerrou();
    void codeLaisseSurLeClavier();
    void minimiserEfface();
    void codeDeCarteLaisse();
    void horsDeVue_data();
    void horsDeVue();
    void verrouDuBureau_data();
    void verrouDuBureau();
#ifndef Q_OS_WIN
    void verrouParLeBus_data();
    void verrouParLeBus();
#endif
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

void TestGardienVerrouillage::codeDeCarteLaisse()
{
    Famille famille({.inactivite = 60s, .saisie = 500ms});
    famille.seConnecter();
    BlocRevelationCarte *bloc = famille.ouvrirLaCarte();
    QVERIFY(bloc);
    PaveNumerique *pave = bloc->findChild<PaveNumerique *>();
    famille.taper(pave, QStringLiteral("48"));
    QCOMPARE(pave->code().size(), 2);
    // A minute (shortened) without input: the digits go, the keypad stays for a new try.
    QTRY_VERIFY_WITH_TIMEOUT(pave->code().isEmpty(), 3000);
    QCOMPARE(bloc->etape(), EtapeRevelation::demandeCode);
    QCOMPARE(famille.etape(), EtapeOuverture::ouvert);
    QCOMPARE(famille.site.requetes("/api/carte/reveler").size(), 0);
}

void TestGardienVerrouillage::horsDeVue_data()
{
    QTest::addColumn<bool>("minimisee"); // else hidden
    QTest::newRow("fenêtre minimisée") << true;
    QTest::newRow("fenêtre cachée") << false;
}

void TestGardienVerrouillage::horsDeVue()
{
    QFETCH(bool, minimisee);
    Famille famille;
    const auto quitterLEcran = [&] {
        if (minimisee)
            famille.fenetre->showMinimized();
        else
            famille.fenetre->hide();
    };
    const auto revenir = [&] {
        famille.fenetre->showNormal();
        QVERIFY(QTest::qWaitForWindowExposed(famille.fenetre.get()));
    };

    // A personal code half typed.
    famille.taper(famille.pave(), QStringLiteral("123"));
    QCOMPARE(famille.pave()->code().size(), 3);
    quitterLEcran();
    QVERIFY(famille.pave()->code().isEmpty());
    revenir();
    QCOMPARE(famille.etape(), EtapeOuverture::codePersonnel);

    // A card number on show: veiled at once, not at the end of its ten seconds, the number no longer
    // held and capture allowed again.
    famille.seConnecter();
    famille.revelerLeNumero();
    auto *bloc = famille.ecran()->findChild<BlocRevelationCarte *>();
    quitterLEcran();
    QCOMPARE(bloc->etape(), EtapeRevelation::voile);
    QVERIFY(!bloc->numeroTenu());
    QVERIFY(!famille.textes().contains(numeroComplet));
    QTRY_COMPARE(famille.hote->captures(), QList<bool>({true, false}));
    revenir();
    QCOMPARE(famille.etape(), EtapeOuverture::ouvert);

    // A card code typed and left on its keypad.
    famille.cliquer(bloc->findChild<QWidget *>("boutonRecommencer"));
    if (bloc->etape() == EtapeRevelation::ferme)
        famille.cliquer(bloc->findChild<QWidget *>("boutonAfficherNumero"));
    QCOMPARE(bloc->etape(), EtapeRevelation::demandeCode);
    PaveNumerique *pave = bloc->findChild<PaveNumerique *>();
    famille.taper(pave, QStringLiteral("48"));
    QCOMPARE(pave->code().size(), 2);
    quitterLEcran();
    QVERIFY(pave->code().isEmpty());
    revenir();

    // A number on its way when the window leaves the screen is never shown there.
    famille.site.route("POST", "/api/carte/reveler").delai(400ms);
    famille.taper(pave, QStringLiteral("4821"));
    famille.cliquer(pave->findChild<QWidget *>("toucheValider"));
    QVERIFY(bloc->chargement());
    quitterLEcran();
    QTRY_COMPARE_WITH_TIMEOUT(famille.site.requetes("/api/carte/reveler").size(), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!bloc->chargement(), 5000);
    QCOMPARE(bloc->etape(), EtapeRevelation::voile);
    QVERIFY(!bloc->numeroTenu());
    QVERIFY(!famille.textes().contains(numeroComplet));
    QTest::qWait(50);
    QCOMPARE(famille.hote->captures(), QList<bool>({true, false}));
    revenir();
    QVERIFY(!famille.textes().contains(numeroComplet));
}

void TestGardienVerrouillage::verrouDuBureau_data()
{
    QTest::addColumn<bool>("connecte");
    QTest::addColumn<bool>("numeroMontre");
    QTest::addColumn<RaisonVerrouillage>("raison");
    QTest::newRow("espace, session verrouillée") << true << false << RaisonVerrouillage::sessionVerrouillee;
    QTest::newRow("espace, numéro montré, veille") << true << true << RaisonVerrouillage::miseEnVeille;
    QTest::newRow("espace, numéro montré, autre utilisateur") << true << true << RaisonVerrouillage::autreUtilisateur;
    QTest::newRow("code personnel, session verrouillée") << false << false << RaisonVerrouillage::sessionVerrouillee;
    QTest::newRow("code personnel, autre utilisateur") << false << false << RaisonVerrouillage::autreUtilisateur;
}

void TestGardienVerrouillage::verrouDuBureau()
{
    QFETCH(bool, connecte);
    QFETCH(bool, numeroMontre);
    QFETCH(RaisonVerrouillage, raison);

    Famille famille;
    if (connecte)
        famille.seConnecter();
    else
        famille.taper(famille.pave(), QStringLiteral("12"));
    if (numeroMontre)
        famille.revelerLeNumero();
    // The keypad's code as the lock finds it, read when the keypad is cleared or goes.
    QPointer<PaveNumerique> pave = connecte ? nullptr : famille.pave();
    QVERIFY(connecte || pave);
    famille.site.oublier();
    evenementsAccessibles.clear();
    famille.fenetre->gardien().signaler(raison);
    // The half-typed code is gone before its screen.
    if (!connecte) {
        QVERIFY(pave);
        QVERIFY(pave->code().isEmpty());
    }
    QVERIFY(!famille.textes().contains(numeroComplet));
    famille.verifierLeVerrou(raison);
    if (numeroMontre)
        QTRY_COMPARE(famille.hote->captures(), QList<bool>({true, false}));
    QTRY_VERIFY(!famille.fenetre->findChild<BlocRevelationCarte *>());
    QVERIFY(!famille.textes().contains(numeroComplet));
    QCOMPARE(famille.site.requetes().size(), 0);
}

#ifndef Q_OS_WIN
// The window's own listeners, as the program starts them: the desktop's signals on the private buses
// of tests/support/session_dbus.sh --systeme reach the member choice.
void TestGardienVerrouillage::verrouParLeBus_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<RaisonVerrouillage>("raison");
    QTest::newRow("économiseur GNOME") << "org.gnome.ScreenSaver" << RaisonVerrouillage::sessionVerrouillee;
    QTest::newRow("logind, mise en veille") << "org.freedesktop.login1" << RaisonVerrouillage::miseEnVeille;
    QTest::newRow("logind, session verrouillée") << "org.freedesktop.login1.Session" << RaisonVerrouillage::sessionVerrouillee;
}

void TestGardienVerrouillage::verrouParLeBus()
{
    QFETCH(QString, service);
    QFETCH(RaisonVerrouillage, raison);
    QVERIFY2(!qEnvironmentVariableIsEmpty("VELMARIN_BUS_SYSTEME"), "run through tests/support/session_dbus.sh --systeme");

    const QString login1 = QStringLiteral("org.freedesktop.login1");
    const QString mock = QStringLiteral("org.freedesktop.DBus.Mock");
    QDBusConnection systeme = QDBusConnection::systemBus();
    std::unique_ptr<SimulacreDbus> simulacre;
    if (service == QStringLiteral("org.gnome.ScreenSaver")) {
        simulacre = std::make_unique<SimulacreDbus>(QStringList{"--template", "gnome_screensaver"},
                                                    QDBusConnection::sessionBus(), service);
    } else {
        simulacre = std::make_unique<SimulacreDbus>(QStringList{"--system", "--template", "logind"}, systeme, login1);
        // Our session as real logind names it, found by the environment.
        QCOMPARE(appelerDbus(systeme, login1, "/org/freedesktop/login1", mock, "AddSession",
                             {QStringLiteral("c7"), QStringLiteral("seat0"), quint32(1000), QStringLiteral("famille"), true})
                     .type(),
                 QDBusMessage::ReplyMessage);
        qputenv("XDG_SESSION_ID", "c7");
    }
    if (QTest::currentTestFailed())
        return;

    Famille famille;
    famille.seConnecter();
    famille.site.oublier();
    evenementsAccessibles.clear();
    const QString session = QStringLiteral("/org/freedesktop/login1/session/c7");
    const auto envoyer = [&] {
        if (service == QStringLiteral("org.gnome.ScreenSaver"))
            appelerDbus(QDBusConnection::sessionBus(), service, "/org/gnome/ScreenSaver", mock, "EmitSignal",
                        {service, QStringLiteral("ActiveChanged"), QStringLiteral("b"), QVariantList{true}});
        else if (service == login1)
            appelerDbus(systeme, login1, "/org/freedesktop/login1", mock, "EmitSignal",
                        {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                         QStringLiteral("b"), QVariantList{true}});
        else
            appelerDbus(systeme, login1, session, service, QStringLiteral("Lock"));
    };
    // The window looks its session up on the event loop: sent until it is heard.
    const auto entendu = [&] {
        envoyer();
        QTest::qWait(100);
        return famille.etape() == EtapeOuverture::choixMembre;
    };
    QTRY_VERIFY_WITH_TIMEOUT(entendu(), 5000);
    famille.verifierLeVerrou(raison);
    QCOMPARE(famille.site.requetes().size(), 0);
}
#endif

QTEST_MAIN(TestGardienVerrouillage)
#include "test_gardien_verrouillage.moc"
