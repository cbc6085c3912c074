// The connected space against the local HTTPS test site: loading of the three sources, the
// banner, the tabs, reloads, the logout flow and the transient notice.
#include "commun/anneau_progression.h"
#include "commun/avis_passager.h"
#include "commun/dialogue_integre.h"
#include "espace_connecte/barre_navigation.h"
#include "carte/carte_bancaire.h"
#include "espace_connecte/ecran_espace.h"
#include "commun/elements_communs.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/onglet_profil.h"
#include "espace_connecte/onglet_session.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include "client_de_test.h"
#include "ecran_de_test.h"
#include "json_tests.h"
#include "site_de_test.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QJsonObject etatClaire = objetDe(R"({"profil": {"id": "m1", "prenom": "Claire", "devise_affichage": "EUR"},
    "pouvoirs": {"administrateur": true},
    "bord": {"capitaux": 250000, "capital_depart": 200000, "capital_max": 1000000, "positions": []}})");
const QJsonObject marcheDeux = objetDe(R"({"instruments": [
    {"symbole": "VLE", "nom": "Velmarin Énergie", "prix": 12.5, "variation": 1.5},
    {"symbole": "OCE", "nom": "Océane", "prix": 8}]})");
const QJsonObject carteClaire = objetDe(R"({"carte": {"id": "c1", "numero_masque": "•••• •••• •••• 4821",
    "titulaire": "Claire Dupré"}})");

QJsonObject etatDe(const QString &prenom)
{
    QJsonObject etat = etatClaire;
    QJsonObject profil = etat.value("profil").toObject();
    profil.insert("prenom", prenom);
    etat.insert("profil", profil);
    return etat;
}

QJsonObject reponseCarteDe(const QString &titulaire)
{
    return QJsonObject{{"carte", QJsonObject{{"id", "c1"}, {"titulaire", titulaire}}}};
}

QJsonObject motif(const char *texte)
{
    return QJsonObject{{"motif", QString::fromUtf8(texte)}};
}

// The root of the window as the application has it, reduced to what the connected space
// needs: the connected space at the step `ouvert` (refreshed in place while the step stays),
// a stand-in for the space code screen otherwise.
class Fenetre : public QWidget
{
public:
    explicit Fenetre(Ouverture &ouverture) : m_ouverture(ouverture)
    {
        resize(480, 820);
        setAutoFillBackground(true);
        m_colonne = new QVBoxLayout(this);
        m_colonne->setContentsMargins(0, 0, 0, 0);
        connect(&ouverture, &Ouverture::change, this, &Fenetre::choisir);
        choisir();
    }

    EspaceConnecte *espace() const { return m_espace; }
    QWidget *ecranCodeEspace() const { return m_codeEspace; }

private:
    void choisir()
    {
        if (m_ouverture.etat().etape == EtapeOuverture::ouvert) {
            if (m_espace) {
                m_espace->rafraichir();
                return;
            }
            m_espace = new EspaceConnecte(m_ouverture, this);
            m_colonne->addWidget(m_espace);
            m_espace->show();
            return;
        }
        delete m_espace;
        if (!m_codeEspace) {
            m_codeEspace = new QLabel(QStringLiteral("Code de l’espace"), this);
            m_codeEspace->setObjectName(QStringLiteral("ecranCodeEspace"));
            m_colonne->addWidget(m_codeEspace);
            m_codeEspace->show();
        }
    }

    Ouverture &m_ouverture;
    QVBoxLayout *m_colonne;
    QPointer<EspaceConnecte> m_espace;
    QPointer<QLabel> m_codeEspace;
};

// A member connected through the real opening operations, the window not yet built.
struct Famille
{
    std::unique_ptr<SiteDeTest> site = std::make_unique<SiteDeTest>();
    // No test here waits for a time limit: generous ones keep a busy machine from failing a load.
    ClientDeTest client{site->adresse(), DelaisClient{.connexion = 5s, .echelle = 0.2}};
    Ouverture ouverture{*client};
    std::unique_ptr<Fenetre> fenetre;

