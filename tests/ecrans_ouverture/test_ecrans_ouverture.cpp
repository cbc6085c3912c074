// The opening screens, driven with QTest through a real Ouverture talking HTTPS to the local
// test site; a small root replaces the screen when the step changes, as the window's root does.
#include "acces_serveur/api.h"
#include "client_de_test.h"
#include "ecoute_anneau.h"
#include "ecran_de_test.h"
#include "touches_physiques.h"
#include "commun/cadre_ouverture.h"
#include "commun/dialogue_integre.h"
#include "ecrans_ouverture/ecrans_ouverture.h"
#include "commun/pave.h"
#include "ecrans_ouverture/pieces_ecrans.h"
#include "json_tests.h"
#include "noyau/ouverture.h"
#include "site_de_test.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

using ecran::proche;

// This reply wraps the list in "page.types", while codeEspace_typesProposes also serves a "page"
// that is the list itself, so both shapes are read. The order matters: the chips are compared with
// "Famille", "Individuel", "Association" in sequence. With three entries it can be told from the
// built-in list of five chips shown when the request fails.
const char *const typesServis = R"({"page": {"types": [
    {"id": "familial", "libelle": "Famille"}, {"id": "individuel", "libelle": "Individuel"},
    {"id": "associatif", "libelle": "Association"}]}})";

// Each member carries a case that choixMembre_tuiles reads: a role of "parent", a lower-case first
// name whose initial is shown as a capital, a member with no role, and one whose a_un_code is
// false. The first three have no a_un_code key and get no padlock, so a missing key does not count
// as false. Changing an entry means changing the expected table of that test too.
const char *const espaceServi = R"({"espace": {"id": "e1", "libelle": "Famille Martin", "type_compte": "familial"},
  "appareil_memorise": true,
  "membres": [
    {"id": "m1", "prenom": "Claire", "role": "parent", "admin": true},
    {"id": "m2", "prenom": "léo", "role": "enfant"},
    {"id": "m3", "prenom": "Inès"},
    {"id": "m4", "prenom": "Jules", "a_un_code": false}]})";

// Stands in for the window's root: one screen per step, refreshed while the step stays and
// replaced (deleted later) when it changes.
class RacineDeTest : public QWidget
{
public:
    // No screen is built here: m_ecran stays null until the opening first emits change, so ecran()
    // can return null before a test starts the opening. The opening is held by reference and must
    // outlive this widget.
    explicit RacineDeTest(Ouverture &ouverture) : m_ouverture(ouverture)
    {
        auto *disposition = new QVBoxLayout(this);
        disposition->setContentsMargins(0, 0, 0, 0);
        connect(&ouverture, &Ouverture::change, this, &RacineDeTest::suivre);
        resize(1024, 768);
    }

    QWidget *ecran() const { return m_ecran; }
    // Null both when there is no screen yet and when the present screen is of another type. Tests
    // rely on this to wait for a screen to arrive, and codePersonnel_succes to see that one has
    // gone.
    template <typename E> E *ecranDe() const { return qobject_cast<E *>(m_ecran.data()); }
    // Counts every screen built, the first included. Reaching the space code screen gives 2: one
    // for the version check, one for the code.
    int remplacements() const { return m_remplacements; }

    // The screen is tested before the step because m_etape already holds verifierVersion at the
    // start. Without that test the first signal at this step would call an empty m_rafraichir,
    // which throws std::bad_function_call, instead of building a screen. It also sends a screen
    // deleted from outside to remplacer() rather than to a refresh through a dead pointer.
    void suivre()
    {
        if (m_ecran && m_ouverture.etat().etape == m_etape) {
            m_rafraichir();
            return;
        }
        remplacer();
    }

private:
    // E must be constructible from the opening and a parent, and must offer rafraichir(). The
    // concrete type is known only here, since m_ecran is a plain QWidget, so the refresh call is
    // stored as a closure at the same moment.
    template <typename E> void poser()
    {
        auto *ecran = new E(m_ouverture, this);
        m_ecran = ecran;
        // The closure holds a raw pointer, valid while m_ecran is non-null. suivre() checks that
        // first, and remplacer() overwrites the closure whenever it changes the screen, so the two
        // must keep being set together.
        m_rafraichir = [ecran] { ecran->rafraichir(); };
    }

    void remplacer()
    {
        if (m_ecran) {
            // The step often changes from a click handled inside the screen being replaced, so
            // deleting it at once would destroy the button while its own code is still running.
            // Hiding it takes it out of view and out of the layout's reckoning until the event
            // loop deletes it.
            m_ecran->hide();
            m_ecran->deleteLater();
        }
        ++m_remplacements;
        // Recorded before the screen is built, so a later change signal is compared with the step
        // this screen was made for.
        m_etape = m_ouverture.etat().etape;
        switch (m_etape) {
        case EtapeOuverture::codeEspace: poser<EcranCodeEspace>(); break;
        case EtapeOuverture::choixMembre: poser<EcranChoixMembre>(); break;
        case EtapeOuverture::codePersonnel: poser<EcranCodePersonnel>(); break;
        case EtapeOuverture::bloque: poser<EcranMiseAJourImposee>(); break;
        default:
            // Steps without a case above, such as the version check and the opened space, get a
            // blank widget and a refresh that does nothing. suivre() can then treat them like the
            // others, and ecranDe() gives null for each real screen type.
            m_ecran = new QWidget(this);
            m_rafraichir = [] {};
        }
        layout()->addWidget(m_ecran);
        m_ecran->show();
    }

    Ouverture &m_ouverture;
    // A QPointer goes back to null when the screen is destroyed by someone else, as
    // codeEspace_champVideQuandIlDisparait does with a plain delete.
    QPointer<QWidget> m_ecran;
    std::function<void()> m_rafraichir;
    EtapeOuverture m_etape = EtapeOuverture::verifierVersion;
    int m_remplacements = 0;
};

// The site, a client, the opening and the window, brought to a step by the real operations.
struct Banc
{
    // The declaration order is the construction order: the client needs the site's address, the
    // opening needs the client, and the window needs the opening. Destruction runs the other way,
    // so the window and its screens go before the opening they refer to. Moving a member would
    // hand a reference to something not yet built.
    SiteDeTest site;
    ClientDeTest client{site.adresse()};
    Ouverture ouverture{*client};
    RacineDeTest racine{ouverture};

    // These are the answers of an opening that succeeds, with a four-digit personal code and a
    // version equal to the installed one, so no update is forced. A test that wants another answer
    // sets the same route again before the request that should receive it leaves.
    Banc()
    {
        site.route("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8"})"));
        site.route("GET", "/api/acces/types").corps(objetDe(typesServis));
        site.route("POST", "/api/acces/espace").corps(objetDe(espaceServi));
        site.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 4})"));
        site.route("POST", "/api/acces/connexion-membre").corps(objetDe("{}"));
        site.route("POST", "/api/deconnexion").corps(objetDe("{}"));
    }

    // The window has to be active and not just visible: hasFocus() and the keyboard tests depend
    // on it. False means that activation did not come within QTest's default wait.
    bool montrer()
    {
        racine.show();
        racine.activateWindow();
        return QTest::qWaitForWindowActive(&racine);
    }

    // Start, version, types: the space code screen.
    bool versCodeEspace()
    {
        // The operation is a coroutine started without being awaited; the wait on the next line
        // runs the event loop that lets it progress. The two belong together in each of these
        // helpers.
        lancerSansAttendre(ouverture.demarrer());
        return attendreEtape(EtapeOuverture::codeEspace);
    }

    bool versChoixMembre()
    {
        if (!versCodeEspace())
            return false;
        // The opening is called directly, without typing in the screen, so tests of later steps do
        // not depend on how the space code screen behaves. Being remembered is requested here.
        lancerSansAttendre(ouverture.ouvrirAvecCodeEspace(QStringLiteral("48151623"), true, QStringLiteral("familial")));
        return attendreEtape(EtapeOuverture::choixMembre);
    }

    // The member is chosen (Claire by default); her code length may still be on its way.
    bool versCodePersonnel(int membre = 0)
    {
        if (!versChoixMembre())
            return false;
        // The index points into the members the server returned, a list that is filled only once
        // the member step is reached, hence the earlier wait. Index 2, for instance, is the member
        // served without a role.
        lancerSansAttendre(ouverture.choisirMembre(ouverture.etat().membres.at(membre)));
        return attendreEtape(EtapeOuverture::codePersonnel)
            && QTest::qWaitFor([&] { return racine.ecranDe<EcranCodePersonnel>() != nullptr; });
    }

    // The step alone is not enough: a space code being checked leaves the step at codeEspace while
    // chargement is true. Waiting for both means the operation has finished. False is returned
    // when the wait runs out.
    bool attendreEtape(EtapeOuverture etape)
    {
        return QTest::qWaitFor([&] { return ouverture.etat().etape == etape && !ouverture.etat().chargement; });
    }

    // The search goes through the whole subtree of the present screen, but not through a replaced
    // screen still waiting to be deleted. Null covers a missing name, a widget of another type and
    // the absence of a screen; many tests use it to assert that a control is not there.
    template <typename W = QWidget> W *enfant(const QString &nom) const
    {
        return racine.ecran() ? racine.ecran()->findChild<W *>(nom) : nullptr;
    }

    // An empty string stands for no banner, whether the label is missing or hidden. Visibility is
    // asked relative to the screen, so the answer does not depend on the window itself being
    // shown.
    QString texteBandeau() const
    {
        auto *texte = enfant<QLabel>(QStringLiteral("texteBandeau"));
        return texte && texte->isVisibleTo(racine.ecran()) ? texte->accessibleName() : QString();
    }

    // With no request recorded this gives an empty object, so a comparison on one of its values
    // fails with a readable message where last() on an empty list would assert.
    QJsonObject derniereRequete(const QByteArray &chemin) const
    {
        const auto requetes = site.requetes(chemin);
        return requetes.isEmpty() ? QJsonObject() : objetDe(requetes.last().corps);
    }

    void cliquer(const QString &nom) const
    {
        QWidget *cible = enfant(nom);
        // QVERIFY2 returns from this helper alone: the test is marked as failed, but the calling
        // function goes on to its next line. Clicking a disabled control is allowed here and is
        // used to show that it does nothing.
        QVERIFY2(cible, qPrintable(nom));
        QTest::mouseClick(cible, Qt::LeftButton, {}, cible->rect().center());
    }
};

// "(absent)" separates a label that does not exist from one whose text is empty. The data rows of
// miseAJour_contenu use the same word as an expected value, so it cannot be changed here alone.
QString texteDe(QWidget *racine, const QString &nom)
{
    auto *libelle = racine ? racine->findChild<QLabel *>(nom) : nullptr;
    return libelle ? libelle->accessibleName() : QStringLiteral("(absent)");
}

