#include "espace_connecte/onglet_carte.h"

#include "client_de_test.h"
#include "compteur_peintures.h"
#include "ecran_de_test.h"
#include "hote_de_test.h"
#include "carte/carte_bancaire.h"
#include "commun/elements_communs.h"
#include "espace_connecte/montants.h"
#include "commun/pave.h"
#include "carte/revelation_carte.h"
#include "json_tests.h"
#include "noyau/ouverture.h"
#include "ecoute_anneau.h"
#include "site_de_test.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusFrame>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

using ecran::proche;
using ecran::sur;

using Lignes = QList<QPair<QString, QString>>;

const char *carteComplete = R"({"id": "c-42", "numero_masque": "4970 •••• •••• 9012", "titulaire": "Claire Martin",
    "etat": "active", "plafond": 1500, "depense": 12.5, "couleur": "#12AB34"})";

CarteBancaire carteDe(const char *json)
{
    return CarteBancaire::depuisJson(jsonDe(json));
}

// The tab in a 480 x 820 window over the local HTTPS site, with the window's capture handler
// replaced by a recording one.
struct Banc
{
    SiteDeTest site;
    ClientDeTest client{site.adresse()};
    Ouverture ouverture{*client};
    HoteDeTest hote;
    QWidget fenetre;
    QPointer<OngletCarte> onglet;

    Banc()
    {
        auto *pile = new QVBoxLayout(&fenetre);
        pile->setContentsMargins(0, 0, 0, 0);
        onglet = new OngletCarte(ouverture, &fenetre);
        pile->addWidget(onglet);
        fenetre.resize(480, 820);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    }

    // The frame leaves the tab and comes back to it: a new tab, given the same data.
    void revenir(const std::optional<CarteBancaire> &carte)
    {
        delete onglet;
        onglet = new OngletCarte(ouverture, &fenetre);
        fenetre.layout()->addWidget(onglet);
        onglet->definir(carte, false);
        onglet->show();
    }

    template<typename T = QWidget>
    T *enfant(const QString &nom) const
    {
        return onglet ? onglet->findChild<T *>(nom) : nullptr;
    }
    bool montre(const QString &nom) const
    {
        QWidget *w = enfant(nom);
        return w && w->isVisible();
    }
    BlocRevelationCarte *bloc() const { return onglet->findChild<BlocRevelationCarte *>(); }
    QLabel *numero() const
    {
        auto *libelle = enfant<QLabel>("numeroComplet");
        return libelle && libelle->isVisible() ? libelle : nullptr;
    }
    Lignes lignes() const
    {
        Lignes resultat;
        for (LigneSimple *ligne : enfant("lignesCarte")->findChildren<LigneSimple *>()) {
            resultat.append({ligne->findChild<Libelle *>("intituleLigne")->texte(),
                             ligne->findChild<Libelle *>("contenuLigne")->texte()});
        }
        return resultat;
    }

    void cliquer(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Opens the reveal, types the code and validates it.
    void reveler(const QString &code = QStringLiteral("4821"))
    {
        cliquer(enfant("boutonAfficherNumero"));
        PaveNumerique *pave = bloc()->findChild<PaveNumerique *>();
        for (QChar c : code)
            cliquer(pave->findChild<QWidget *>(QStringLiteral("touche") + c));
        cliquer(pave->findChild<QWidget *>("toucheValider"));
    }

    // The card on screen, its number asked for with the right code (the site gives it).
    void revelerLaCarte(const CarteBancaire &carte)
    {
        site.route("POST", "/api/carte/reveler").corps(R"({"carte": {"numero": "4970 1234 5678 9012"}})");
        onglet->definir(carte, false);
        reveler();
    }
};

} // namespace

class TestOngletCarte : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        chargerPolices();
        themeVelmarin().appliquer(*qApp);
    }

    void vues_data();
    void vues();
    void lignes_data();
    void lignes();
    void avisDeGel_data();
    void avisDeGel();
    void rougeDeLAvisDeGel();
    void numeroLu_data();
    void numeroLu();
    void revelationParLeSite_data();
    void revelationParLeSite();
    void redessinGardeLeNumero();
    void anneauDeFocusHorsDesTextes();
    void chargementDitSeulementSIlDure_data();
    void chargementDitSeulementSIlDure();
    void quitterPendantLAffichage();
    void quitterPendantLaRequete();
    void seulLeTubeRepeint();
    void tabulationSansConteneur_data();
    void tabulationSansConteneur();
};