    Famille()
    {
        site->route("POST", "/api/acces/espace")
            .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Test"},
                               "membres": [{"id": "m1", "prenom": "Claire"}]})"));
        site->route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 4})"));
        site->route("POST", "/api/acces/connexion-membre").corps(QJsonObject{});
    }

    void servir(const QJsonObject &etat = etatClaire, const QJsonObject &marche = marcheDeux,
                const QJsonObject &carte = carteClaire)
    {
        site->route("GET", "/api/etat").corps(etat);
        site->route("GET", "/api/marche").corps(marche);
        site->route("GET", "/api/carte").corps(carte);
    }

    // Opens the space, connects the member and shows the window.
    void ouvrir()
    {
        QCoro::waitFor(ouverture.ouvrirAvecCodeEspace(QStringLiteral("48151623"), false, QStringLiteral("familial")));
        QCOMPARE(ouverture.etat().etape, EtapeOuverture::choixMembre);
        QCoro::waitFor(ouverture.choisirMembre(ouverture.etat().membres.first()));
        QCoro::waitFor(ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("2580"))));
        QCOMPARE(ouverture.etat().etape, EtapeOuverture::ouvert);
        fenetre = std::make_unique<Fenetre>(ouverture);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        QVERIFY(espace());
    }

    // Opens and waits for the first load to complete: until then the card tab, with no card
    // yet, turns its ring.
    void ouvrirEtCharger()
    {
        ouvrir();
        choisirOnglet(EspaceConnecte::carte);
        QTRY_VERIFY(vue() == QStringLiteral("donnees") || vue() == QStringLiteral("vide"));
        choisirOnglet(EspaceConnecte::session);
    }

    EspaceConnecte *espace() const { return fenetre ? fenetre->espace() : nullptr; }

    std::optional<QString> bandeau() const
    {
        const auto *texte = espace()->findChild<Libelle *>("texteBandeau");
        if (!texte || !espace()->findChild<QWidget *>("zoneBandeau")->isVisible())
            return std::nullopt;
        return texte->texte();
    }

    QString prenom() const
    {
        const auto *libelle = espace()->findChild<QLabel *>("prenomEntete");
        return libelle->isVisible() ? libelle->text() : QString();
    }

    void choisirOnglet(int index)
    {
        QTest::mouseClick(espace()->findChild<QWidget *>(QStringLiteral("destination%1").arg(index)), Qt::LeftButton);
    }

    QWidget *onglet() const
    {
        for (const char *nom : {"ongletSession", "ongletMarche", "ongletCarte", "ongletProfil"})
            if (auto *o = espace()->findChild<QWidget *>(nom))
                return o;
        return nullptr;
    }

    bool anneauVisible() const
    {
        const QWidget *o = onglet();
        for (const auto *anneau : o->findChildren<AnneauDeProgression *>())
            if (anneau->isVisible())
                return true;
        return false;
    }

    // What the tab shows: its ring, its failure (or empty) view, its data, or nothing yet.
    QString vue() const
    {
        if (anneauVisible())
            return QStringLiteral("anneau");
        const auto enfants = onglet()->findChildren<QWidget *>();
        for (const auto *vide : onglet()->findChildren<Vide *>())
            if (vide->isVisible())
                return QStringLiteral("vide");
        for (const auto *enfant : enfants)
            if (enfant->isVisible())
                return QStringLiteral("donnees");
        return QStringLiteral("rien");
    }

    QString vueDe(int index)
    {
        choisirOnglet(index);
        return vue();
    }

    std::optional<CarteBancaire> carteAffichee() const
    {
        if (const auto *dessin = espace()->findChild<CarteBancaireDessinee *>())
            return dessin->carte();
        return std::nullopt;
    }

    // The holder on the drawn card; empty when no card is drawn.
    QString titulaire() const
    {
        const auto carte = carteAffichee();
        return carte ? carte->titulaire.value_or(QString()) : QString();
    }

    void actualiser() { QTest::mouseClick(espace()->findChild<QToolButton *>("boutonActualiser"), Qt::LeftButton); }

    // Opens the logout dialog as the profile tab asks for it.
    QPointer<DialogueIntegre> demanderDeconnexion()
    {
        choisirOnglet(EspaceConnecte::profil);
        auto *profil = qobject_cast<OngletProfil *>(onglet());
        if (!profil)
            return nullptr;
        emit profil->sortir();
        return DialogueIntegre::ouvertSur(espace());
    }
};

} // namespace

class TestEcranEspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void premierAffichage();
    void echecsDesSources_data();
    void echecsDesSources();
    void rechargementGardeLesDonnees();
    void sourceEchoueeRemplaceLesDonnees();
    void actualiserSansLeSite();
    void laSessionDemandeUnRechargement();
    void tireeAttendSonChargement();
    void chargementsQuiSeChevauchent();
    void carteLueDeLaReponse_data();
    void carteLueDeLaReponse();
    void marcheSansInstruments_data();
    void marcheSansInstruments();
    void enteteSansProfil();
    void seulLOngletChoisiExiste();
    void barreDeNavigationDessinee();
    void focusEtSelection_data();
    void focusEtSelection();
    void raccourcisDActualisation_data();
    void raccourcisDActualisation();
    void deconnexionAnnulee_data();
    void deconnexionAnnulee();
    void deconnexion_data();
    void deconnexion();
    void deconnexionMontreSonAttente();
    void paveDeLaCarteSurFenetreBasse();
    void ecranRetireEnCours();
    void avisPassager();
    void avisPassagerReplieUnMotLong();

private:
    QStringList m_echappees;
};

void TestEcranEspace::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

void TestEcranEspace::init()
{
    m_echappees.clear();
    definirGestionnaireEchappee([this](std::exception_ptr erreur) {
        try {
            std::rethrow_exception(erreur);
        } catch (const std::exception &e) {
            m_echappees.append(QString::fromUtf8(e.what()));
        } catch (...) {
            m_echappees.append(QStringLiteral("?"));
        }
    });
}

void TestEcranEspace::cleanup()
{
    QCOMPARE(m_echappees, QStringList());
}

void TestEcranEspace::premierAffichage()
{
    Famille f;
    f.servir();
    f.site->route("GET", "/api/etat").delai(200ms);
    f.site->route("GET", "/api/marche").delai(200ms);
    f.site->route("GET", "/api/carte").delai(200ms);
    f.ouvrir();

    QCOMPARE(f.espace()->findChild<QLabel *>("marqueEntete")->text(), QStringLiteral("VELMARIN"));
    QCOMPARE(f.prenom(), QString());
    QCOMPARE(f.espace()->findChild<QToolButton *>("boutonActualiser")->toolTip(), QStringLiteral("Actualiser"));
    QCOMPARE(f.bandeau(), std::nullopt);
    // While the first load runs, the three loading tabs turn their ring; the profile needs none.
    QCOMPARE(f.vueDe(EspaceConnecte::session), QStringLiteral("anneau"));
    QCOMPARE(f.vueDe(EspaceConnecte::marche), QStringLiteral("anneau"));
    QCOMPARE(f.vueDe(EspaceConnecte::carte), QStringLiteral("anneau"));
    QVERIFY(!f.vueDe(EspaceConnecte::profil).contains("anneau"));

    QTRY_COMPARE(f.prenom(), QStringLiteral("Claire"));
    QCOMPARE(f.carteAffichee(), std::nullopt); // the profile tab is shown: no card drawn
    QCOMPARE(f.vueDe(EspaceConnecte::carte), QStringLiteral("donnees"));
    QCOMPARE(f.titulaire(), QStringLiteral("Claire Dupré"));
    // Each source was asked once, the three together.
    QCOMPARE(f.site->requetes("/api/etat").size(), 1);
    QCOMPARE(f.site->requetes("/api/marche").size(), 1);
}