// The object names Tab visits from the given widget on, n stops in all.
QStringList ordreTabulation(QWidget *depart, int n)
{
    QStringList ordre;
    for (QWidget *courant = depart; courant && ordre.size() < n;) {
        ordre << courant->objectName();
        // Steps along Qt's focus chain until a widget that accepts Tab, or until the start comes
        // round again, which keeps the loop from running for ever. The focus policy is the sole
        // criterion: hidden or disabled widgets are listed too. If the screen has fewer than n
        // stops, the starting name appears a second time and the comparison fails.
        do
            courant = courant->nextInFocusChain();
        while (courant && courant != depart && !(courant->focusPolicy() & Qt::TabFocus));
    }
    return ordre;
}

QCheckBox *caseDe(const Banc &banc)
{
    return banc.enfant<QCheckBox>(QStringLiteral("caseSeSouvenir"));
}

// Gives the chips in the order they were added to their zone, which tests compare with the order
// of the server's list. A missing zone gives an empty list, not a crash.
QList<QAbstractButton *> pucesDe(const Banc &banc)
{
    QWidget *zone = banc.enfant(QStringLiteral("pucesTypes"));
    return zone ? zone->findChildren<QAbstractButton *>() : QList<QAbstractButton *>();
}

// A list and not a single name, so that a test can tell exactly one ticked chip from none or from
// several.
QStringList pucesCochees(const Banc &banc)
{
    QStringList cochees;
    for (QAbstractButton *puce : pucesDe(banc))
        if (puce->isChecked())
            cochees << puce->text();
    return cochees;
}

// Wraps the logout in a Task<> that lancerSansAttendre can start. The coroutine keeps a reference
// to the opening across its suspension, so the Banc must live until the logout has ended.
QCoro::Task<> deconnecter(Ouverture &ouverture)
{
    co_await ouverture.seDeconnecter();
}

QRgb pixel(QWidget *widget, QPoint point)
{
    // The whole window is grabbed, not the widget alone, so the colour read is the one on show,
    // with parents behind and overlays in front. The mapped point is used directly as an image
    // pixel, which supposes a device pixel ratio of 1.
    QWidget *fenetre = widget->window();
    return fenetre->grab().toImage().pixel(widget->mapTo(fenetre, point));
}

// Whether the colour is drawn somewhere on the widget (a glyph's solid middle), as the window shows it.
bool aLaCouleur(QWidget *widget, QRgb couleur)
{
    return ecran::compter(ecran::image(widget), couleur, 6) > 0;
}

} // namespace

class TestEcransOuverture : public QObject
{
    Q_OBJECT

private slots:
    // QTest finds these slots by name: initTestCase runs once, init and cleanup surround each data
    // row, and a slot ending in _data fills the rows of the test that bears the rest of its name.
    // Renaming one of a pair separates the test from its rows.
    void initTestCase();
    void init();
    void cleanup();

    // Space code
    void codeEspace_envoi_data();
    void codeEspace_envoi();
    void codeEspace_pendantLeChargement();
    void codeEspace_echecs_data();
    void codeEspace_echecs();
    void codeEspace_typesProposes_data();
    void codeEspace_typesProposes();
    void codeEspace_typesApresDeconnexion();
    void codeEspace_reessayerRedemarre();
    void codeEspace_retourRepartDeZero();
    void touchesDeRetour_data();
    void touchesDeRetour();
    void codeEspace_champVideQuandIlDisparait();
    void codeEspace_clavier();
    void codeEspace_couleursDesPuces();
    void codeEspace_curseurAvantLIndice();
    void codeEspace_caseEtSonAnneau();

    // Member choice
    void choixMembre_tuiles();
    void choixMembre_choisir();
    void choixMembre_pendantLeChargement();
    void choixMembre_unSeulContour();

    // Personal code
    void codePersonnel_longueur_data();
    void codePersonnel_longueur();
    void codePersonnel_longueurApresSaisie_data();
    void codePersonnel_longueurApresSaisie();
    void codePersonnel_okVideLesPoints();
    void codePersonnel_chargementDitSeulementSIlDure_data();
    void codePersonnel_chargementDitSeulementSIlDure();
    void codePersonnel_succes();
    void codePersonnel_auClavier();
    void arriveeSurFenetreBasse_data();
    void arriveeSurFenetreBasse();
    void codePersonnel_bandeauNeDecalePas_data();
    void codePersonnel_bandeauNeDecalePas();
    void codePersonnel_retourEtNouveauCode();

    // Forced update
    void miseAJour_telechargement_data();
    void miseAJour_telechargement();
    void miseAJour_contenu_data();
    void miseAJour_contenu();
    void miseAJour_pressePapiers_data();
    void miseAJour_pressePapiers();

    // Shared
    void cadre_titreSuitLEtat();

private:
    // Messages of the exceptions passed to the handler installed by init(). Emptied before each
    // row and checked after it, so an exception in a coroutine nobody awaits still fails the test
    // it happened in.
    QStringList m_echappees;
};

void TestEcransOuverture::initTestCase()
{
    // Done once for the whole run. The tests below measure text widths, positions and palette
    // colours, and those depend on these fonts and this theme.
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

void TestEcransOuverture::init()
{
    m_echappees.clear();
    // Rethrowing is the way to read what an exception_ptr holds: the text of a std::exception, or
    // "?" for another type. The message is only stored here, because a QVERIFY inside the lambda
    // would return from the lambda and not from the test.
    definirGestionnaireEchappee([this](std::exception_ptr erreur) {
        try {
            std::rethrow_exception(erreur);
        } catch (const std::exception &e) {
            m_echappees << QString::fromUtf8(e.what());
        } catch (...) {
            m_echappees << QStringLiteral("?");
        }
    });
}

void TestEcransOuverture::cleanup()
{
    // The row's screens may still be waiting for deleteLater. Destroying them now keeps them from
    // running into the next row, and lets whatever their end reports be recorded before the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(m_echappees.isEmpty(), qPrintable(m_echappees.join(u'\n')));
}

// ---------------------------------------------------------------------------------------------
// Space code

void TestEcransOuverture::codeEspace_envoi_data()
{
    // The rows cross the ways of submitting with the choices on the screen. An empty codeEnvoye
    // makes the test take its early branch, where typeEnvoye is not read.
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<bool>("parEntree");
    QTest::addColumn<QString>("puce");        // chip tapped before submitting, if any
    QTest::addColumn<bool>("decocher");
    QTest::addColumn<QString>("codeEnvoye");  // empty: nothing may be sent
    QTest::addColumn<QString>("typeEnvoye");

    // The two leading spaces, the no-break space and the last space are trimmed, while the space
    // inside the code stays: "4815 1623" is what must reach the server.
    QTest::newRow("Entrée, code rogné") << "  4815 1623\u00A0 " << true << "" << false << "4815 1623" << "familial";
    QTest::newRow("bouton, autre type, case décochée") << "abc-12" << false << "individuel" << true << "abc-12"
                                                        << "individuel";
    // Tapping the chip that is already chosen must not untick it: the type sent is still
    // "familial".
    QTest::newRow("puce déjà choisie retouchée") << "777" << true << "familial" << false << "777" << "familial";
    QTest::newRow("blanc par Entrée") << "   " << true << "" << false << "" << "";
    QTest::newRow("vide par le bouton") << "" << false << "" << false << "" << "";
}

void TestEcransOuverture::codeEspace_envoi()
{
    QFETCH(QString, saisie);
    QFETCH(bool, parEntree);
    QFETCH(QString, puce);
    QFETCH(bool, decocher);
    QFETCH(QString, codeEnvoye);
    QFETCH(QString, typeEnvoye);

    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    if (!puce.isEmpty())
        banc.cliquer(QStringLiteral("puce_") + puce);
    if (decocher)
        QTest::mouseClick(caseDe(banc), Qt::LeftButton);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, saisie);
    // The field keeps exactly what was typed, blanks included, so trimming belongs to the
    // submission and not to the input.
    QCOMPARE(champ->text(), saisie);

    if (parEntree)
        QTest::keyClick(champ, Qt::Key_Return);
    else
        banc.cliquer(QStringLiteral("boutonContinuer"));

    if (codeEnvoye.isEmpty()) {
        // Nothing sent, nothing said, nothing loading, the blank left as typed.
        QVERIFY(!banc.ouverture.etat().chargement);
        QCOMPARE(banc.texteBandeau(), QString());
        QCOMPARE(champ->text(), saisie);
        // One turn of the event loop, so that work queued by the key or the click has run before
        // the requests are counted.
        QTest::qWait(0);
        QVERIFY(banc.site.requetes("/api/acces/espace").isEmpty());
        return;
    }
    // Emptied as the request leaves, before any answer.
    QCOMPARE(champ->text(), QString());
    // Checked without waiting: the submission sets the state during the key press or click itself.
    // The arrival of the request at the site goes through the event loop, hence the QTRY on the
    // next line.
    QVERIFY(banc.ouverture.etat().chargement);
    QTRY_COMPARE(banc.site.requetes("/api/acces/espace").size(), 1);
    const QJsonObject corps = banc.derniereRequete("/api/acces/espace");
    QCOMPARE(corps.value("code_espace").toString(), codeEnvoye);
    QCOMPARE(corps.value("type_compte").toString(), typeEnvoye);
    QCOMPARE(corps.value("se_souvenir").toBool(), !decocher);
    QVERIFY(banc.attendreEtape(EtapeOuverture::choixMembre));
}