void TestOngletCarte::vues_data()
{
    QTest::addColumn<bool>("avecCarte");
    QTest::addColumn<bool>("chargement");
    QTest::addColumn<QString>("vue");
    QTest::newRow("premier chargement") << false << true << "attenteCarte";
    QTest::newRow("carte absente") << false << false << "carteIndisponible";
    QTest::newRow("carte") << true << false << "listeCarte";
    QTest::newRow("carte pendant un rechargement") << true << true << "listeCarte";
}

void TestOngletCarte::vues()
{
    QFETCH(bool, avecCarte);
    QFETCH(bool, chargement);
    QFETCH(QString, vue);
    Banc banc;
    banc.onglet->definir(avecCarte ? std::optional(carteDe(carteComplete)) : std::nullopt, chargement);
    for (const QString nom : {"attenteCarte", "carteIndisponible", "listeCarte"})
        QCOMPARE(banc.montre(nom), nom == vue);
    if (vue == "carteIndisponible") {
        QCOMPARE(banc.enfant<Libelle>("explicationVide")->texte(), QStringLiteral("La carte n’a pas pu être chargée."));
        QVERIFY(!banc.enfant("boutonReessayerVide"));
    }
    if (vue == "listeCarte") {
        QCOMPARE(banc.enfant<CarteBancaireDessinee>("carteDessinee")->carte(), carteDe(carteComplete));
        QCOMPARE(banc.enfant<Libelle>("rappelCodePersonnel")->texte(),
                 QStringLiteral("Un code bancaire est strictement personnel : il ne se montre pas, et il ne s’écrit nulle part."));
        QVERIFY(banc.enfant<QPushButton>("boutonAfficherNumero")->isVisible());
    }
}

void TestOngletCarte::lignes_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<Lignes>("attendues");
    QTest::newRow("toutes") << QString(carteComplete)
                            << Lignes{{"Plafond", "1500.00"}, {"Dépensé sur la période", "12.50"}, {"État", "active"}};
    QTest::newRow("aucune") << R"({"id": "c-1", "numero_masque": "•••• 1"})" << Lignes{};
    QTest::newRow("négatifs et décimales") << R"({"id": "c-1", "plafond": "250.456", "depense": -3})"
                                           << Lignes{{"Plafond", "250.46"}, {"Dépensé sur la période", "-3.00"}};
    // Figures that are not finite are a dash, as everywhere else; negative zero is zero.
    QTest::newRow("non finis") << R"({"id": "c-1", "plafond": "NaN", "depense": "-Infinity"})"
                               << Lignes{{"Plafond", "—"}, {"Dépensé sur la période", "—"}};
    QTest::newRow("zéro négatif") << R"({"id": "c-1", "plafond": "1e999", "depense": "-0"})"
                                  << Lignes{{"Plafond", "—"}, {"Dépensé sur la période", "0.00"}};
    QTest::newRow("état seul, inchangé") << R"({"id": "c-1", "etat": "gelee"})" << Lignes{{"État", "gelee"}};
}

void TestOngletCarte::lignes()
{
    QFETCH(QString, json);
    QFETCH(Lignes, attendues);
    Banc banc;
    banc.onglet->definir(carteDe(json.toUtf8().constData()), false);
    QCOMPARE(banc.lignes(), attendues);
    // The simulated-card box always closes the list.
    auto *boite = banc.enfant("boiteCarteSimulee");
    QVERIFY(boite && boite->isVisible());
    QVERIFY(boite->findChild<Libelle *>()->texte().startsWith(QStringLiteral("Cette carte est SIMULÉE. Elle n’existe pas")));
}

void TestOngletCarte::avisDeGel_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("gelee");
    QTest::newRow("active") << R"({"id": "c-1", "etat": "active"})" << false;
    QTest::newRow("état gelee") << R"({"id": "c-1", "etat": "gelee"})" << true;
    QTest::newRow("drapeau gelée") << R"({"id": "c-1", "etat": "active", "gelee": true})" << true;
}