void TestEcranEspace::echecsDesSources_data()
{
    QTest::addColumn<bool>("etatEchoue");
    QTest::addColumn<bool>("marcheEchoue");
    QTest::addColumn<bool>("carteEchoue");
    QTest::addColumn<std::optional<QString>>("bandeau");

    QTest::newRow("aucun échec") << false << false << false << std::optional<QString>();
    QTest::newRow("la session seule") << true << false << false
                                      << std::optional<QString>("Ma session : Tableau indisponible.");
    QTest::newRow("le marché seul") << false << true << false
                                    << std::optional<QString>("Le marché : Marché fermé.");
    QTest::newRow("la carte seule") << false << false << true
                                    << std::optional<QString>("Ma carte : Carte introuvable.");
    QTest::newRow("les trois, dans l’ordre")
        << true << true << true
        << std::optional<QString>("Ma session : Tableau indisponible.\nLe marché : Marché fermé.\n"
                                  "Ma carte : Carte introuvable.");
}

void TestEcranEspace::echecsDesSources()
{
    QFETCH(bool, etatEchoue);
    QFETCH(bool, marcheEchoue);
    QFETCH(bool, carteEchoue);
    QFETCH(std::optional<QString>, bandeau);

    Famille f;
    f.servir();
    // The card answers last, so the banner cannot reflect a partial load.
    f.site->route("GET", "/api/carte").delai(100ms);
    if (etatEchoue)
        f.site->route("GET", "/api/etat").statut(503).corps(motif("Tableau indisponible."));
    if (marcheEchoue)
        f.site->route("GET", "/api/marche").statut(500).corps(motif("Marché fermé."));
    if (carteEchoue)
        f.site->route("GET", "/api/carte").statut(404).corps(motif("Carte introuvable."));
    f.ouvrirEtCharger();

    QCOMPARE(f.bandeau(), bandeau);
    // A failed source shows its tab's failure view; the others show their data.
    QCOMPARE(f.vueDe(EspaceConnecte::session), etatEchoue ? "vide" : "donnees");
    QCOMPARE(f.vueDe(EspaceConnecte::marche), marcheEchoue ? "vide" : "donnees");
    QCOMPARE(f.vueDe(EspaceConnecte::carte), carteEchoue ? "vide" : "donnees");
    QCOMPARE(f.prenom(), etatEchoue ? QString() : QStringLiteral("Claire"));
}

void TestEcranEspace::rechargementGardeLesDonnees()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();

    // The next answers are slow and different.
    f.site->route("GET", "/api/etat").ensuite().corps(etatDe("Claire-Marie")).delai(300ms);
    f.site->route("GET", "/api/marche").ensuite().corps(marcheDeux).delai(300ms);
    f.site->route("GET", "/api/carte").ensuite().corps(reponseCarteDe("Claire-Marie Dupré")).delai(300ms);
    f.actualiser();

    // During the reload each tab still shows the earlier data, never its ring.
    for (int index : {EspaceConnecte::session, EspaceConnecte::marche, EspaceConnecte::carte, EspaceConnecte::profil})
        QCOMPARE(f.vueDe(index), "donnees");
    f.choisirOnglet(EspaceConnecte::carte);
    QCOMPARE(f.titulaire(), QStringLiteral("Claire Dupré"));
    QCOMPARE(f.prenom(), QStringLiteral("Claire"));

    QTRY_COMPARE(f.prenom(), QStringLiteral("Claire-Marie"));
    f.choisirOnglet(EspaceConnecte::carte);
    QCOMPARE(f.titulaire(), QStringLiteral("Claire-Marie Dupré"));
    QCOMPARE(f.site->requetes("/api/carte").size(), 2);
}

void TestEcranEspace::sourceEchoueeRemplaceLesDonnees()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.choisirOnglet(EspaceConnecte::carte);
    QVERIFY(f.carteAffichee());

    f.site->route("GET", "/api/etat").ensuite().corps(etatDe("Claire-Marie"));
    f.site->route("GET", "/api/carte").ensuite().statut(503).corps(motif("Carte en maintenance."));
    f.actualiser();

    QTRY_COMPARE(f.bandeau(), std::optional<QString>("Ma carte : Carte en maintenance."));
    QTRY_COMPARE(f.vue(), "vide");
    QCOMPARE(f.carteAffichee(), std::nullopt);
    QCOMPARE(f.prenom(), QStringLiteral("Claire-Marie"));

    // And the next successful load clears the banner.
    f.site->route("GET", "/api/carte").ensuite().corps(carteClaire);
    f.actualiser();
    QTRY_COMPARE(f.vue(), "donnees");
    QCOMPARE(f.bandeau(), std::nullopt);
}