void TestEcransOuverture::codeEspace_pendantLeChargement()
{
    Banc banc;
    // The 400 ms leave the request in flight while the checks below run. The refusal then leaves
    // the opening on the same step, so this one row sees the loading state, the failure and a
    // second attempt on a single screen.
    banc.site.route("POST", "/api/acces/espace").statut(403).delai(400ms)
        .corps(objetDe(R"({"message": "Ce code ne correspond à aucun espace."})"));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    // These pointers are used again after the answer. That holds because the step does not change
    // and the root refreshes the screen without replacing it, which the count of replacements
    // confirms further down.
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    auto *bouton = banc.enfant<QPushButton>(QStringLiteral("boutonContinuer"));
    auto *anneau = banc.enfant(QStringLiteral("anneauContinuer"));
    QVERIFY(!anneau->isVisible());

    QTest::keyClicks(champ, "11112222");
    QTest::keyClick(champ, Qt::Key_Return);
    QVERIFY(banc.ouverture.etat().chargement);
    QVERIFY(!champ->isEnabled());
    QVERIFY(!bouton->isEnabled());
    // The ring takes the place of the words on the button, while the accessible name stays
    // "Continuer", so assistive tools can still name it during the wait.
    QCOMPARE(bouton->text(), QString());
    QVERIFY(anneau->isVisible());
    QCOMPARE(anneau->size(), QSize(22, 22));
    QCOMPARE(bouton->accessibleName(), QStringLiteral("Continuer"));

    // Chips and box still answer; the choice is what the next submission sends.
    banc.cliquer(QStringLiteral("puce_associatif"));
    QCOMPARE(pucesCochees(banc), QStringList{"Association"});
    // The box starts ticked. This click clears it, the click on the second line ticks it and the
    // click on the title clears it again, so the next submission must send se_souvenir as false.
    QTest::mouseClick(caseDe(banc), Qt::LeftButton);
    QVERIFY(!caseDe(banc)->isChecked());
    // The whole row flips the box, its second line included.
    QTest::mouseClick(banc.enfant(QStringLiteral("sousTitreCase")), Qt::LeftButton);
    QVERIFY(caseDe(banc)->isChecked());
    QTest::mouseClick(banc.enfant(QStringLiteral("titreCase")), Qt::LeftButton);
    QVERIFY(!caseDe(banc)->isChecked());
    QCOMPARE(banc.racine.ecranDe<EcranCodeEspace>()->seSouvenir(), false);

    // The failure: the server's words, the field empty and usable again, the choices kept.
    QTRY_COMPARE(banc.texteBandeau(), QStringLiteral("Ce code ne correspond à aucun espace."));
    QVERIFY(!banc.ouverture.etat().chargement);
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::codeEspace);
    QCOMPARE(banc.racine.remplacements(), 1 + 1); // verification, then this very screen
    QVERIFY(champ->isEnabled());
    QCOMPARE(champ->text(), QString());
    // Qt takes the focus from a widget when it is disabled, so the screen has to give it back once
    // the answer is in. Without that the user would have to click before typing again.
    QVERIFY(champ->hasFocus());
    QCOMPARE(bouton->text(), QStringLiteral("Continuer"));
    QVERIFY(bouton->isEnabled());
    QVERIFY(!anneau->isVisible());
    QVERIFY(banc.enfant(QStringLiteral("boutonReessayer")));
    QCOMPARE(pucesCochees(banc), QStringList{"Association"});
    QVERIFY(!caseDe(banc)->isChecked());
    // Undo does not bring the code back.
    QTest::keyClick(champ, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(champ->text(), QString());

    QTest::keyClicks(champ, "48151623");
    QTest::keyClick(champ, Qt::Key_Return);
    QTRY_COMPARE(banc.site.requetes("/api/acces/espace").size(), 2);
    const QJsonObject corps = banc.derniereRequete("/api/acces/espace");
    QCOMPARE(corps.value("type_compte").toString(), QStringLiteral("associatif"));
    QCOMPARE(corps.value("se_souvenir").toBool(), false);
    // While this one loads, the banner offers no retry.
    QVERIFY(!banc.enfant(QStringLiteral("boutonReessayer")));
    // Lets the second request finish while the Banc still exists, so that its answer does not come
    // during the teardown.
    QTRY_VERIFY(!banc.ouverture.etat().chargement);
}

void TestEcransOuverture::codeEspace_echecs_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("refus du serveur") << 401 << R"({"message": "Code d’espace inconnu."})"
                                      << "Code d’espace inconnu.";
    // This row and the two after it are answered with status 200 and a body without a message, so
    // the words expected come from the application. They cover a space of the school type, one
    // with no members and a reply with no space at all.
    QTest::newRow("espace scolaire")
        << 200 << R"({"espace": {"id": "s", "libelle": "CM2", "type_compte": "scolaire"}, "membres": [{"id": "a"}]})"
        << "Cet espace est un espace scolaire : il n’ouvre pas l’espace familial.";
    QTest::newRow("sans membre") << 200 << R"({"espace": {"id": "e", "libelle": "Vide"}, "membres": []})"
                                 << "Cet espace n’a encore aucun membre rattaché. Ouvrez la page d’accès du site "
                                    "pour en créer un.";
    QTest::newRow("sans espace") << 200 << R"({"membres": [{"id": "a"}]})"
                                 << "Le serveur a répondu sans espace : ouverture impossible.";
}

void TestEcransOuverture::codeEspace_echecs()
{
    QFETCH(int, statut);
    QFETCH(QString, reponse);
    QFETCH(QString, attendu);

    Banc banc;
    banc.site.route("POST", "/api/acces/espace").statut(statut).corps(objetDe(reponse.toUtf8()));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    // Kept to show that a failure refreshes the same screen: a replaced one would have a different
    // address and would have lost the choices made on it.
    QWidget *ecran = banc.racine.ecran();
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, "20242025");
    banc.cliquer(QStringLiteral("boutonContinuer"));
    QTRY_COMPARE(banc.texteBandeau(), attendu);
    QCOMPARE(banc.racine.ecran(), ecran);
    QCOMPARE(champ->text(), QString());
    QVERIFY(champ->isEnabled());
    QVERIFY(banc.enfant(QStringLiteral("boutonReessayer")));
}

void TestEcransOuverture::codeEspace_typesProposes_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QStringList>("puces");
    QTest::addColumn<QStringList>("cochees");
    QTest::addColumn<bool>("erreur");

    QTest::newRow("liste du serveur") << 200 << typesServis << QStringList{"Famille", "Individuel", "Association"}
                                      << QStringList{"Famille"} << false;
    // Here "page" is the list itself. With no "familial" entry no chip is ticked, yet the
    // submission at the end of the test still sends "familial".
    QTest::newRow("sans familial: aucune cochée")
        << 200 << R"({"page": [{"id": "individuel", "libelle": "Solo"}, {"id": "associatif", "libelle": "Club"}]})"
        << QStringList{"Solo", "Club"} << QStringList{} << false;
    // A failed request brings the banner and the built-in list, whose five chips include two that
    // typesServis lacks.
    QTest::newRow("échec: liste intégrée")
        << 500 << R"({"message": "Service indisponible."})"
        << QStringList{"Famille", "Individuel", "Université", "Association", "École"} << QStringList{"Famille"}
        << true;
}

void TestEcransOuverture::codeEspace_typesProposes()
{
    QFETCH(int, statut);
    QFETCH(QString, reponse);
    QFETCH(QStringList, puces);
    QFETCH(QStringList, cochees);
    QFETCH(bool, erreur);

    Banc banc;
    banc.site.route("GET", "/api/acces/types").statut(statut).corps(objetDe(reponse.toUtf8()));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    QStringList libelles;
    for (QAbstractButton *puce : pucesDe(banc)) {
        QVERIFY(puce->isVisible());
        libelles << puce->text();
    }
    QCOMPARE(libelles, puces);
    QCOMPARE(pucesCochees(banc), cochees);
    QCOMPARE(banc.texteBandeau().isEmpty(), !erreur);

    // Whatever is ticked, "familial" leaves until another chip is tapped.
    QTest::keyClicks(banc.enfant(QStringLiteral("champCodeEspace")), "1");
    banc.cliquer(QStringLiteral("boutonContinuer"));
    QTRY_COMPARE(banc.site.requetes("/api/acces/espace").size(), 1);
    QCOMPARE(banc.derniereRequete("/api/acces/espace").value("type_compte").toString(), QStringLiteral("familial"));
    QVERIFY(banc.attendreEtape(EtapeOuverture::choixMembre));
}

void TestEcransOuverture::codeEspace_typesApresDeconnexion()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    QStringList avant;
    for (QAbstractButton *puce : pucesDe(banc))
        avant << puce->text();
    // The first opening uses "familial". The second one, after the logout, taps another chip, so
    // the type received at the end cannot be left over from this call.
    lancerSansAttendre(banc.ouverture.ouvrirAvecCodeEspace(QStringLiteral("48151623"), true, QStringLiteral("familial")));
    QVERIFY(banc.attendreEtape(EtapeOuverture::choixMembre));
    // The types belong to the site, not to the space: a logout keeps them, and they are not
    // asked for again.
    lancerSansAttendre(deconnecter(banc.ouverture));
    QVERIFY(banc.attendreEtape(EtapeOuverture::codeEspace));
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodeEspace>());
    QStringList apres;
    for (QAbstractButton *puce : pucesDe(banc)) {
        QVERIFY(puce->isVisible());
        apres << puce->text();
    }
    QCOMPARE(apres, QStringList({"Famille", "Individuel", "Association"}));
    QCOMPARE(apres, avant);
    QCOMPARE(banc.site.requetes("/api/acces/types").size(), 1);

    banc.cliquer(QStringLiteral("puce_associatif"));
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, "48151623");
    QTest::keyClick(champ, Qt::Key_Return);
    QTRY_COMPARE(banc.site.requetes("/api/acces/espace").size(), 2);
    QCOMPARE(banc.derniereRequete("/api/acces/espace").value("type_compte").toString(), QStringLiteral("associatif"));
    QVERIFY(banc.attendreEtape(EtapeOuverture::choixMembre));
}

void TestEcransOuverture::codeEspace_reessayerRedemarre()
{
    Banc banc;
    // The first request for the types gets the 503 and the following one gets the list. The start
    // therefore shows the built-in chips and the error, and the retry shows the served ones.
    banc.site.route("GET", "/api/acces/types").statut(503).corps(objetDe(R"({"message": "Maintenance."})"))
        .ensuite().corps(objetDe(typesServis));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    QCOMPARE(banc.texteBandeau(), QStringLiteral("Maintenance."));
    QCOMPARE(banc.site.requetes("/api/version").size(), 1);

    banc.cliquer(QStringLiteral("boutonReessayer"));
    // The whole opening again: the version first, then the types.
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::verifierVersion);
    QVERIFY(banc.attendreEtape(EtapeOuverture::codeEspace));
    QCOMPARE(banc.site.requetes("/api/version").size(), 2);
    QCOMPARE(banc.texteBandeau(), QString());
    // Three chips mean that the served list has replaced the built-in one, which has five.
    QCOMPARE(pucesDe(banc).size(), 3);
}

void TestEcransOuverture::codeEspace_retourRepartDeZero()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    banc.cliquer(QStringLiteral("puce_individuel"));
    QTest::mouseClick(caseDe(banc), Qt::LeftButton);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, "48151623");
    // Key_Enter is the key of the numeric pad. Other tests press Key_Return, so both are covered.
    QTest::keyClick(champ, Qt::Key_Enter);
    QVERIFY(banc.attendreEtape(EtapeOuverture::choixMembre));
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());

    banc.cliquer(QStringLiteral("boutonRetour"));
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::codeEspace);
    // No wait is needed: going back changes the step at once and the root builds a new screen in
    // answer to the signal. Being new, that screen starts with the default type, the box ticked
    // and an empty field, whatever was chosen before.
    auto *ecran = banc.racine.ecranDe<EcranCodeEspace>();
    QVERIFY(ecran);
    QCOMPARE(ecran->typeChoisi(), QStringLiteral("familial"));
    QCOMPARE(pucesCochees(banc), QStringList{"Famille"});
    QVERIFY(caseDe(banc)->isChecked());
    QCOMPARE(banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"))->text(), QString());
}

void TestEcransOuverture::touchesDeRetour_data()
{
    // Steps, keys and modifiers travel as int, a type QTest handles without a declaration. The
    // test casts them back to their enumerations.
    QTest::addColumn<int>("depuis");
    QTest::addColumn<int>("touche");
    QTest::addColumn<int>("modificateurs");
    QTest::addColumn<int>("vers");

    const int echap = Qt::Key_Escape, gauche = Qt::Key_Left, aucun = Qt::NoModifier, alt = Qt::AltModifier;
    const int code = int(EtapeOuverture::codeEspace), choix = int(EtapeOuverture::choixMembre),
              personnel = int(EtapeOuverture::codePersonnel);
    QTest::newRow("choix du membre, Échap") << choix << echap << aucun << code;
    QTest::newRow("choix du membre, Alt+Gauche") << choix << gauche << alt << code;
    QTest::newRow("code personnel, Échap") << personnel << echap << aucun << choix;
    QTest::newRow("code personnel, Alt+Gauche") << personnel << gauche << alt << choix;
    // No « Retour » there: the keys do nothing.
    QTest::newRow("code de l’espace, Échap") << code << echap << aucun << code;
    QTest::newRow("code de l’espace, Alt+Gauche") << code << gauche << alt << code;
    // Left alone moves inside the keypad; only Alt+Left goes back.
    QTest::newRow("code personnel, Gauche seule") << personnel << gauche << aucun << personnel;
}