void TestOngletCarte::avisDeGel()
{
    QFETCH(QString, json);
    QFETCH(bool, gelee);
    Banc banc;
    banc.onglet->definir(carteDe(json.toUtf8().constData()), false);
    QCOMPARE(banc.montre("avisGel"), gelee);
    if (gelee)
        QCOMPARE(banc.enfant<Libelle>("texteGel")->texte(),
                 QStringLiteral("CARTE GELÉE — aucun paiement ne passera tant qu’elle n’est pas réactivée."));
    // A reload that unfreezes the card takes the notice away.
    banc.onglet->definir(carteDe(R"({"id": "c-1", "etat": "active"})"), false);
    QVERIFY(!banc.montre("avisGel"));
}

void TestOngletCarte::rougeDeLAvisDeGel()
{
    Banc banc;
    banc.onglet->definir(carteDe(R"({"id": "c-1", "etat": "gelee"})"), false);
    QWidget *boite = banc.enfant("boiteGel");
    QTRY_VERIFY(boite->isVisible() && boite->height() > 0);
    const QImage image = banc.fenetre.grab().toImage();
    const QRgb page = banc.fenetre.palette().color(QPalette::Window).rgb();
    const QPoint origine = boite->mapTo(&banc.fenetre, QPoint(0, 0));
    // Inside the 12-pixel left padding, half-way down: the red at 16 % over the page.
    const QColor fond = image.pixelColor(origine + QPoint(6, boite->height() / 2));
    QVERIFY2(proche(fond, sur(Palette::rouge, 0.16, page), 3), qPrintable(fond.name()));
    // The first pixel row: the border, the red at 50 % over the fill.
    const QColor bord = image.pixelColor(origine + QPoint(boite->width() / 2, 0));
    QVERIFY2(proche(bord, sur(Palette::rouge, 0.5, sur(Palette::rouge, 0.16, page)), 6), qPrintable(bord.name()));
}

void TestOngletCarte::numeroLu_data()
{
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("numero");
    QTest::newRow("dans carte") << R"({"carte": {"id": "c", "numero": "4970 1111 2222 3333"}})" << "4970 1111 2222 3333";
    QTest::newRow("sans carte, en haut") << R"({"numero": "4970 1111 2222 3333"})" << "4970 1111 2222 3333";
    QTest::newRow("carte nulle") << R"({"carte": null, "numero": "5555"})" << "5555";
    QTest::newRow("carte sans numéro l’emporte") << R"({"carte": {"id": "c"}, "numero": "5555"})" << QString();
    QTest::newRow("numéro en nombre") << R"({"numero": 4970111122223333})" << "4970111122223333";
    QTest::newRow("numéro entouré de blancs") << R"({"numero": "  4970 1111  "})" << "4970 1111";
    QTest::newRow("numéro blanc") << R"({"numero": "   "})" << QString();
    QTest::newRow("carte en texte") << R"({"carte": "4970", "numero": "5555"})" << QString();
}

void TestOngletCarte::numeroLu()
{
    QFETCH(QString, reponse);
    QFETCH(QString, numero);
    const std::optional<QString> lu = numeroDeLaReponse(objetDe(reponse.toUtf8()));
    QCOMPARE(lu.value_or(QString()), numero);
    QCOMPARE(lu.has_value(), !numero.isEmpty());
}

void TestOngletCarte::revelationParLeSite_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("corps");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("avec carte") << 200 << R"({"carte": {"id": "c-42", "numero": "4970 1234 5678 9012"}})"
                                << "4970 1234 5678 9012" << QString();
    QTest::newRow("sans carte") << 200 << R"({"numero": "4970-1234-5678-9012"})" << "4970-1234-5678-9012" << QString();
    QTest::newRow("sans numéro") << 200 << R"({"carte": {"id": "c-42"}, "numero": "1"})" << QString()
                                 << "Le serveur n’a pas rendu de numéro.";
    QTest::newRow("code refusé") << 403 << R"({"message": "Code de carte incorrect. Il reste 2 essais."})"
                                 << QString() << "Code de carte incorrect. Il reste 2 essais.";
}