// With the site gone, each press on Actualiser shows the banner again, one line per source, as a
// notification that bears its whole text from the moment it appears: what a screen reader says.
void TestEcranEspace::actualiserSansLeSite()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    QCOMPARE(f.bandeau(), std::nullopt);
    f.site.reset();
    const QString refus = QStringLiteral("Pas de connexion au serveur (connexion refusée). Vérifiez la connexion de "
                                         "cet appareil, puis appuyez sur Réessayer.");
    const QString attendu = QStringLiteral("Ma session : ") + refus + QStringLiteral("\nLe marché : ") + refus
        + QStringLiteral("\nMa carte : ") + refus;
    struct Notifications : QObject
    {
        QStringList noms;
        bool eventFilter(QObject *objet, QEvent *evenement) override
        {
            if (evenement->type() == QEvent::Show && objet->isWidgetType()) {
                QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(objet);
                if (noeud && noeud->role() == QAccessible::Notification)
                    noms.append(noeud->text(QAccessible::Name));
            }
            return false;
        }
    } notifications;
    qApp->installEventFilter(&notifications);
    for (int fois = 1; fois <= 2; ++fois) {
        f.actualiser();
        QTRY_COMPARE(f.bandeau(), std::optional<QString>(attendu));
        QTRY_COMPARE(notifications.noms.count(attendu), fois);
    }
    qApp->removeEventFilter(&notifications);
}

void TestEcranEspace::laSessionDemandeUnRechargement()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.site->route("GET", "/api/etat").ensuite().corps(etatDe("Claire-Marie"));
    // The session tab's retry and pull-to-refresh reload the three sources.
    emit qobject_cast<OngletSession *>(f.onglet())->actualiser();
    QTRY_COMPARE(f.prenom(), QStringLiteral("Claire-Marie"));
    QCOMPARE(f.site->requetes("/api/marche").size(), 2);
    QCOMPARE(f.site->requetes("/api/carte").size(), 2);
}

// A header refresh is running when the user pulls: it ends first, and the pull's ring keeps turning
// until the load the pull started is over.
void TestEcranEspace::tireeAttendSonChargement()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.site->route("GET", "/api/etat").ensuite().corps(etatDe("Claire-Marie")).delai(300ms)
        .ensuite().corps(etatDe("Claire-Anne")).delai(1200ms);
    f.actualiser();
    QTRY_COMPARE(f.site->requetes("/api/etat").size(), 2);

    auto *page = f.onglet()->findChild<QScrollArea *>(QStringLiteral("tableauSession"));
    QVERIFY(page);
    auto *anneau = page->findChild<QWidget *>(QStringLiteral("anneauActualisation"));
    const QPoint depart(page->viewport()->width() / 2, 30);
    QTest::mousePress(page->viewport(), Qt::LeftButton, {}, depart);
    for (int pas = 1; pas <= 4; ++pas)
        QTest::mouseMove(page->viewport(), depart + QPoint(0, 50 * pas));
    QTest::mouseRelease(page->viewport(), Qt::LeftButton, {}, depart + QPoint(0, 200));
    QVERIFY(anneau->isVisible());
    QTRY_COMPARE(f.site->requetes("/api/etat").size(), 3);

    QTRY_COMPARE(f.prenom(), QStringLiteral("Claire-Marie"));   // the header's load is over
    QVERIFY(anneau->isVisible());
    QTRY_COMPARE(f.prenom(), QStringLiteral("Claire-Anne"));    // the pull's load is over
    QVERIFY(!anneau->isVisible());
}

void TestEcranEspace::chargementsQuiSeChevauchent()
{
    Famille f;
    f.servir();
    f.site->route("GET", "/api/carte").statut(503).corps(motif("Carte en maintenance."));
    f.ouvrirEtCharger();
    f.choisirOnglet(EspaceConnecte::carte);
    QCOMPARE(f.vue(), "vide");

    // Second load: a slow card. Third load, started while the second runs: a quick failure.
    f.site->route("GET", "/api/carte").ensuite().statut(200).corps(reponseCarteDe("Lente")).delai(400ms)
        .ensuite().statut(503).corps(motif("Carte en maintenance."));
    f.actualiser();
    QTRY_COMPARE(f.vue(), "anneau"); // loading, and no card yet
    QTRY_COMPARE(f.site->requetes("/api/carte").size(), 2);
    f.actualiser();
    QTRY_COMPARE(f.site->requetes("/api/carte").size(), 3);

    // The first to complete (the third) already ends the loading state…
    QTRY_COMPARE(f.vue(), "vide");
    QCOMPARE(f.bandeau(), std::optional<QString>("Ma carte : Carte en maintenance."));
    // …and the last to complete (the second) wins.
    QTRY_COMPARE(f.vue(), "donnees");
    QCOMPARE(f.titulaire(), QStringLiteral("Lente"));
    QCOMPARE(f.bandeau(), std::nullopt);
}

void TestEcranEspace::carteLueDeLaReponse_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("titulaire");

    QTest::newRow("membre carte") << QByteArray(R"({"carte": {"id": "c1", "titulaire": "Inès"}, "titulaire": "Autre"})")
                                  << "Inès";
    QTest::newRow("sans membre carte") << QByteArray(R"({"id": "c2", "titulaire": "Léo", "gelee": true})") << "Léo";
    QTest::newRow("membre carte nul") << QByteArray(R"({"carte": null, "id": "c3", "titulaire": "Jules"})") << "Jules";
}