// Wherever « Retour » is shown, Escape and Alt+Left do what it does, whatever has the focus.
void TestEcransOuverture::touchesDeRetour()
{
    QFETCH(int, depuis);
    QFETCH(int, touche);
    QFETCH(int, modificateurs);
    QFETCH(int, vers);

    Banc banc;
    QVERIFY(banc.montrer());
    const auto etape = EtapeOuverture(depuis);
    if (etape == EtapeOuverture::codeEspace)
        QVERIFY(banc.versCodeEspace());
    else if (etape == EtapeOuverture::choixMembre)
        QVERIFY(banc.versChoixMembre());
    else
        QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecran() && banc.racine.ecran()->isVisible());
    // The focus on one of the screen's own controls, not on « Retour ».
    const QString focus = etape == EtapeOuverture::codeEspace    ? QStringLiteral("champCodeEspace")
                          : etape == EtapeOuverture::choixMembre ? QStringLiteral("tuileMembre0")
                                                                 : QStringLiteral("touche5");
    QWidget *controle = nullptr;
    // The lookup is part of the condition and is repeated at each try, so a control created a
    // little later is still found. On success controle points to it.
    QTRY_VERIFY((controle = banc.enfant(focus)) && controle->isVisible());
    controle->setFocus(Qt::TabFocusReason);
    QVERIFY(controle->hasFocus());
    QCOMPARE(bool(banc.enfant(QStringLiteral("boutonRetour"))), etape != EtapeOuverture::codeEspace);

    // The key goes to whichever widget has the focus, as a real one would, so the screen has to
    // react from any of its controls. The step is then read without waiting.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(touche), Qt::KeyboardModifiers(modificateurs));
    QCOMPARE(int(banc.ouverture.etat().etape), vers);
}

void TestEcransOuverture::codeEspace_champVideQuandIlDisparait()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, "4815");
    QSignalSpy textes(champ, &QLineEdit::textChanged);
    // Destroys the screen directly, without the root's replacement. The field must be emptied as
    // it goes, so the last textChanged recorded carries an empty string; the spy keeps its records
    // after the field is gone.
    delete banc.racine.ecran();
    QVERIFY(!textes.isEmpty());
    QCOMPARE(textes.last().at(0).toString(), QString());
}

namespace {

// The first and last columns of the image that hold the colour.
std::pair<int, int> colonnesDe(const QImage &image, QRgb couleur, int tolerance)
{
    // The scan leaves a column at its first matching pixel, so each column counts once. {-1, -1}
    // means the colour was not found, which is why callers check that the first value is positive.
    int premiere = -1, derniere = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (ecran::proche(image.pixel(x, y), couleur, tolerance)) {
                premiere = premiere < 0 ? x : premiere;
                derniere = x;
                break;
            }
    return {premiere, derniere};
}

} // namespace

// The focused, empty field shows its hint centred with the caret just before it, not in its
// middle; what is typed is centred.
void TestEcransOuverture::codeEspace_curseurAvantLIndice()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTRY_VERIFY(champ->hasFocus());
    const auto [debut, fin] = colonnesDe(ecran::image(champ), Palette::grisBleuAttenue, 12);
    QVERIFY(debut > 0);
    // The blank space to the right of the hint. In a field 400 wide with the hint from column 120
    // to 278, this is 400 - 1 - 278 = 121, and the difference of 1 from the left side is within
    // the 4 allowed.
    const int droite = champ->width() - 1 - fin;
    QVERIFY2(qAbs(debut - droite) <= 4, qPrintable(QStringLiteral("hint from %1, %2 from the right").arg(debut).arg(droite)));
    // The caret's place is asked from the field, since a blinking caret may be missing from a
    // grabbed image. With a hint starting at 120, its centre has to lie from 115 to 120.
    const QRect curseur = champ->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(curseur.center().x() <= debut && curseur.center().x() >= debut - 5,
             qPrintable(QStringLiteral("caret at %1, hint from %2").arg(curseur.center().x()).arg(debut)));

    QTest::keyClicks(champ, QStringLiteral("48"));
    const auto [debutTexte, finTexte] = colonnesDe(ecran::image(champ), Palette::blancCasse, 40);
    QVERIFY(debutTexte > 0);
    // Letter spacing follows the last letter too: the pair is centred within that much.
    QVERIFY2(qAbs(debutTexte - (champ->width() - 1 - finTexte)) <= 8,
             qPrintable(QStringLiteral("text from %1 to %2 in %3").arg(debutTexte).arg(finTexte).arg(champ->width())));
    // Emptied, the hint and the caret come back as before.
    champ->clear();
    // The same first column as at the start, to the pixel: the layout used for typed text must
    // leave nothing behind once the field is empty.
    QCOMPARE(colonnesDe(ecran::image(champ), Palette::grisBleuAttenue, 12).first, debut);
}

// The check box is its box: its title 12 pixels from it, and the focus ring a square round the
// box alone (not a wide oval with the box at one end).
void TestEcransOuverture::codeEspace_caseEtSonAnneau()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    QCheckBox *boite = caseDe(banc);
    QCOMPARE(boite->size(), QSize(18, 18));
    auto *titre = banc.enfant(QStringLiteral("titreCase"));
    // The point (18, 0) is the right edge of the box. With the box at x = 100 and its title at
    // 130, the gap is 130 - 118 = 12.
    const int ecart = titre->mapTo(&banc.racine, QPoint(0, 0)).x() - boite->mapTo(&banc.racine, QPoint(18, 0)).x();
    QCOMPARE(ecart, 12);
    // The box is reached with Tab and not by setFocus(), as a keyboard user would reach it, before
    // its ring is looked for.
    QVERIFY(ecran::tabulerJusqua(boite));
    QTRY_VERIFY(ecran::anneauAutour(boite));

    // Two pictures of the window that should differ only by the focus. The changed pixels are
    // gathered into one rectangle, taken as the extent of the ring.
    const QImage avec = banc.racine.grab().toImage();
    boite->clearFocus();
    const QImage sans = banc.racine.grab().toImage();
    QRect change;
    for (int y = 0; y < avec.height(); ++y)
        for (int x = 0; x < avec.width(); ++x)
            if (!ecran::proche(avec.pixel(x, y), sans.pixel(x, y), 8))
                change |= QRect(x, y, 1, 1);
    const QRect place(boite->mapTo(&banc.racine, QPoint(0, 0)), boite->size());
    QVERIFY2(qAbs(change.width() - change.height()) <= 2,
             qPrintable(QStringLiteral("ring %1×%2").arg(change.width()).arg(change.height())));
    QVERIFY(change.contains(place));
    // At most 6 pixels beyond the box on each side: for a box of 18, a ring no wider than 30.
    QVERIFY(change.width() <= place.width() + 2 * 6);
    QVERIFY(qAbs(change.center().x() - place.center().x()) <= 1);
    // The ring goes round the box without crossing it, corners included.
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            QVERIFY2(ecran::proche(avec.pixel(x, y), sans.pixel(x, y), 8), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestEcransOuverture::codeEspace_clavier()
{
    Banc banc;
    // A failing request is needed here: it gives the retry button and the five built-in chips, and
    // so the longest Tab order of this screen.
    banc.site.route("GET", "/api/acces/types").statut(500).corps(objetDe(R"({"message": "Panne."})"));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ->hasFocus());
    QCOMPARE(champ->accessibleName(), QStringLiteral("Code de l’espace"));
    QCOMPARE(champ->placeholderText(), QStringLiteral("code de l’espace"));
    // The hint shows in the focused, empty field.
    QVERIFY(aLaCouleur(champ, Palette::grisBleuAttenue));
    QCOMPARE(champ->echoMode(), QLineEdit::Normal);
    QCOMPARE(caseDe(banc)->accessibleName(), QStringLiteral("Me reconnaître sur cet appareil pendant 30 jours"));

    // Tab goes down the screen: retry, the five chips, the field, the box, the button.
    QCOMPARE(ordreTabulation(banc.enfant(QStringLiteral("boutonReessayer")), 9), (QStringList{"boutonReessayer", "puce_familial", "puce_individuel", "puce_universitaire",
                                 "puce_associatif", "puce_scolaire", "champCodeEspace", "caseSeSouvenir",
                                 "boutonContinuer"}));

    // Chips behave as one group of radio buttons: arrows move the choice.
    auto *famille = banc.enfant<QAbstractButton>(QStringLiteral("puce_familial"));
    famille->setFocus();
    QTest::keyClick(famille, Qt::Key_Right);
    QCOMPARE(banc.racine.ecranDe<EcranCodeEspace>()->typeChoisi(), QStringLiteral("individuel"));
    QCOMPARE(pucesCochees(banc), QStringList{"Individuel"});
    // Enter presses the focused chip; a held key does not press it again and again.
    auto *scolaire = banc.enfant<QAbstractButton>(QStringLiteral("puce_scolaire"));
    QSignalSpy pressions(scolaire, &QAbstractButton::clicked);
    scolaire->setFocus();
    QTest::keyClick(scolaire, Qt::Key_Enter);
    QCOMPARE(banc.racine.ecranDe<EcranCodeEspace>()->typeChoisi(), QStringLiteral("scolaire"));
    // A press with no release, followed by an event marked as auto-repeat. The count must be 2,
    // one for the Enter above and one for this press: the chip answers on the press itself and
    // ignores the repeats of a held key.
    QTest::keyEvent(QTest::KeyAction::Press, scolaire, Qt::Key_Return, Qt::NoModifier, -1);
    QKeyEvent repetee(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(scolaire, &repetee);
    QCOMPARE(pressions.size(), 2);
    // Space on the box flips it.
    caseDe(banc)->setFocus();
    QTest::keyClick(caseDe(banc), Qt::Key_Space);
    QVERIFY(!caseDe(banc)->isChecked());
}

void TestEcransOuverture::codeEspace_couleursDesPuces()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodeEspace());
    banc.enfant(QStringLiteral("boutonContinuer"))->setFocus(); // no chip drawn with its focus ring
    QWidget *choisie = banc.enfant(QStringLiteral("puce_familial"));
    QWidget *autre = banc.enfant(QStringLiteral("puce_individuel"));
    QCOMPARE(choisie->height(), 36);
    // Fill colours at the left end of each chip, clear of its text and border.
    const QPoint fond(5, choisie->height() / 2);
    QVERIFY(proche(pixel(choisie, fond), Palette::or_, 3));
    QVERIFY(proche(pixel(autre, fond), Palette::marineClair, 3));
    // Chips are centred in their lines, 8 pixels apart.
    QCOMPARE(autre->x() - (choisie->x() + choisie->width()), 8);
    QWidget *zone = banc.enfant(QStringLiteral("pucesTypes"));
    const int gauche = choisie->x();
    // QRect::right() is the last column inside the rectangle, hence the + 1. A chip from 300 to
    // 359 in a zone 400 wide leaves 400 - 360 = 40 on the right, to be compared with the x of the
    // first chip.
    const int droite = zone->width() - (banc.enfant(QStringLiteral("puce_associatif"))->geometry().right() + 1);
    QVERIFY2(qAbs(gauche - droite) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(gauche).arg(droite)));
}