// Through the real client over HTTPS: the request sent, then what the block shows.
void TestOngletCarte::revelationParLeSite()
{
    QFETCH(int, statut);
    QFETCH(QString, corps);
    QFETCH(QString, numero);
    QFETCH(QString, erreur);
    Banc banc;
    banc.site.route("POST", "/api/carte/reveler").statut(statut).corps(corps.toUtf8());
    banc.onglet->definir(carteDe(carteComplete), false);
    banc.reveler();
    QTRY_VERIFY(!banc.bloc()->chargement());
    const QList<RequeteRecue> requetes = banc.site.requetes("/api/carte/reveler");
    QCOMPARE(requetes.size(), 1);
    QCOMPARE(requetes[0].methode, QByteArray("POST"));
    const QJsonObject corpsAttendu{{"pin", "4821"}};
    QCOMPARE(QJsonDocument::fromJson(requetes[0].corps).object(), corpsAttendu);
    if (!numero.isEmpty()) {
        QCOMPARE(banc.bloc()->etape(), EtapeRevelation::affiche);
        QVERIFY(banc.numero());
        QCOMPARE(banc.numero()->text(), numero);
        QCOMPARE(banc.hote.captures(), QList<bool>{true});
    } else {
        QCOMPARE(banc.bloc()->etape(), EtapeRevelation::demandeCode);
        QCOMPARE(banc.bloc()->erreur().value_or(QString()), erreur);
        QTRY_VERIFY(banc.montre("boiteErreurRevelation"));
        QVERIFY(banc.hote.captures().isEmpty());
    }
}

// The frame redraws the tab at every change: a reload, even one bringing a changed card, keeps
// the number shown; only the card leaving the screen takes the block with it.
void TestOngletCarte::redessinGardeLeNumero()
{
    Banc banc;
    const CarteBancaire carte = carteDe(carteComplete);
    banc.revelerLaCarte(carte);
    QTRY_VERIFY(banc.numero());
    BlocRevelationCarte *bloc = banc.bloc();

    banc.onglet->definir(carte, true);
    CarteBancaire rechargee = carte;
    rechargee.depense = 40;
    banc.onglet->definir(rechargee, false);
    QCOMPARE(banc.bloc(), bloc);
    QCOMPARE(bloc->etape(), EtapeRevelation::affiche);
    QVERIFY(banc.numero());
    const Lignes attendues{{"Plafond", "1500.00"}, {"Dépensé sur la période", "40.00"}, {"État", "active"}};
    QCOMPARE(banc.lignes(), attendues);
    QCOMPARE(banc.hote.captures(), QList<bool>{true});

    // A reload that loses the card: the failure view, the block gone, capture allowed again.
    banc.onglet->definir(std::nullopt, false);
    QVERIFY(banc.montre("carteIndisponible"));
    QVERIFY(!banc.bloc());
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    banc.onglet->definir(carte, false);
    QCOMPARE(banc.bloc()->etape(), EtapeRevelation::ferme);
    QVERIFY(!banc.numero());
}

// With the number shown, the focus ring goes round the panel, then (one Tab further) round the
// number, and never over the panel's caption or its "Il se voile…" line.
void TestOngletCarte::anneauDeFocusHorsDesTextes()
{
    Banc banc;
    banc.fenetre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&banc.fenetre));
    banc.revelerLaCarte(carteDe(carteComplete));
    QTRY_VERIFY(banc.numero());
    QWidget *cadre = banc.enfant("cadreNumero");
    QTRY_COMPARE(QApplication::focusWidget(), cadre);
    const auto rectangle = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QList<QWidget *> textes{banc.enfant("legendeNumero"), banc.enfant("bientotVoile")};
    for (QWidget *texte : textes)
        QVERIFY(texte && texte->isVisible());

    // Tab to the number, then Shift+Tab back to the panel: the keyboard shows the ring.
    for (const auto &[touche, focalise] : {std::pair<Qt::KeyboardModifiers, QWidget *>{Qt::NoModifier, banc.numero()},
                                           std::pair<Qt::KeyboardModifiers, QWidget *>{Qt::ShiftModifier, cadre}}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, touche);
        QCOMPARE(QApplication::focusWidget(), focalise);
        auto *anneau = banc.fenetre.findChild<QFocusFrame *>(QStringLiteral("anneauFocus"));
        QVERIFY(anneau);
        QTRY_VERIFY(anneau->isVisible() && anneau->widget() == focalise);
        // The ring is drawn in the band between its frame and the control's edge.
        const QRect zoneAnneau = rectangle(anneau);
        QVERIFY(zoneAnneau.contains(rectangle(focalise)));
        const QRegion bande = QRegion(zoneAnneau) - QRegion(rectangle(focalise));
        for (QWidget *texte : textes)
            QVERIFY2(!bande.intersects(rectangle(texte)),
                     qPrintable(texte->objectName() + QStringLiteral(" under the ring around ") + focalise->objectName()));
    }
}