void TestEcranEspace::carteLueDeLaReponse()
{
    QFETCH(QByteArray, reponse);
    QFETCH(QString, titulaire);

    Famille f;
    f.servir(etatClaire, marcheDeux, objetDe(reponse));
    f.ouvrirEtCharger();
    f.choisirOnglet(EspaceConnecte::carte);
    QCOMPARE(f.vue(), "donnees");
    QCOMPARE(f.titulaire(), titulaire);
    QCOMPARE(f.bandeau(), std::nullopt);
}

void TestEcranEspace::marcheSansInstruments_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("vue");

    QTest::newRow("sans instruments") << QByteArray(R"({"prix": 3})") << "vide";
    QTest::newRow("instruments pas un tableau") << QByteArray(R"({"instruments": {"symbole": "VLE"}})") << "vide";
    QTest::newRow("seulement des éléments inutilisables")
        << QByteArray(R"({"instruments": [1, "VLE", {"nom": "Sans symbole"}]})") << "vide";
    QTest::newRow("un utilisable parmi d’autres")
        << QByteArray(R"({"instruments": [1, {"id": "OCE"}, {"nom": "Sans symbole"}]})") << "donnees";
}

void TestEcranEspace::marcheSansInstruments()
{
    QFETCH(QByteArray, reponse);
    QFETCH(QString, vue);

    Famille f;
    f.servir(etatClaire, objetDe(reponse));
    f.ouvrirEtCharger();
    // An empty market is not a failure: no banner line.
    QCOMPARE(f.bandeau(), std::nullopt);
    QCOMPARE(f.vueDe(EspaceConnecte::marche), vue);
}

void TestEcranEspace::enteteSansProfil()
{
    Famille f;
    f.servir(objetDe(R"({"profil": {"prenom": "Sans identifiant"}, "bord": {}})"));
    f.ouvrirEtCharger();
    QCOMPARE(f.prenom(), QString());
    QVERIFY(f.espace()->findChild<QLabel *>("marqueEntete")->isVisible());
    QCOMPARE(f.vueDe(EspaceConnecte::session), "donnees");
}

void TestEcranEspace::seulLOngletChoisiExiste()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();

    const char *noms[] = {"ongletSession", "ongletMarche", "ongletCarte", "ongletProfil"};
    for (int index : {1, 2, 3, 0, 2}) {
        f.choisirOnglet(index);
        for (int autre = 0; autre < 4; ++autre)
            QCOMPARE(f.espace()->findChildren<QWidget *>(noms[autre]).size(), autre == index ? 1 : 0);
        QVERIFY(f.onglet()->isVisible());
    }

    // A tab left goes with its state: coming back builds a new one.
    QPointer<QWidget> carte = f.onglet();
    f.choisirOnglet(EspaceConnecte::carte); // already selected: kept
    QCOMPARE(f.onglet(), carte.data());
    f.choisirOnglet(EspaceConnecte::profil);
    QVERIFY(carte.isNull());
    f.choisirOnglet(EspaceConnecte::carte);
    QVERIFY(f.onglet());
    QCOMPARE(f.vue(), "donnees");
}

void TestEcranEspace::barreDeNavigationDessinee()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    BarreDeNavigation *barre = f.espace()->findChild<BarreDeNavigation *>("barreNavigation");
    QCOMPARE(barre->geometry().bottom(), f.espace()->height() - 1);

    const QColor fond = QColor::fromRgba(Palette::marine);
    // Gold at 22 % over the bar's navy.
    const QColor indicateur(qRound(0.22 * 0xD4 + 0.78 * 0x0F), qRound(0.22 * 0xAF + 0.78 * 0x22),
                            qRound(0.22 * 0x37 + 0.78 * 0x45));
    auto proche = [](QColor a, QColor b, int tolerance) {
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
            && qAbs(a.blue() - b.blue()) <= tolerance;
    };
    auto pixelsDOr = [&](const QImage &image, QWidget *destination) {
        // The 24-pixel icon, centred in the 64 x 32 pill whose top is 12 pixels down.
        const QPoint centre(destination->width() / 2, 28);
        int n = 0;
        for (int y = centre.y() - 12; y < centre.y() + 12; ++y)
            for (int x = centre.x() - 12; x < centre.x() + 12; ++x)
                n += proche(image.pixelColor(x, y), QColor::fromRgba(Palette::or_), 40) ? 1 : 0;
        return n;
    };

    for (int choisie : {0, 1, 2, 3}) {
        f.choisirOnglet(choisie);
        QTest::mouseMove(f.fenetre.get(), QPoint(5, 5)); // no hover layer on the pill
        for (int index = 0; index < 4; ++index) {
            auto *destination = barre->findChild<QWidget *>(QStringLiteral("destination%1").arg(index));
            // Grabbed with the bar under it, as the window shows it.
            const QImage image = barre->grab(destination->geometry()).toImage();
            // Inside the pill, left of the icon.
            const QColor pixel = image.pixelColor(destination->width() / 2 - 26, 28);
            QVERIFY2(proche(pixel, index == choisie ? indicateur : fond, 3),
                     qPrintable(QStringLiteral("destination %1, choisie %2 : %3").arg(index).arg(choisie).arg(pixel.name())));
            // The selected icon is gold; the others are not.
            if (index == choisie)
                QVERIFY(pixelsDOr(image, destination) > 15);
            else
                QCOMPARE(pixelsDOr(image, destination), 0);
        }
    }
}