// ---------------------------------------------------------------------------------------------
// Member choice

void TestEcransOuverture::choixMembre_tuiles()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versChoixMembre());
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    QWidget *ecran = banc.racine.ecran();
    QCOMPARE(texteDe(ecran, "titreCoquille"), QStringLiteral("Qui se connecte ?"));
    QCOMPARE(texteDe(ecran, "sousTitreCoquille"), QStringLiteral("Espace « Famille Martin »"));
    QCOMPARE(banc.texteBandeau(),
             QStringLiteral("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours."));
    QVERIFY(!banc.enfant(QStringLiteral("boutonReessayer")));
    QVERIFY(banc.enfant(QStringLiteral("boutonRetour"))->isEnabled());

    // In the order of the served members. A role of "parent" reads "Autorité parentale", "enfant"
    // reads as served and a missing role reads "Membre". Initials are capitals even when the first
    // name is not.
    const struct { const char *initiale, *prenom, *qualite; bool cadenas; } attendus[] = {
        {"C", "Claire", "Autorité parentale", false}, {"L", "léo", "enfant", false},
        {"I", "Inès", "Membre", false}, {"J", "Jules", "Membre", true}};
    // -1 marks that there is no earlier tile, so the gap is measured from the second one on. A
    // tile at y = 200 that is 64 tall ends at 264, and the next must start at 274.
    int basPrecedent = -1;
    for (int i = 0; i < 4; ++i) {
        QWidget *tuile = banc.enfant(QStringLiteral("tuileMembre%1").arg(i));
        QVERIFY(tuile);
        QVERIFY(tuile->isVisible());
        QCOMPARE(tuile->findChild<QWidget *>("initialeMembre")->accessibleName(), QString(attendus[i].initiale));
        QCOMPARE(texteDe(tuile, "prenomMembre"), QString(attendus[i].prenom));
        QCOMPARE(texteDe(tuile, "qualiteMembre"), QString(attendus[i].qualite));
        QVERIFY(tuile->findChild<QWidget *>("chevronMembre"));
        auto *cadenas = tuile->findChild<QWidget *>("cadenasMembre");
        QCOMPARE(bool(cadenas), attendus[i].cadenas);
        if (cadenas) {
            QCOMPARE(cadenas->toolTip(), QStringLiteral("Ce membre n’a pas encore de code"));
            // Amber, and before the chevron.
            QVERIFY(cadenas->x() < tuile->findChild<QWidget *>("chevronMembre")->x());
            QVERIFY(aLaCouleur(cadenas, Palette::ambre));
        }
        QVERIFY(aLaCouleur(tuile->findChild<QWidget *>("chevronMembre"), Palette::or_));
        QVERIFY(aLaCouleur(tuile->findChild<QWidget *>("qualiteMembre"), Palette::grisBleu));
        QVERIFY(tuile->accessibleName().startsWith(QString(attendus[i].prenom) + ", " + attendus[i].qualite));
        // The tile's own navy, and 10 pixels between tiles.
        QVERIFY(proche(pixel(tuile, QPoint(8, tuile->height() / 2)), Palette::marine, 3));
        const int haut = tuile->mapTo(ecran, QPoint(0, 0)).y();
        if (basPrecedent >= 0)
            QCOMPARE(haut - basPrecedent, 10);
        basPrecedent = haut + tuile->height();
    }
}

void TestEcransOuverture::choixMembre_choisir()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versChoixMembre());
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    QCOMPARE(ordreTabulation(banc.enfant(QStringLiteral("boutonRetour")), 5),
             (QStringList{"boutonRetour", "tuileMembre0", "tuileMembre1", "tuileMembre2", "tuileMembre3"}));
    // A member without a code can still be chosen, here from the keyboard.
    QWidget *tuile = banc.enfant(QStringLiteral("tuileMembre3"));
    tuile->setFocus();
    QTest::keyClick(tuile, Qt::Key_Return);
    // The step moves on during the key press, before the server has given the code's length. The
    // request is therefore waited for on the lines below.
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::codePersonnel);
    QCOMPARE(banc.ouverture.etat().membreChoisi->prenom, QStringLiteral("Jules"));
    QTRY_COMPARE(banc.site.requetes("/api/acces/type-code-membre").size(), 1);
    QCOMPARE(banc.derniereRequete("/api/acces/type-code-membre").value("membre_id").toString(), QStringLiteral("m4"));
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
}

void TestEcransOuverture::choixMembre_pendantLeChargement()
{
    Banc banc;
    // Slow enough for the tile and the back button to be tried while the logout is still running.
    banc.site.route("POST", "/api/deconnexion").delai(400ms).corps(objetDe("{}"));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versChoixMembre());
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    // A logout in progress is the one way the state loads on this step.
    lancerSansAttendre(deconnecter(banc.ouverture));
    QVERIFY(banc.ouverture.etat().chargement);
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::choixMembre);

    banc.cliquer(QStringLiteral("tuileMembre0"));
    // The tile ignores the click during the loading: the step stays and no code length is asked
    // for. The back button must still work, so the user is not held until the server answers.
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::choixMembre);
    QVERIFY(banc.site.requetes("/api/acces/type-code-membre").isEmpty());
    auto *retour = banc.enfant<QPushButton>(QStringLiteral("boutonRetour"));
    QVERIFY(retour->isEnabled());
    QTest::mouseClick(retour, Qt::LeftButton);
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::codeEspace);
    // Waits for the logout coroutine to end before the Banc it refers to is destroyed.
    QTRY_VERIFY(!banc.ouverture.etat().chargement);
}

// A tile reached with the keyboard wears one outline, the window's ring outside its edge: on each
// side, one run of pixels changes with the focus, and it is the ring's gold.
void TestEcransOuverture::choixMembre_unSeulContour()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versChoixMembre());
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    QWidget *tuile = banc.enfant(QStringLiteral("tuileMembre1"));
    // Puts the focus elsewhere first, so that the reference picture shows the tile without its
    // outline.
    banc.enfant(QStringLiteral("boutonRetour"))->setFocus();
    QTRY_VERIFY(!tuile->hasFocus());
    const QImage avant = ecran::autourDe(tuile);
    QVERIFY(ecran::tabulerJusqua(tuile));
    QImage apres;
    QTRY_VERIFY((apres = ecran::autourDe(tuile)) != avant);
    // One changed run of pixels on each of the four sides. A tile that drew an outline of its own
    // besides the window's ring would give 2.
    QCOMPARE(ecran::traitsSurLesCotes(avant, apres), (QList<int>{1, 1, 1, 1}));
    QVERIFY(ecran::anneauAutour(tuile));
}

// ---------------------------------------------------------------------------------------------
// Personal code

namespace {

void taper(const Banc &banc, const QString &chiffres)
{
    // Each character names a key by its object name: "259" clicks touche2, touche5 and touche9. A
    // character other than a digit would find no key and fail the check in cliquer().
    for (QChar c : chiffres)
        banc.cliquer(QStringLiteral("touche") + c);
}

PointsDuCode *pointsDe(const Banc &banc)
{
    return banc.enfant<PointsDuCode>(QStringLiteral("pointsDuCode"));
}

} // namespace

void TestEcransOuverture::codePersonnel_longueur_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<int>("points");

    QTest::newRow("6") << 200 << R"({"longueur": 6})" << 6;
    QTest::newRow("10") << 200 << R"({"longueur": 10})" << 10;
    // The length is accepted as a string too. With the row of 10 it marks the two ends of the
    // accepted range, 1 to 10.
    QTest::newRow("1") << 200 << R"({"longueur": "1"})" << 1;
    // From here on the length is unusable: out of range, missing or not received. The screen falls
    // back to four dots, and the test expects no banner for the failed request either.
    QTest::newRow("0") << 200 << R"({"longueur": 0})" << 4;
    QTest::newRow("11") << 200 << R"({"longueur": 11})" << 4;
    QTest::newRow("négative") << 200 << R"({"longueur": -3})" << 4;
    QTest::newRow("absente") << 200 << R"({"code_type": "chiffres"})" << 4;
    QTest::newRow("échec silencieux") << 500 << R"({"message": "Panne."})" << 4;
}

void TestEcransOuverture::codePersonnel_longueur()
{
    QFETCH(int, statut);
    QFETCH(QString, reponse);
    QFETCH(int, points);

    Banc banc;
    banc.site.route("POST", "/api/acces/type-code-membre").statut(statut).corps(objetDe(reponse.toUtf8()));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    // Once the answer is in: a success records the code's kind, a failure changes nothing.
    if (statut == 200)
        QTRY_VERIFY(banc.ouverture.etat().codeTypeMembre.has_value());
    // Four is also the number of dots shown before the answer, so the rows expecting 4 would pass
    // too early without the wait above.
    QCOMPARE(banc.racine.ecranDe<EcranCodePersonnel>()->longueur(), points);
    QCOMPARE(pointsDe(banc)->total(), points);
    QCOMPARE(banc.texteBandeau(), QString());
    QCOMPARE(texteDe(banc.racine.ecran(), "titreCoquille"), QStringLiteral("Claire"));

    // "OK" waits for the last digit.
    taper(banc, QString(points - 1, u'7'));
    // With a length of 1 the text typed just before is empty, so this also checks that OK is
    // disabled when nothing has been entered.
    QVERIFY(!banc.enfant(QStringLiteral("toucheValider"))->isEnabled());
    taper(banc, QStringLiteral("7"));
    QVERIFY(banc.enfant(QStringLiteral("toucheValider"))->isEnabled());
    QCOMPARE(pointsDe(banc)->saisis(), points);
    QVERIFY(banc.site.requetes("/api/acces/connexion-membre").isEmpty()); // never by itself
}

void TestEcransOuverture::codePersonnel_longueurApresSaisie_data()
{
    QTest::addColumn<int>("longueur");
    QTest::addColumn<bool>("okApresArrivee");

    // Four digits are typed before the length arrives. If it turns out to be 3, OK stays enabled
    // and all four are sent; if it is 6, OK is disabled until two more digits make "258099".
    QTest::newRow("plus courte: OK envoie les quatre") << 3 << true;
    QTest::newRow("plus longue: OK attend") << 6 << false;
}