void TestOngletCarte::chargementDitSeulementSIlDure_data()
{
    lignesDesDelaisDAnnonce();
}

// The ring that holds the focus while the card code is checked says nothing as it takes it:
// "Chargement en cours" comes only once the wait has lasted, as for every other wait, and once
// (its new name, not a notification as well).
void TestOngletCarte::chargementDitSeulementSIlDure()
{
    QFETCH(int, delaiDuSite);
    QFETCH(int, seuil);
    QFETCH(bool, dit);
    const SeuilDAnnonce seuilDuTest(seuil);
    Banc banc;
    banc.site.route("POST", "/api/carte/reveler")
        .delai(std::chrono::milliseconds(delaiDuSite))
        .corps(R"({"carte": {"numero": "4970 1234 5678 9012"}})");
    banc.onglet->definir(carteDe(carteComplete), false);
    banc.cliquer(banc.enfant("boutonAfficherNumero"));
    auto *anneau = banc.bloc()->findChild<AnneauDeProgression *>();
    QVERIFY(anneau);
    EcouteAnneau ecoute(anneau);
    PaveNumerique *pave = banc.bloc()->findChild<PaveNumerique *>();
    for (QChar c : QStringLiteral("4821"))
        banc.cliquer(pave->findChild<QWidget *>(QStringLiteral("touche") + c));
    banc.cliquer(pave->findChild<QWidget *>("toucheValider"));

    QTRY_VERIFY(ecoute.focalise);
    QCOMPARE(ecoute.nomsAuFocus, QStringList{QString()});
    if (dit) {
        QTRY_COMPARE(ecoute.nom(), QStringLiteral("Chargement en cours"));
        QVERIFY(banc.bloc()->chargement());
    }
    QTRY_VERIFY(banc.numero());
    QCOMPARE(ecoute.nomsEnPartant, QStringList{dit ? QStringLiteral("Chargement en cours") : QString()});
    QVERIFY(!ecoute.annonceMontree);
    QCOMPARE(ecoute.nom(), QString()); // the next wait starts silent too
}

void TestOngletCarte::quitterPendantLAffichage()
{
    Banc banc;
    const CarteBancaire carte = carteDe(carteComplete);
    banc.revelerLaCarte(carte);
    QTRY_VERIFY(banc.numero());
    banc.revenir(carte);
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    QCOMPARE(banc.bloc()->etape(), EtapeRevelation::ferme);
    QVERIFY(!banc.numero());
    QVERIFY(banc.enfant<QPushButton>("boutonAfficherNumero")->isVisible());
}

// The tab goes while the request runs; when the request ends, nothing is forbidden.
void TestOngletCarte::quitterPendantLaRequete()
{
    Banc banc;
    banc.site.route("POST", "/api/carte/reveler").muette();
    const CarteBancaire carte = carteDe(carteComplete);
    banc.onglet->definir(carte, false);
    banc.reveler();
    QTRY_COMPARE(banc.site.requetes("/api/carte/reveler").size(), 1);
    QVERIFY(banc.bloc()->chargement());
    banc.revenir(carte);
    QTRY_COMPARE(banc.hote.captures(), QList<bool>{false});
    // Ends the pending request now, with a failure, as the client's own limit would later.
    banc.client->fermer();
    QCoreApplication::processEvents();
    QCOMPARE(banc.hote.captures(), QList<bool>{false});
    QCOMPARE(banc.bloc()->etape(), EtapeRevelation::ferme);
    QVERIFY(!banc.bloc()->erreur());
}