void TestEcranEspace::focusEtSelection_data()
{
    // Gestures in order: "c<n>" clicks tab n, "t" goes to the header's refresh button and Tabs
    // into the bar, "T" the same backwards from the page; other words are keys.
    QTest::addColumn<QStringList>("gestes");
    QTest::addColumn<QList<int>>("onglets"); // the tab selected, and focused, after each gesture

    QTest::newRow("clic") << QStringList{"c3", "c1"} << QList<int>{3, 1};
    QTest::newRow("clic puis flèches") << QStringList{"c1", "Droite", "Droite", "Gauche"} << QList<int>{1, 2, 3, 2};
    QTest::newRow("les flèches font le tour") << QStringList{"c3", "Droite", "Gauche", "Haut", "Bas"}
                                              << QList<int>{3, 0, 3, 2, 3};
    QTest::newRow("Début et Fin") << QStringList{"c1", "Fin", "Début"} << QList<int>{1, 3, 0};
    QTest::newRow("Espace sur l’onglet cliqué") << QStringList{"c2", "Espace", "Entrée"} << QList<int>{2, 2, 2};
    QTest::newRow("Tab entre sur l’onglet choisi") << QStringList{"c3", "t"} << QList<int>{3, 3};
    QTest::newRow("Maj+Tab aussi") << QStringList{"c2", "T"} << QList<int>{2, 2};
}

// The keyboard's place and the selection never disagree in the bottom bar, whether a tab is
// clicked, reached with the arrows or with Tab.
void TestEcranEspace::focusEtSelection()
{
    QFETCH(QStringList, gestes);
    QFETCH(QList<int>, onglets);

    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.fenetre.get()));
    auto *barre = f.espace()->findChild<BarreDeNavigation *>("barreNavigation");
    const auto destination = [&](int i) { return barre->findChild<QWidget *>(QStringLiteral("destination%1").arg(i)); };
    // The focus starts elsewhere, on the selected tab.
    destination(0)->setFocus();

    const QHash<QString, Qt::Key> touches{{"Droite", Qt::Key_Right}, {"Gauche", Qt::Key_Left}, {"Haut", Qt::Key_Up},
                                          {"Bas", Qt::Key_Down},     {"Début", Qt::Key_Home}, {"Fin", Qt::Key_End},
                                          {"Espace", Qt::Key_Space}, {"Entrée", Qt::Key_Return}};
    for (qsizetype i = 0; i < gestes.size(); ++i) {
        const QString &geste = gestes[i];
        if (geste.startsWith(u'c')) {
            QTest::mouseClick(destination(geste.mid(1).toInt()), Qt::LeftButton);
        } else if (geste == u"t" || geste == u"T") {
            const bool enAvant = geste == u"t";
            if (enAvant)
                f.espace()->findChild<QWidget *>("boutonActualiser")->setFocus(Qt::TabFocusReason);
            else
                QApplication::focusWidget()->clearFocus();
            for (int n = 0; n < 40 && !barre->isAncestorOf(QApplication::focusWidget()); ++n)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.fenetre.get(),
                                enAvant ? Qt::Key_Tab : Qt::Key_Backtab, enAvant ? Qt::NoModifier : Qt::ShiftModifier);
        } else {
            QVERIFY2(touches.contains(geste), qPrintable(geste));
            QTest::keyClick(QApplication::focusWidget(), touches.value(geste));
        }
        const int attendu = onglets[i];
        QVERIFY2(barre->selection() == attendu && QApplication::focusWidget() == destination(attendu),
                 qPrintable(QStringLiteral("%1: selection %2, focus %3").arg(geste).arg(barre->selection())
                                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-")));
        // The page shown is the selected tab's.
        const QStringList pages{"ongletSession", "ongletMarche", "ongletCarte", "ongletProfil"};
        QCOMPARE(f.onglet()->objectName(), pages[attendu]);
        // Only the selected tab is a Tab stop.
        for (int d = 0; d < 4; ++d)
            QCOMPARE(bool(destination(d)->focusPolicy() & Qt::TabFocus), d == attendu);
    }
}

void TestEcranEspace::raccourcisDActualisation_data()
{
    QTest::addColumn<int>("touche");
    QTest::addColumn<int>("modificateurs");
    QTest::addColumn<int>("onglet");

    QTest::newRow("F5 sur Ma session") << int(Qt::Key_F5) << int(Qt::NoModifier) << int(EspaceConnecte::session);
    QTest::newRow("Ctrl+R sur Ma session") << int(Qt::Key_R) << int(Qt::ControlModifier) << int(EspaceConnecte::session);
    QTest::newRow("F5 sur Profil") << int(Qt::Key_F5) << int(Qt::NoModifier) << int(EspaceConnecte::profil);
    QTest::newRow("Ctrl+R sur Marché") << int(Qt::Key_R) << int(Qt::ControlModifier) << int(EspaceConnecte::marche);
}

// F5 and Ctrl+R reload the three sources from every tab, as « Actualiser » does; not while the
// logout question is open over the space.
void TestEcranEspace::raccourcisDActualisation()
{
    QFETCH(int, touche);
    QFETCH(int, modificateurs);
    QFETCH(int, onglet);

    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.fenetre.get()));
    f.choisirOnglet(onglet);
    QVERIFY(QApplication::focusWidget());
    const qsizetype avant = f.site->requetes("/api/etat").size();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche), Qt::KeyboardModifiers(modificateurs));
    QTRY_COMPARE(f.site->requetes("/api/etat").size(), avant + 1);
    QTRY_COMPARE(f.site->requetes("/api/marche").size(), avant + 1);
    QTRY_COMPARE(f.site->requetes("/api/carte").size(), avant + 1);

    // With the logout question open the keys belong to it: nothing is reloaded, and once it is
    // cancelled they reload again, once.
    QPointer<DialogueIntegre> dialogue = f.demanderDeconnexion();
    QVERIFY(dialogue);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche), Qt::KeyboardModifiers(modificateurs));
    QVERIFY(dialogue && dialogue->isVisible());
    QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonAnnuler"), Qt::LeftButton);
    QTRY_VERIFY(dialogue.isNull());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche), Qt::KeyboardModifiers(modificateurs));
    QTRY_COMPARE(f.site->requetes("/api/carte").size(), avant + 2);
    QCOMPARE(f.site->requetes("/api/etat").size(), avant + 2);
}