void TestEcransOuverture::codePersonnel_longueurApresSaisie()
{
    QFETCH(int, longueur);
    QFETCH(bool, okApresArrivee);

    Banc banc;
    // The delay leaves time to open the keypad and type four digits before the length is known.
    banc.site.route("POST", "/api/acces/type-code-membre").delai(500ms)
        .corps(QJsonObject{{"longueur", longueur}});
    QVERIFY(banc.montrer());
    QVERIFY(banc.versChoixMembre());
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    banc.cliquer(QStringLiteral("tuileMembre0"));
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    // Typed before the length is known: four dots meanwhile.
    QCOMPARE(pointsDe(banc)->total(), 4);
    taper(banc, QStringLiteral("2580"));
    QVERIFY(banc.enfant(QStringLiteral("toucheValider"))->isEnabled());

    QTRY_COMPARE(banc.ouverture.etat().longueurCodePersonnel, std::optional<std::int64_t>(longueur));
    QCOMPARE(pointsDe(banc)->total(), longueur);
    // The number entered may exceed the number of dots, 4 against 3 in the first row: the arrival
    // of the length corrects the display and does not cut the input.
    QCOMPARE(pointsDe(banc)->saisis(), 4); // the digits stay
    QCOMPARE(banc.enfant(QStringLiteral("toucheValider"))->isEnabled(), okApresArrivee);
    if (!okApresArrivee)
        taper(banc, QStringLiteral("99"));
    banc.cliquer(QStringLiteral("toucheValider"));
    QTRY_COMPARE(banc.site.requetes("/api/acces/connexion-membre").size(), 1);
    QCOMPARE(banc.derniereRequete("/api/acces/connexion-membre").value("code_personnel").toString(),
             okApresArrivee ? QStringLiteral("2580") : QStringLiteral("258099"));
    QVERIFY(banc.attendreEtape(EtapeOuverture::ouvert));
}

void TestEcransOuverture::codePersonnel_okVideLesPoints()
{
    Banc banc;
    banc.site.route("POST", "/api/acces/connexion-membre").statut(401).delai(400ms)
        .corps(objetDe(R"({"message": "Code personnel incorrect."})"));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    QWidget *ecran = banc.racine.ecran();
    auto *anneau = banc.enfant(QStringLiteral("anneauCodePersonnel"));
    QVERIFY(!anneau->isVisible());

    taper(banc, QStringLiteral("1234"));
    banc.cliquer(QStringLiteral("toucheValider"));
    // Before any answer: dots empty, keys asleep, the ring turning, the way back open.
    QCOMPARE(pointsDe(banc)->saisis(), 0);
    QVERIFY(banc.ouverture.etat().chargement);
    QVERIFY(anneau->isVisible());
    for (const char *nom : {"touche1", "touche0", "toucheEffacer", "toucheValider"})
        QVERIFY2(!banc.enfant(nom)->isEnabled(), nom);
    QVERIFY(banc.enfant(QStringLiteral("boutonRetour"))->isEnabled());
    // A click on a key that is asleep must not add a digit to the dots just emptied.
    taper(banc, QStringLiteral("5"));
    QCOMPARE(pointsDe(banc)->saisis(), 0);

    QTRY_COMPARE(banc.texteBandeau(), QStringLiteral("Code personnel incorrect."));
    QCOMPARE(banc.racine.ecran(), ecran);
    QVERIFY(!anneau->isVisible());
    QCOMPARE(pointsDe(banc)->saisis(), 0);
    QVERIFY(banc.enfant(QStringLiteral("touche1"))->isEnabled());
    // The dots were cleared as the request left, and yet the full code reached the server: it has
    // to be read before the input is emptied.
    QCOMPARE(banc.derniereRequete("/api/acces/connexion-membre").value("code_personnel").toString(),
             QStringLiteral("1234"));
    QCOMPARE(banc.derniereRequete("/api/acces/connexion-membre").value("membre_id").toString(), QStringLiteral("m1"));
}

void TestEcransOuverture::codePersonnel_chargementDitSeulementSIlDure_data()
{
    lignesDesDelaisDAnnonce();
}

// The ring that holds the focus while the personal code is checked says nothing as it takes it:
// "Chargement en cours" comes only once the wait has lasted, as for every other wait, and once
// (its new name, not a notification as well).
void TestEcransOuverture::codePersonnel_chargementDitSeulementSIlDure()
{
    QFETCH(int, delaiDuSite);
    QFETCH(int, seuil);
    QFETCH(bool, dit);
    // Declared before the Banc, so the threshold is in place before a screen or a ring exists.
    const SeuilDAnnonce seuilDuTest(seuil);
    Banc banc;
    banc.site.route("POST", "/api/acces/connexion-membre").statut(401).delai(std::chrono::milliseconds(delaiDuSite))
        .corps(objetDe(R"({"message": "Code personnel incorrect."})"));
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    auto *anneau = banc.enfant<AnneauDeProgression>(QStringLiteral("anneauCodePersonnel"));
    QVERIFY(anneau);
    // Attached before the code is typed, so that it sees the ring receive the focus. Created
    // later, it could miss the name the ring had at that moment.
    EcouteAnneau ecoute(anneau);
    taper(banc, QStringLiteral("1234"));
    banc.cliquer(QStringLiteral("toucheValider"));

    QTRY_VERIFY(ecoute.focalise);
    // A single entry, and an empty one: the ring took the focus once and had no name then, so a
    // screen reader had nothing to read out.
    QCOMPARE(ecoute.nomsAuFocus, QStringList{QString()});
    if (dit) {
        QTRY_COMPARE(ecoute.nom(), QStringLiteral("Chargement en cours"));
        QVERIFY(banc.ouverture.etat().chargement);
    }
    QTRY_COMPARE(banc.texteBandeau(), QStringLiteral("Code personnel incorrect."));
    QTRY_VERIFY(!anneau->isVisible());
    // The name the ring had as it left: the loading text if the wait passed the threshold, nothing
    // if the answer came first.
    QCOMPARE(ecoute.nomsEnPartant, QStringList{dit ? QStringLiteral("Chargement en cours") : QString()});
    QVERIFY(!ecoute.annonceMontree);
    QCOMPARE(ecoute.nom(), QString()); // the next wait starts silent too
}

void TestEcransOuverture::codePersonnel_succes()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel(2));
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    QCOMPARE(texteDe(banc.racine.ecran(), "titreCoquille"), QStringLiteral("Inès"));
    QCOMPARE(texteDe(banc.racine.ecran(), "sousTitreCoquille"),
             QStringLiteral("Saisissez votre code personnel. Personne ne le voit, pas même le parent : il se "
                            "réinitialise, il ne se lit pas."));
    // Tab reads the keys as the eye does, the last row being erase, 0, OK.
    QCOMPARE(ordreTabulation(banc.enfant(QStringLiteral("boutonRetour")), 13),
             (QStringList{"boutonRetour", "touche1", "touche2", "touche3", "touche4", "touche5", "touche6",
                          "touche7", "touche8", "touche9", "toucheEffacer", "touche0", "toucheValider"}));
    taper(banc, QStringLiteral("2468"));
    banc.cliquer(QStringLiteral("toucheValider"));
    QVERIFY(banc.attendreEtape(EtapeOuverture::ouvert));
    // The root has no screen for the opened step and shows a blank widget, so the cast gives null
    // once the keypad has been replaced.
    QTRY_VERIFY(!banc.racine.ecranDe<EcranCodePersonnel>());
}

// The code typed on the keyboard's main row (AZERTY, no Shift) with the focus anywhere on the
// screen, erased with Backspace and sent with Enter once complete.
void TestEcransOuverture::codePersonnel_auClavier()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    banc.enfant(QStringLiteral("boutonRetour"))->setFocus(Qt::TabFocusReason);
    // Three digits and one erasure leave "25", and the "80" typed later completes "2580". The
    // focus stays on the back button, which shows that the digits are taken by the screen and not
    // by the focused control.
    clavier::taperSurAzerty(QStringLiteral("259"));
    clavier::retourArriere();
    QCOMPARE(pointsDe(banc)->saisis(), 2);
    QVERIFY(banc.enfant(QStringLiteral("boutonRetour"))->hasFocus());

    banc.racine.ecranDe<EcranCodePersonnel>()->focusInitial()->setFocus(Qt::OtherFocusReason);
    clavier::entree();
    // A short code is not sent (sending would start loading at once), nor a full one by itself.
    QVERIFY(!banc.ouverture.etat().chargement);
    QCOMPARE(pointsDe(banc)->saisis(), 2);
    clavier::taperSurAzerty(QStringLiteral("80"));
    QVERIFY(!banc.ouverture.etat().chargement);
    clavier::entree();
    // Loading begins during the key press, which is what allows the two checks above to prove that
    // nothing was sent without waiting for a request.
    QVERIFY(banc.ouverture.etat().chargement);
    QCOMPARE(pointsDe(banc)->saisis(), 0);
    QTRY_COMPARE(banc.site.requetes("/api/acces/connexion-membre").size(), 1);
    QCOMPARE(banc.derniereRequete("/api/acces/connexion-membre").value("code_personnel").toString(),
             QStringLiteral("2580"));
    QVERIFY(banc.attendreEtape(EtapeOuverture::ouvert));
}

void TestEcransOuverture::arriveeSurFenetreBasse_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QStringList>("enVue");

    // For the keypad, the first key and the whole bottom row stand for the keys between them. The
    // list for the members stops at the third tile, so the fourth may lie below the visible part.
    const QStringList pave{"disqueEmbleme", "pointsDuCode", "touche1", "toucheEffacer", "touche0", "toucheValider",
                           "boutonRetour"};
    const QStringList espace{"disqueEmbleme", "pucesTypes", "champCodeEspace", "caseSeSouvenir", "boutonContinuer"};
    const QStringList membres{"disqueEmbleme", "boutonRetour", "tuileMembre0", "tuileMembre1", "tuileMembre2"};
    for (int largeur : {480, 1366}) {
        QTest::addRow("code personnel, %d×690", largeur) << int(EtapeOuverture::codePersonnel) << largeur << pave;
        QTest::addRow("code de l’espace, %d×690", largeur) << int(EtapeOuverture::codeEspace) << largeur << espace;
        QTest::addRow("choix du membre, %d×690", largeur) << int(EtapeOuverture::choixMembre) << largeur << membres;
    }
}