// While the number is shown the clock repaints the tube only: the card is never repainted.
void TestOngletCarte::seulLeTubeRepeint()
{
    Banc banc;
    banc.site.route("POST", "/api/carte/reveler").corps(R"({"carte": {"numero": "4970 1234 5678 9012"}})");
    banc.onglet->definir(carteDe(carteComplete), false);
    auto *carte = banc.enfant<CarteBancaireDessinee>("carteDessinee");
    CompteurPeintures peinturesCarte(carte);
    QTRY_VERIFY(peinturesCarte.nombre > 0);
    banc.reveler();
    QTRY_VERIFY(banc.numero());
    CompteurPeintures peinturesTube(banc.enfant("tubeRevelation"));
    // The layout settles once (the keypad gave way to the number); then only the clock runs.
    QTRY_VERIFY(peinturesTube.nombre > 0);
    peinturesCarte.nombre = 0;
    peinturesTube.nombre = 0;
    QTRY_VERIFY(peinturesTube.nombre >= 5);
    QCOMPARE(peinturesCarte.nombre, 0);
    QCOMPARE(banc.bloc()->etape(), EtapeRevelation::affiche);
}

void TestOngletCarte::tabulationSansConteneur_data()
{
    QTest::addColumn<EtapeRevelation>("etape");
    QTest::newRow("number hidden") << EtapeRevelation::ferme;
    QTest::newRow("code asked") << EtapeRevelation::demandeCode;
    QTest::newRow("number shown") << EtapeRevelation::affiche;
}

// Tab goes round the tab's controls and never stops on its page or the page's viewport, which
// would be read as an unnamed filler; the page follows the focus, and Page Down from any control
// scrolls it. The page itself is named for what it is.
void TestOngletCarte::tabulationSansConteneur()
{
    QFETCH(EtapeRevelation, etape);
    Banc banc;
    banc.fenetre.resize(480, 500);
    banc.fenetre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&banc.fenetre));
    if (etape == EtapeRevelation::affiche) {
        banc.revelerLaCarte(carteDe(carteComplete));
        QTRY_VERIFY(banc.numero());
    } else {
        banc.onglet->definir(carteDe(carteComplete), false);
        if (etape == EtapeRevelation::demandeCode)
            banc.cliquer(banc.enfant("boutonAfficherNumero"));
    }
    QCOMPARE(banc.bloc()->etape(), etape);
    auto *page = banc.enfant<QScrollArea>("listeCarte");
    QVERIFY(page);
    if (!QApplication::focusWidget())
        QTest::keyClick(&banc.fenetre, Qt::Key_Tab);

    const QList<QWidget *> arrets = ecran::tourDeTabulation();
    // With the code asked: the ten digits and "Annuler" (erase and validate wait for a digit).
    QVERIFY(arrets.size() >= (etape == EtapeRevelation::demandeCode ? 11 : 1));
    QWidget *dansLaPage = nullptr;
    for (QWidget *arret : arrets) {
        const QByteArray nom = arret->objectName().toUtf8() + ' ' + arret->metaObject()->className();
        QVERIFY2(!qobject_cast<QAbstractScrollArea *>(arret), nom);
        QVERIFY2(arret != page->viewport() && arret != page->widget(), nom);
        QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(arret);
        QVERIFY2(noeud && noeud->role() != QAccessible::Client, nom);
        QVERIFY2(!noeud->text(QAccessible::Name).trimmed().isEmpty(), nom);
        if (!dansLaPage && page->isAncestorOf(arret))
            dansLaPage = arret;
    }
    QAccessibleInterface *noeudPage = QAccessible::queryAccessibleInterface(page);
    QCOMPARE(noeudPage->role(), QAccessible::PropertyPage);
    // It holds controls: its tab's name alone, and no word on scrolling keys.
    QCOMPARE(noeudPage->text(QAccessible::Name), QStringLiteral("Ma carte"));
    QCOMPARE(noeudPage->text(QAccessible::Description), QString());

    QVERIFY(dansLaPage);
    QVERIFY(ecran::tabulerJusqua(dansLaPage));
    QScrollBar *defilement = page->verticalScrollBar();
    QVERIFY(defilement->maximum() > 0);
    defilement->setValue(0);
    QTest::keyClick(dansLaPage, Qt::Key_PageDown);
    QVERIFY(defilement->value() > 0);
    QVERIFY(dansLaPage->hasFocus());
}

QTEST_MAIN(TestOngletCarte)
#include "test_onglet_carte.moc"