void TestEcranEspace::deconnexionAnnulee_data()
{
    QTest::addColumn<bool>("parAnnuler");
    QTest::newRow("Annuler") << true;
    QTest::newRow("dialogue fermé") << false;
}

void TestEcranEspace::deconnexionAnnulee()
{
    QFETCH(bool, parAnnuler);

    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    QPointer<EspaceConnecte> espace = f.espace();
    QPointer<DialogueIntegre> dialogue = f.demanderDeconnexion();
    QVERIFY(dialogue);
    QTRY_VERIFY(dialogue->isVisible());
    QCOMPARE(dialogue->objectName(), QStringLiteral("dialogueDeconnexion"));
    QCOMPARE(dialogue->titre(), QStringLiteral("Se déconnecter ?"));
    const Libelle *texte = dialogue->findChild<Libelle *>("texteDialogue");
    QCOMPARE(texte->texte(), QStringLiteral("La session sera fermée sur le serveur, et cet appareil oubliera le "
                                            "code de votre espace. Vous devrez le ressaisir."));
    // The wrapped text gets all the height it needs.
    QVERIFY(texte->height() >= texte->heightForWidth(texte->width()));
    if (parAnnuler)
        QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonAnnuler"), Qt::LeftButton);
    else
        dialogue->close();

    // The answer reaches the logout flow before the dialog is deleted.
    QTRY_VERIFY(dialogue.isNull());
    QCoreApplication::processEvents();
    QVERIFY(f.site->requetes("/api/deconnexion").isEmpty());
    QCOMPARE(f.ouverture.etat().etape, EtapeOuverture::ouvert);
    QCOMPARE(f.ouverture.etat().chargement, false);
    QCOMPARE(f.espace(), espace.data());
    QVERIFY(!f.fenetre->findChild<AvisPassager *>());
}

void TestEcranEspace::deconnexion_data()
{
    QTest::addColumn<bool>("siteJoignable");
    QTest::newRow("site joignable") << true;
    QTest::newRow("site injoignable") << false;
}

void TestEcranEspace::deconnexion()
{
    QFETCH(bool, siteJoignable);

    Famille f;
    f.servir();
    f.site->route("POST", "/api/deconnexion").corps(QJsonObject{});
    f.ouvrirEtCharger();
    if (!siteJoignable)
        f.site.reset(); // nobody listens on that port any more
    QPointer<DialogueIntegre> dialogue = f.demanderDeconnexion();
    QVERIFY(dialogue);
    QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonSeDeconnecter"), Qt::LeftButton);

    QTRY_COMPARE(f.ouverture.etat().etape, EtapeOuverture::codeEspace);
    QTRY_VERIFY(!f.espace());
    QVERIFY(f.fenetre->ecranCodeEspace()->isVisible());
    if (siteJoignable) {
        QCOMPARE(f.site->requetes("/api/deconnexion").size(), 1);
        QCoreApplication::processEvents();
        QVERIFY(!f.fenetre->findChild<AvisPassager *>());
        return;
    }
    // The notice lives on the window, over the screen that replaced the connected space.
    QTRY_VERIFY(f.fenetre->findChild<AvisPassager *>());
    const AvisPassager *avis = f.fenetre->findChild<AvisPassager *>();
    QVERIFY(avis->isVisible());
    QVERIFY2(avis->texte().startsWith(QStringLiteral("La session n’a pas pu être fermée sur le serveur (")),
             qPrintable(avis->texte()));
    QVERIFY(avis->texte().endsWith(QStringLiteral("). Elle expirera d’elle-même.")));
    QCOMPARE(avis->geometry().bottom(), f.fenetre->height() - 16 - 1);
}

// From the confirmation on, while the server closes the session, the space shows its progress
// ring in place of the tab (the ring holds the focus), and nothing starts another call.
void TestEcranEspace::deconnexionMontreSonAttente()
{
    Famille f;
    f.servir();
    f.site->route("POST", "/api/deconnexion").corps(QJsonObject{}).delai(600ms);
    f.ouvrirEtCharger();
    f.fenetre->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.fenetre.get()));
    QPointer<DialogueIntegre> dialogue = f.demanderDeconnexion();
    QVERIFY(dialogue);
    auto *anneau = f.espace()->findChild<AnneauDeProgression *>(QStringLiteral("anneauDeconnexion"));
    QVERIFY(!anneau || !anneau->isVisible());
    QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonSeDeconnecter"), Qt::LeftButton);

    // As the dialog goes, long before the answer comes.
    QTRY_VERIFY((anneau = f.espace()->findChild<AnneauDeProgression *>(QStringLiteral("anneauDeconnexion")))
                && anneau->isVisible());
    QVERIFY(f.ouverture.etat().chargement); // the logout is under way
    QVERIFY(!f.onglet() || !f.onglet()->isVisible());
    QTRY_VERIFY(anneau->hasFocus());
    QVERIFY(ecran::compter(ecran::image(anneau), Palette::or_, 30) > 20); // drawn, in gold
    QVERIFY(!f.espace()->findChild<QWidget *>("boutonActualiser")->isEnabled());
    QVERIFY(!f.espace()->findChild<QWidget *>("barreNavigation")->isEnabled());
    QCOMPARE(f.ouverture.etat().etape, EtapeOuverture::ouvert);
    QTRY_COMPARE(f.ouverture.etat().etape, EtapeOuverture::codeEspace);
    QCOMPARE(f.site->requetes("/api/deconnexion").size(), 1);
}