// A laptop's window, 690 logical pixels tall (a 1366×768 screen less a panel and a title bar):
// on arrival each step shows what the user came for without scrolling, and the control that
// has the focus. Keys keep their size, texts theirs.
void TestEcransOuverture::arriveeSurFenetreBasse()
{
    QFETCH(int, etape);
    QFETCH(int, largeur);
    QFETCH(QStringList, enVue);
    Banc banc;
    // Sized before it is shown, so that each screen is laid out for the low window from its
    // arrival. The height is checked afterwards, since a window system may impose another one.
    banc.racine.resize(largeur, 690);
    QVERIFY(banc.montrer());
    QCOMPARE(banc.racine.height(), 690);
    switch (EtapeOuverture(etape)) {
    case EtapeOuverture::codePersonnel: QVERIFY(banc.versCodePersonnel()); break;
    case EtapeOuverture::choixMembre: QVERIFY(banc.versChoixMembre()); break;
    default: QVERIFY(banc.versCodeEspace()); break;
    }
    QTRY_VERIFY(banc.racine.ecran() && banc.racine.ecran()->isVisible());
    auto *ecranOuvert = qobject_cast<EcranOuverture *>(banc.racine.ecran());
    QVERIFY(ecranOuvert);
    // RacineDeTest does not give the focus to a screen it installs, so the test does it. This
    // matters because a scroll area may move to keep the focused control visible.
    if (QWidget *focus = ecranOuvert->focusInitial())
        focus->setFocus(Qt::OtherFocusReason);
    auto *defilement = banc.enfant<QScrollArea>(QStringLiteral("defilementCoquille"));
    QVERIFY(defilement);
    QApplication::processEvents();
    // The visible part of the scroll area in the root's coordinates, the same ones used for each
    // control below. A control passes only if it lies entirely inside.
    const QRect vue(defilement->viewport()->mapTo(&banc.racine, QPoint(0, 0)), defilement->viewport()->size());
    QList<QWidget *> aVoir;
    for (const QString &nom : enVue)
        aVoir << banc.enfant(nom);
    if (QWidget *focus = QApplication::focusWidget())
        aVoir << focus;
    for (QWidget *w : aVoir) {
        QVERIFY(w);
        const QRect place(w->mapTo(&banc.racine, QPoint(0, 0)), w->size());
        QVERIFY2(vue.contains(place), qPrintable(QStringLiteral("%1 at %2,%3 %4×%5, view %6 to %7")
                                                     .arg(w->objectName()).arg(place.x()).arg(place.y())
                                                     .arg(place.width()).arg(place.height()).arg(vue.top())
                                                     .arg(vue.bottom())));
    }
    // Nothing of the design shrunk but the brand mark and the gaps: keys, texts and targets keep
    // their sizes.
    if (QWidget *touche = banc.enfant(QStringLiteral("touche5")))
        QCOMPARE(touche->size(), QSize(84, 70));
    for (const char *nom : {"titreCoquille", "sousTitreCoquille", "motMarque"}) {
        // A label lower than the height its text needs at the present width would be cut off.
        // Names absent from the step are skipped.
        if (auto *libelle = banc.enfant<QLabel>(nom))
            QVERIFY2(libelle->height() >= libelle->heightForWidth(libelle->width()), nom);
    }
    for (QWidget *w : aVoir)
        QVERIFY2(w->height() >= 16, qPrintable(w->objectName()));
}

void TestEcransOuverture::codePersonnel_bandeauNeDecalePas_data()
{
    QTest::addColumn<int>("hauteur");
    // The three heights cover a page that fits, the low laptop window and a page that already
    // scrolls before the banner comes.
    QTest::newRow("480×820: la page tient") << 820;
    QTest::newRow("480×690") << 690;
    QTest::newRow("480×560: la page défile déjà") << 560;
}

// When the error banner appears (and with it, in a short window, the scroll bar), nothing moves
// sideways: the keys stay at the same x, on the window's pixels too, and no bar runs across.
void TestEcransOuverture::codePersonnel_bandeauNeDecalePas()
{
    QFETCH(int, hauteur);
    Banc banc;
    banc.site.route("POST", "/api/acces/connexion-membre").statut(401)
        .corps(objetDe(R"({"message": "Code personnel incorrect. Il vous reste quatre essais avant le blocage du membre pendant quinze minutes."})"));
    banc.racine.resize(480, hauteur);
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    QWidget *fenetre = &banc.racine;
    const QStringList cles{"touche1", "touche3", "toucheEffacer", "toucheValider"};
    // The keys are looked up again at each call, so no pointer is kept across the loading and the
    // refresh that follows it.
    const auto abscisses = [&] {
        QList<int> x;
        for (const QString &nom : cles)
            x << banc.enfant(nom)->mapTo(fenetre, QPoint(0, 0)).x();
        return x;
    };
    // Where the gold of the OK key starts and ends, along its middle row, on the window's pixels.
    const auto bordsDuOk = [&] {
        QWidget *ok = banc.enfant(QStringLiteral("toucheValider"));
        auto *defilement = banc.enfant<QScrollArea>(QStringLiteral("defilementCoquille"));
        // In the lowest window the key may be scrolled out of sight, and the grab would then not
        // contain it. Events are processed afterwards so that the picture shows the new scroll
        // position.
        defilement->ensureWidgetVisible(ok, 0, 0);
        QApplication::processEvents();
        const QImage pixels = fenetre->grab().toImage();
        const int y = ok->mapTo(fenetre, ok->rect().center()).y();
        int gauche = -1, droite = -1;
        // Keeps the first and last gold columns of the row, or -1 for both if there is none, as
        // while the key is disabled or still fading in. A key drawn from 280 to 363 gives (280,
        // 363).
        for (int x = 0; x < pixels.width(); ++x) {
            if (proche(pixels.pixel(x, y), Palette::or_, 3)) {
                gauche = gauche < 0 ? x : gauche;
                droite = x;
            }
        }
        return std::pair(gauche, droite);
    };
    taper(banc, QStringLiteral("1234"));
    const QList<int> avant = abscisses();
    // Once the key's background has turned gold (it fades in).
    QTRY_VERIFY(bordsDuOk().first > 0);
    const auto orAvant = bordsDuOk();

    banc.cliquer(QStringLiteral("toucheValider"));
    QTRY_VERIFY(banc.texteBandeau().startsWith(QStringLiteral("Code personnel incorrect.")));
    QTRY_VERIFY(!banc.ouverture.etat().chargement);
    taper(banc, QStringLiteral("1234")); // the OK key gold again
    QCOMPARE(abscisses(), avant);
    QTRY_COMPARE(bordsDuOk(), orAvant);
    auto *defilement = banc.enfant<QScrollArea>(QStringLiteral("defilementCoquille"));
    QVERIFY(!defilement->horizontalScrollBar()->isVisible());
    // The viewport is as wide as the window, so a vertical scroll bar takes no room from the page.
    // That is what keeps the keys in place when it appears.
    QCOMPARE(defilement->viewport()->width(), 480);
}

void TestEcransOuverture::codePersonnel_retourEtNouveauCode()
{
    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(banc.versCodePersonnel());
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    taper(banc, QStringLiteral("12"));
    banc.cliquer(QStringLiteral("boutonRetour"));
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::choixMembre);
    QTRY_VERIFY(banc.racine.ecranDe<EcranChoixMembre>());
    // Another member is chosen after two digits were typed for the first. The new screen must
    // start with no dots filled, and the length is asked for again, hence the two requests counted
    // below.
    banc.cliquer(QStringLiteral("tuileMembre1"));
    QTRY_VERIFY(banc.racine.ecranDe<EcranCodePersonnel>());
    QCOMPARE(texteDe(banc.racine.ecran(), "titreCoquille"), QStringLiteral("léo"));
    QCOMPARE(pointsDe(banc)->saisis(), 0);
    QTRY_COMPARE(banc.site.requetes("/api/acces/type-code-membre").size(), 2);
    QTRY_VERIFY(!banc.ouverture.etat().chargement);
}

// ---------------------------------------------------------------------------------------------
// Forced update

namespace {

// The version answer that forces the update by its minimum, with these download addresses.
QJsonObject versionForcee(const QJsonObject &adresses)
{
    // The minimum, 6.0.0, is above the installed 5.0.8, which is what blocks the application. The
    // refusals mix a padded string, a null, an empty string and a number: the screen must show two
    // lines, the trimmed text and "7".
    QJsonObject reponse = objetDe(R"({"version": "6.0.1", "version_minimale_securite": "6.0.0",
        "version_minimale_securite_motif": {"motif": "Le jeton de session est vérifié.",
                                            "faille_permettrait": "Lire la session d’un autre membre."},
        "mise_a_jour": {"nature": "securite", "refus": ["  nature_declaree contradictoire ", null, "", 7]}})");
    // toObject() returns a copy, so the changed object has to be put back into the reply. Without
    // the last insert the addresses would be lost.
    QJsonObject miseAJour = reponse.value("mise_a_jour").toObject();
    miseAJour.insert("ou_telecharger", adresses);
    reponse.insert("mise_a_jour", miseAJour);
    return reponse;
}

bool versBloque(Banc &banc, const QJsonObject &reponse)
{
    // Replaces the version answer set by Banc, so it has to come before the start. The second wait
    // is for the screen itself, which follows the state.
    banc.site.route("GET", "/api/version").corps(reponse);
    lancerSansAttendre(banc.ouverture.demarrer());
    return banc.attendreEtape(EtapeOuverture::bloque)
        && QTest::qWaitFor([&] { return banc.racine.ecranDe<EcranMiseAJourImposee>() != nullptr; });
}

DialogueIntegre *dialogueOuvert(QWidget *ecran)
{
    // Null when no dialogue is open and also when the open one has another name, so tests wait on
    // the same call to see the address dialogue close.
    DialogueIntegre *dialogue = DialogueIntegre::ouvertSur(ecran);
    return dialogue && dialogue->objectName() == u"dialogueAdresse" ? dialogue : nullptr;
}

} // namespace

void TestEcransOuverture::miseAJour_telechargement_data()
{
    QTest::addColumn<QString>("adresses");
    QTest::addColumn<QString>("attendue"); // empty: no download button, the explanation instead

    // The Windows installer is offered on Windows only; elsewhere the site's web page.
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    const QString installateur = QStringLiteral("https://velmarin.example/VELMARIN-6.0.1.exe");
    QTest::newRow("web seule") << R"({"web": "https://velmarin.example/telecharger"})"
                               << "https://velmarin.example/telecharger";
    QTest::newRow("windows et web")
        << R"({"windows": "https://velmarin.example/VELMARIN-6.0.1.exe", "web": "https://velmarin.example/"})"
        << (windows ? installateur : QStringLiteral("https://velmarin.example/"));
    QTest::newRow("windows seule") << R"({"windows": "https://velmarin.example/VELMARIN-6.0.1.exe"})"
                                   << (windows ? installateur : QString());
    // One unbroken word of 600 characters: shown bounded, inside the window.
    const QString longue = QStringLiteral("https://velmarin.example/") + QString(600, u'a');
    // The address is 625 characters long. The text expected is its first 399 characters and an
    // ellipsis, 400 in all.
    QTest::newRow("adresse démesurée") << QStringLiteral(R"({"web": "%1"})").arg(longue)
                                       << longue.left(399) + QChar(0x2026);
    // An address for another platform does not count: on a desktop this row gives the explanation,
    // as if no address were published.
    QTest::newRow("android seule") << R"({"android": "https://velmarin.example/app.apk"})" << "";
    QTest::newRow("aucune") << "{}" << "";
}