// In a laptop's window (690 logical pixels), the card's keypad opens whole in view, its last row
// with « Afficher » included.
void TestEcranEspace::paveDeLaCarteSurFenetreBasse()
{
    Famille f;
    f.servir();
    f.ouvrirEtCharger();
    f.fenetre->resize(480, 690);
    QTRY_COMPARE(f.fenetre->height(), 690);
    f.choisirOnglet(EspaceConnecte::carte);
    QTRY_COMPARE(f.vue(), QStringLiteral("donnees"));
    auto *ouvrir = f.espace()->findChild<QPushButton *>("boutonAfficherNumero");
    QVERIFY(ouvrir);
    ouvrir->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ouvrir, Qt::Key_Space);
    QWidget *pave = nullptr;
    QTRY_VERIFY((pave = f.espace()->findChild<QWidget *>("paveRevelation")) && pave->isVisible());
    auto *page = qobject_cast<QScrollArea *>(f.onglet()->findChild<QScrollArea *>());
    QVERIFY(page);
    const auto enVue = [&](const char *nom) {
        QWidget *w = pave->findChild<QWidget *>(QLatin1String(nom));
        const QRect place(w->mapTo(page->viewport(), QPoint(0, 0)), w->size());
        return page->viewport()->rect().contains(place);
    };
    for (const char *nom : {"pointsDuCode", "touche1", "toucheEffacer", "touche0", "toucheValider"})
        QTRY_VERIFY2(enVue(nom), nom);
}

void TestEcranEspace::ecranRetireEnCours()
{
    Famille f;
    f.servir();
    f.site->route("GET", "/api/carte").delai(200ms);
    f.ouvrir();
    QPointer<DialogueIntegre> dialogue = f.demanderDeconnexion();
    QVERIFY(dialogue);

    // The root drops the screen while its load runs and its dialog is open: the dialog goes with
    // it, the answer it never gave counts as no, and the load's results land nowhere.
    delete f.espace();
    QVERIFY(dialogue.isNull());
    // A later card request on the same site completes after the screen's own one.
    QCOMPARE(attendre(f.client->carte()).objet.has_value(), true);
    QCOMPARE(f.site->requetes("/api/carte").size(), 2);
    QVERIFY(f.site->requetes("/api/deconnexion").isEmpty());
    QCOMPARE(f.ouverture.etat().etape, EtapeOuverture::ouvert);
    QCOMPARE(f.ouverture.etat().chargement, false);
}

void TestEcranEspace::avisPassager()
{
    QWidget fenetre;
    fenetre.resize(480, 820);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    auto *ecran = new QWidget(&fenetre);

    QPointer<AvisPassager> premier = AvisPassager::montrer(ecran, QStringLiteral("Premier"), 10s);
    QCOMPARE(premier->parentWidget(), &fenetre);
    QPointer<AvisPassager> second = AvisPassager::montrer(ecran, QStringLiteral("Second"), 50ms);
    QTRY_VERIFY(premier.isNull());
    QCOMPARE(second->texte(), QStringLiteral("Second"));
    QCOMPARE(second->geometry().bottom(), fenetre.height() - 16 - 1);
    QCOMPARE(second->geometry().center().x(), fenetre.rect().center().x());

    // A screen put on the window later does not cover it.
    auto *autre = new QWidget(&fenetre);
    autre->setGeometry(fenetre.rect());
    autre->show();
    QTRY_COMPARE(fenetre.childAt(second->geometry().center()), second->findChild<QLabel *>("texteAvis"));

    const QImage image = fenetre.grab().toImage();
    QCOMPARE(image.pixelColor(second->geometry().left() + 3, second->geometry().center().y()),
             QColor::fromRgba(Palette::marineClair));
    QTRY_VERIFY(second.isNull()); // gone by itself
}

// A notice holding a word longer than its line (a server's message) wraps it inside the notice.
void TestEcranEspace::avisPassagerReplieUnMotLong()
{
    QWidget fenetre;
    fenetre.resize(480, 820);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    const QString texte = QStringLiteral("Déconnexion refusée : ") + QString(300, u'W');
    QPointer<AvisPassager> avis = AvisPassager::montrer(&fenetre, texte, 10s);
    auto *libelle = avis->findChild<QLabel *>(QStringLiteral("texteAvis"));
    QVERIFY(libelle);
    QTRY_VERIFY(libelle->isVisible());
    QCOMPARE(avis->texte(), texte);
    QCOMPARE(libelle->accessibleName(), texte);
    QVERIFY2(fenetre.rect().contains(avis->geometry()), qPrintable(QString::number(avis->geometry().width())));
    QVERIFY(avis->rect().contains(libelle->geometry()));
    QVERIFY2(libelle->height() > 3 * libelle->fontMetrics().lineSpacing(), qPrintable(QString::number(libelle->height())));
    QVERIFY(libelle->height() >= libelle->heightForWidth(libelle->width()));
}

QTEST_MAIN(TestEcranEspace)
#include "test_ecran_espace.moc"