void TestEcransOuverture::miseAJour_telechargement()
{
    QFETCH(QString, adresses);
    QFETCH(QString, attendue);

    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(versBloque(banc, versionForcee(objetDe(adresses.toUtf8()))));
    QWidget *ecran = banc.racine.ecran();
    // The opening stops at the version: with an update forced, the account types are not
    // requested.
    QVERIFY(banc.site.requetes("/api/acces/types").isEmpty());

    auto *telecharger = banc.enfant<QPushButton>(QStringLiteral("boutonTelecharger"));
    QWidget *explication = banc.enfant(QStringLiteral("boiteSansAdresse"));
    // The button and the explanation exclude each other, so these two lines check that exactly one
    // of them is there.
    QCOMPARE(bool(telecharger), !attendue.isEmpty());
    QCOMPARE(bool(explication), attendue.isEmpty());
    if (telecharger) {
        QCOMPARE(telecharger->text(), QStringLiteral("Télécharger la nouvelle version"));
        QTest::mouseClick(telecharger, Qt::LeftButton);
        DialogueIntegre *dialogue = dialogueOuvert(ecran);
        QVERIFY(dialogue);
        QCOMPARE(dialogue->titre(), QStringLiteral("Adresse à ouvrir"));
        QCOMPARE(texteDe(dialogue, "adresseDialogue"), attendue);
        const auto *texte = dialogue->findChild<QWidget *>(QStringLiteral("adresseDialogue"));
        // The text's place in its window. An unbroken word cannot wrap at a space, so the long
        // address would run past the right edge if the dialogue did not bound it.
        const QRect zone(texte->mapTo(texte->window(), QPoint(0, 0)), texte->size());
        QVERIFY(zone.left() >= 0 && zone.right() <= texte->window()->rect().right());
        if (attendue.endsWith(QChar(0x2026))) {
            // Shown bounded, copied whole: the address is what the user needs to open.
            QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonCopier"), Qt::LeftButton);
            QCOMPARE(QGuiApplication::clipboard()->text(), objetDe(adresses.toUtf8()).value("web").toString());
            QTRY_VERIFY(!dialogueOuvert(ecran));
            // Copying closed the dialogue, so it is opened again for the check of the close
            // button, which follows for every row with an address.
            QTest::mouseClick(telecharger, Qt::LeftButton);
            dialogue = dialogueOuvert(ecran);
            QVERIFY(dialogue);
        }
        QTest::mouseClick(dialogue->findChild<QPushButton *>("boutonFermer"), Qt::LeftButton);
        QTRY_VERIFY(!dialogueOuvert(ecran));
    } else {
        QVERIFY(explication->findChild<QLabel *>()->accessibleName().startsWith(
            QStringLiteral("Aucune adresse de téléchargement n’est encore publiée pour cette plateforme.")));
    }

    // The site button is always there and shows the site's own address.
    auto *site = banc.enfant<QPushButton>(QStringLiteral("boutonSite"));
    QVERIFY(site);
    QCOMPARE(site->text(), QStringLiteral("Ouvrir 127.0.0.1"));
    QTest::mouseClick(site, Qt::LeftButton);
    DialogueIntegre *dialogue = dialogueOuvert(ecran);
    QVERIFY(dialogue);
    // The button names the host alone, while the dialogue gives the site's full address.
    QCOMPARE(texteDe(dialogue, "adresseDialogue"), banc.site.adresse());
    QTest::keyClick(dialogue, Qt::Key_Escape);
    QTRY_VERIFY(!dialogueOuvert(ecran));
    QCOMPARE(banc.ouverture.etat().etape, EtapeOuverture::bloque);
}

void TestEcransOuverture::miseAJour_contenu_data()
{
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("motif");          // "(absent)" when not shown
    QTest::addColumn<QString>("faille");
    QTest::addColumn<QStringList>("refus");
    QTest::addColumn<QString>("servie");
    QTest::addColumn<QString>("minimale");

    // The reply built by versionForcee is turned back into text, since the column is a string that
    // the test parses again.
    QTest::newRow("minimum") << QString::fromUtf8(QJsonDocument(versionForcee({})).toJson())
                             << "Mise à jour nécessaire"
                             << "Cette version de l’application ne peut plus être utilisée. Une version corrigée "
                                "est disponible."
                             << "Le jeton de session est vérifié." << "Lire la session d’un autre membre."
                             << QStringList{"• nature_declaree contradictoire", "• 7"} << "6.0.1" << "6.0.0";
    // Here the announcement alone blocks the application, with no minimum version. A served
    // version that is missing reads "inconnue", whereas a missing minimum leaves its whole line
    // out.
    QTest::newRow("annonce sans motif ni version")
        << R"({"mise_a_jour": {"nature": "majeure", "peut_fermer_session": true}})"
        << "Mise à jour de sécurité"
        << "Une mise à jour de sécurité est disponible. Elle corrige un défaut qui peut mettre vos données en danger."
        << "(absent)" << "(absent)" << QStringList{} << "inconnue" << "(absent)";
}

void TestEcransOuverture::miseAJour_contenu()
{
    QFETCH(QString, reponse);
    QFETCH(QString, titre);
    QFETCH(QString, message);
    QFETCH(QString, motif);
    QFETCH(QString, faille);
    QFETCH(QStringList, refus);
    QFETCH(QString, servie);
    QFETCH(QString, minimale);

    Banc banc;
    QVERIFY(banc.montrer());
    QVERIFY(versBloque(banc, objetDe(reponse.toUtf8())));
    QWidget *ecran = banc.racine.ecran();
    QCOMPARE(texteDe(ecran, "titreDecision"), titre);
    QCOMPARE(texteDe(ecran, "messageDecision"), message);
    QCOMPARE(texteDe(ecran, "motifDecision"), motif);
    QCOMPARE(texteDe(ecran, "failleDecision"), faille);
    QStringList lus;
    // The refusal labels are numbered from 0 without gaps, and the loop stops at the first number
    // not found. The count is thus compared along with the texts.
    for (int i = 0; ecran->findChild<QLabel *>(QStringLiteral("refus%1").arg(i)); ++i)
        lus << texteDe(ecran, QStringLiteral("refus%1").arg(i));
    QCOMPARE(lus, refus);
    QCOMPARE(bool(ecran->findChild<QWidget *>("listeRefus")), !refus.isEmpty());

    const auto valeur = [ecran](const char *ligne) {
        QWidget *w = ecran->findChild<QWidget *>(ligne);
        return w ? texteDe(w, "contenu") : QStringLiteral("(absent)");
    };
    // The installed version comes from the application and not from the reply, so it is the same
    // in both rows.
    QCOMPARE(valeur("ligneVersionInstallee"), QStringLiteral("5.0.8"));
    QCOMPARE(valeur("ligneVersionServie"), servie);
    QCOMPARE(valeur("ligneVersionMinimale"), minimale);
    QCOMPARE(texteDe(ecran->findChild<QWidget *>("ligneVersionInstallee"), "intitule"),
             QStringLiteral("Version installée"));
    // Figures of equal width in the values.
    const QFontMetricsF mesures(ecran->findChild<QWidget *>("ligneVersionInstallee")
                                    ->findChild<QLabel *>("contenu")->font());
    // Each digit is compared with "0": equal advances keep version numbers aligned from one line
    // to the next.
    for (char c = '1'; c <= '9'; ++c)
        QCOMPARE(mesures.horizontalAdvance(QChar(c)), mesures.horizontalAdvance(u'0'));

    // No way past it.
    QVERIFY(!ecran->findChild<QWidget *>("boutonRetour"));
    QVERIFY(!ecran->findChild<QWidget *>("boutonReessayer"));
    QVERIFY(!ecran->findChild<QWidget *>("boutonContinuer"));
}

void TestEcransOuverture::miseAJour_pressePapiers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("attendu");

    // The address contains "&", which would be altered if it were treated as marked-up text. It
    // must reach the clipboard as it is, with the spaces around the served value removed.
    const QString adresse = QStringLiteral("https://velmarin.example/VELMARIN-6.0.1.exe?canal=stable&x=1");
    QTest::newRow("Copier") << "boutonCopier" << adresse;
    QTest::newRow("Fermer") << "boutonFermer" << "déjà là";
    QTest::newRow("Échap") << "" << "déjà là";
}

void TestEcransOuverture::miseAJour_pressePapiers()
{
    QFETCH(QString, action);
    QFETCH(QString, attendu);

    Banc banc;
    QVERIFY(banc.montrer());
    // Under this platform's own key, so that the download button offers it.
    QVERIFY(versBloque(banc, versionForcee(QJsonObject{{EcranMiseAJourImposee::clePlateforme(),
                                                        "  https://velmarin.example/VELMARIN-6.0.1.exe?canal=stable&x=1 "}})));
    QWidget *ecran = banc.racine.ecran();
    // A known text is put there first, so the rows that close the dialogue without copying can
    // show that the clipboard was left alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("déjà là"));

    banc.cliquer(QStringLiteral("boutonTelecharger"));
    DialogueIntegre *dialogue = dialogueOuvert(ecran);
    QVERIFY(dialogue);
    if (action.isEmpty())
        QTest::keyClick(dialogue, Qt::Key_Escape);
    else
        QTest::mouseClick(dialogue->findChild<QPushButton *>(action), Qt::LeftButton);
    QTRY_VERIFY(!dialogueOuvert(ecran));
    QCOMPARE(QGuiApplication::clipboard()->text(), attendu);
    QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasHtml());
    QCOMPARE(banc.racine.ecran(), ecran);
}

// ---------------------------------------------------------------------------------------------
// Shared

void TestEcransOuverture::cadre_titreSuitLEtat()
{
    QWidget ecran;
    auto *contenu = new QLabel(QStringLiteral("contenu"));
    contenu->setObjectName(QStringLiteral("contenuTest"));
    // Declared before the frame, because the back action refers to it and must not outlive it.
    int retours = 0;
    CoquilleRemplacable cadre(&ecran, contenu, [&retours] { ++retours; });
    cadre.poser(QStringLiteral("Votre code"), std::nullopt);
    ecran.resize(1024, 768);
    ecran.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecran));
    // A QPointer, so that the test can see the first frame being destroyed when the title changes.
    QPointer<Coquille> premiere = cadre.coquille();
    QCOMPARE(texteDe(&ecran, "titreCoquille"), QStringLiteral("Votre code"));
    QCOMPARE(texteDe(&ecran, "sousTitreCoquille"), QStringLiteral("(absent)"));

    cadre.poser(QStringLiteral("Votre code"), std::nullopt);
    QCOMPARE(cadre.coquille(), premiere.data()); // nothing changed: the same frame

    cadre.poser(QStringLiteral("Claire"), QStringLiteral("Espace « Martin »"));
    // The old frame is deleted through the event loop. Sending the pending deletions now makes its
    // end certain before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!premiere);
    QCOMPARE(texteDe(&ecran, "titreCoquille"), QStringLiteral("Claire"));
    QCOMPARE(texteDe(&ecran, "sousTitreCoquille"), QStringLiteral("Espace « Martin »"));
    // The same content moved into the new frame, shown, and the back action kept.
    QCOMPARE(contenu->parentWidget()->objectName(), QStringLiteral("colonneCoquille"));
    QVERIFY(cadre.coquille()->isAncestorOf(contenu));
    QVERIFY(contenu->isVisible());
    // The button belongs to the second frame, and the count of 1 shows that the action was carried
    // over to it and is called once per click.
    QTest::mouseClick(cadre.boutonRetour(), Qt::LeftButton);
    QCOMPARE(retours, 1);
}

// QTEST_MAIN creates the application object that widgets need and runs the slots. The .moc file is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestEcransOuverture)
#include "test_ecrans_ouverture.moc"
