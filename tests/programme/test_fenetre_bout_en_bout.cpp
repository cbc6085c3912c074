// The whole window, end to end, against a real local HTTPS site: the opening from the version
// check to the connected space, its four tabs and the logout; faults injected at each step; and
// no secret ever reaching the program's output or its data directory.
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "client_de_test.h"
#include "ecran_de_test.h"
#include "carte/carte_bancaire.h"
#include "commun/elements_communs.h"
#include "espace_connecte/liste_marche.h"
#include "json_tests.h"
#include "site_de_test.h"
#include "site_demo_en_cours.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Kept as one `name=value` pair because it is used in three ways: followed by attributes in the
// site's cookie header, searched as it stands in the requests' `cookie` header, and cut after the
// `=` by `formesDesSecrets`.
const QByteArray temoinSession = "vm_session=Zq7Kp2Wx9Rt4Lm8N";
const QByteArray temoinAppareil = "vm_appareil=Hy5Fd3Qs1Vb6Jc0E";
// Its six digits must agree with the `longueur` of 6 that `Banc` serves: `allerJusquALEspace`
// waits until the length in the opening's state equals the size of the code it was given.
const QString codePersonnel = QStringLiteral("739184");
const QString codeCarte = QStringLiteral("9073");
const QString numeroComplet = QStringLiteral("4970 1234 5678 9012");

// The capital of 250000 is what the tests look for on the session tab as `250 000,00`, with a
// narrow no-break space (U+202F) between the thousands. Change both together.
const QJsonObject etatClaire = objetDe(R"({"profil": {"id": "m1", "prenom": "Claire", "nom": "Dupré",
    "devise_affichage": "EUR"}, "pouvoirs": {"administrateur": true},
    "bord": {"capitaux": 250000, "capital_depart": 200000, "capital_max": 1000000, "positions": []}})");
// At least two instruments are needed: `aLaSourisSansAnneau` clicks the row of index 1.
const QJsonObject marcheServi = objetDe(R"({"instruments": [
    {"symbole": "VLE", "nom": "Velmarin Énergie", "prix": 12.5, "variation": 1.5},
    {"symbole": "OCE", "nom": "Océane", "prix": 8}]})");
const QJsonObject carteServie = objetDe(R"({"carte": {"id": "c1", "numero_masque": "•••• •••• •••• 9012",
    "titulaire": "Claire Dupré", "etat": "active", "plafond": 500, "depense": 120}})");

// How the client's and the opening's messages begin: every failure shown must be one of them.
const QStringList debutsDeMessages = {
    QStringLiteral("Pas de connexion au serveur"), QStringLiteral("Le serveur n’a pas répondu à temps"),
    QStringLiteral("La connexion sécurisée a échoué"), QStringLiteral("Le serveur a renvoyé vers"),
    QStringLiteral("Réponse illisible du serveur"), QStringLiteral("Le serveur a refusé la demande"),
    QStringLiteral("La réponse du serveur a été coupée"), QStringLiteral("Le serveur renvoie d’adresse en adresse"),
    QStringLiteral("Réponse du serveur trop volumineuse"), QStringLiteral("La connexion au serveur a été fermée"),
};

// Only the beginning is compared, so a message may go on with details of its own. A new client
// message needs its opening words in `debutsDeMessages`, or the fault tests reject it.
bool estUnMessageDuClient(const QString &ligne)
{
    return std::any_of(debutsDeMessages.begin(), debutsDeMessages.end(),
                       [&](const QString &debut) { return ligne.startsWith(debut); });
}

// Short limits, so that every time-out below is reached well within the test's bounds.
DelaisClient delaisDePanne()
{
    // Against the usual 5 s and 0.2 of `Banc::ouvrir`, the connection limit is 12.5 times shorter
    // and the scale five times smaller. The tests using these limits wait 10 000 ms at most for
    // the failure to show, so longer limits have to stay under that.
    return DelaisClient{.connexion = 400ms, .echelle = 0.04};
}

// One fault of the table: where it is applied and what the site does there.
struct Panne
{
    // Becomes the name of the test's data row, so it must differ from one fault to the next for a
    // single row to be picked on the command line.
    const char *nom;
    // Compared together with `chemin` to find the faulty route. The method also decides how long
    // the fault lasts, and whether `panneALOuverture` must send a space code to meet it.
    QByteArray methode;
    QString chemin;
    // Called once, from the constructor of `Banc`, with the route to spoil. It changes the route
    // in place, and the right answer is added or discarded afterwards by `preparer`.
    std::function<void(Route &)> scripter;
};

// A site scripted with the whole family's answers, a data directory and the window.
struct Banc
{
    SiteDeTest site;
    QTemporaryDir repertoire;
    // Declared after the site and the directory, hence destroyed before them: the window goes
    // while the folder it writes to and the site it talks to still exist.
    std::unique_ptr<ApplicationVelmarin> fenetre;

    // With a fault, its route answers with it first: for ever on the reads (each is tried
    // twice), once on the posts (then rightly).
    explicit Banc(const Panne *panne = nullptr) : m_panne(panne)
    {
        // Runs in the constructor's body, once `m_panne` is set and `m_poubelle` exists, since
        // `preparer` uses both. The answer chained here lands on the real route, behind its fault,
        // or in the bin.
        preparer("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8", "reference": "r1"})"));
        preparer("GET", "/api/acces/types")
            .corps(objetDe(R"({"page": {"types": [{"cle": "familial", "libelle": "Famille"},
                                                  {"cle": "scolaire", "libelle": "École"}]}})"));
        // The device cookie set here must come back with the member's login, which
        // `parcoursComplet` checks. Its Max-Age of 2592000 seconds is 30 days, so it cannot expire
        // during a test.
        preparer("POST", "/api/acces/espace")
            .temoin(temoinAppareil + "; Max-Age=2592000; Path=/; Secure; HttpOnly")
            .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Dupré", "type": "familial"},
                               "membres": [{"id": "m1", "prenom": "Claire"}, {"id": "m2", "prenom": "Léo"}]})"));
        // From here on the routes are taken straight from the site and not through `preparer`. A
        // `Panne` naming one of these paths would change nothing; such a route has to go through
        // `preparer` first.
        site.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 6})"));
        site.route("POST", "/api/acces/connexion-membre")
            .temoin(temoinSession + "; Max-Age=1800; Path=/; Secure; HttpOnly")
            .corps(QJsonObject{});
        site.route("GET", "/api/etat").corps(etatClaire);
        site.route("GET", "/api/marche").corps(marcheServi);
        site.route("GET", "/api/carte").corps(carteServie);
        site.route("POST", "/api/carte/reveler").corps(QJsonObject{{"carte", QJsonObject{{"numero", numeroComplet}}}});
        // An empty value with `Max-Age=0` is how a server deletes a cookie: after this answer the
        // session cookie has expired for the client.
        site.route("POST", "/api/deconnexion").temoin("vm_session=; Max-Age=0; Path=/").corps(QJsonObject{});
    }

    // The address and the authorities are parameters so that the same bench can face the
    // demonstration site or the silent one, leaving its own `site` aside. Tests that script routes
    // of their own do it before this call, as the window may ask for them as soon as it runs.
    void ouvrir(const QString &base, QList<QSslCertificate> autorites, DelaisClient delais)
    {
        ReglagesClient reglages{.base = base, .autorites = std::move(autorites),
                                .repertoire = repertoire.path(), .delais = delais};
        fenetre = std::make_unique<ApplicationVelmarin>(std::move(reglages), tableDesEcrans(300ms));
        fenetre->resize(480, 820);
        fenetre->show();
    }

    void ouvrir(DelaisClient delais = DelaisClient{.connexion = 5s, .echelle = 0.2})
    {
        ouvrir(site.adresse(), SiteDeTest::autorites(), delais);
    }

    // Reads the step from the root widget, which is what is on screen, and not from the opening's
    // state. The helpers wait on it before they look for a screen's controls.
    EtapeOuverture etape() const { return fenetre->racine().etapeAffichee(); }

    // Searches the window's whole tree by object name and gives null when nothing has both the
    // name and the type `T`. Screens come and go, so callers look a widget up again after a change
    // of step and not just once per test.
    template <typename T = QWidget> T *enfant(const QString &nom) const
    {
        return fenetre->findChild<T *>(nom);
    }

    // Must follow the name the program gives its session file. `parcoursComplet` waits for the
    // file to exist before it later waits for it to vanish, so a wrong name shows there.
    QString fichierSession() const { return repertoire.path() + QStringLiteral("/temoins.json"); }

private:
    // Returns the place where the constructor chains the right answer. Without a matching fault
    // that is the route itself. With a fault on `GET /api/acces/types`, the route keeps the fault
    // and the types go to `m_poubelle`; with one on `POST /api/acces/espace`, they become the
    // route's second answer, given after the fault.
    Route &preparer(const QByteArray &methode, const QString &chemin)
    {
        Route &route = site.route(methode, chemin);
        if (!m_panne || m_panne->methode != methode || m_panne->chemin != chemin)
            return route;
        m_panne->scripter(route);
        // Were the right answer queued behind the fault, the second try of a read would get it and
        // the error the test waits for would never show.
        if (methode == "GET")
            return m_poubelle;
        return route.ensuite();
    }

    // Borrowed, null when there is no fault. It is read only while the constructor runs, and
    // points into the `pannes` table.
    const Panne *m_panne;
    Route m_poubelle;   // the right answer of a route that keeps its fault
};

using ecran::textesDe;

bool contient(const QStringList &textes, const QString &morceau)
{
    return std::any_of(textes.begin(), textes.end(), [&](const QString &t) { return t.contains(morceau); });
}

// Taken from the model because a `QListView` paints its rows without making a widget for each, so
// there is no label to search for.
QStringList titresDuMarche(const QListView *liste)
{
    QStringList titres;
    const QAbstractItemModel *modele = liste->model();
    for (int i = 0; i < modele->rowCount(); ++i)
        titres << modele->data(modele->index(i, 0), ModeleMarche::RoleTitre).toString();
    return titres;
}

// Fails on a null target and does not crash, then waits for the control to become usable before
// clicking its middle. A failure returns from this helper alone: the calling test goes on unless
// it checks `QTest::currentTestFailed()`.
void cliquer(QWidget *cible)
{
    QVERIFY(cible);
    QTRY_VERIFY(cible->isEnabled() && cible->isVisible());
    QTest::mouseClick(cible, Qt::LeftButton, {}, cible->rect().center());
}

// Presses one key per character, found by name: `7` is the key `touche7`. The keypad must already
// be there, and the code must hold digits only. The search stays inside the given keypad because
// the personal code's and the card's use the same key names.
void taper(const Banc &banc, const QString &pave, const QString &code)
{
    auto *clavier = banc.enfant(pave);
    QVERIFY(clavier);
    for (const QChar chiffre : code)
        cliquer(clavier->findChild<QWidget *>(QStringLiteral("touche") + chiffre));
}

// From the space code screen to the connected space, through the real controls.
void allerJusquALEspace(Banc &banc, const QString &codeEspace, int membre, const QString &code)
{
    // Each wait for a step comes before the lookup of that step's controls. The window may still
    // be at its opening requests when this is called, which the first wait absorbs.
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    QTest::keyClicks(champ, codeEspace);
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::choixMembre);
    cliquer(banc.enfant(QStringLiteral("tuileMembre%1").arg(membre)));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codePersonnel);
    // The expected length comes from the site, after the member is chosen. Typing starts only once
    // it equals the code in hand: six for the scripted site, four for the demonstration one.
    QTRY_VERIFY(banc.fenetre->ouverture().etat().longueurCodePersonnel == code.size());
    QTRY_VERIFY(banc.enfant(QStringLiteral("paveCodePersonnel")));
    taper(banc, QStringLiteral("paveCodePersonnel"), code);
    auto *valider = banc.enfant(QStringLiteral("paveCodePersonnel"))->findChild<QWidget *>(QStringLiteral("toucheValider"));
    cliquer(valider);
    QTRY_COMPARE(banc.etape(), EtapeOuverture::ouvert);
}

// Tabs are numbered from 0: session, market, card, profile. `onglet` is not derived from `index`,
// so the caller must pass a matching pair, otherwise the wait times out.
void choisirOnglet(Banc &banc, int index, const QString &onglet)
{
    cliquer(banc.enfant(QStringLiteral("destination%1").arg(index)));
    // The lookup is repeated at each try, which also covers a tab that does not exist yet when its
    // destination is clicked.
    QTRY_VERIFY(banc.enfant(onglet) && banc.enfant(onglet)->isVisible());
}

// Profile tab, "Se déconnecter", then the dialog's own "Se déconnecter".
void seDeconnecter(Banc &banc)
{
    choisirOnglet(banc, 3, QStringLiteral("ongletProfil"));
    cliquer(banc.enfant(QStringLiteral("boutonSortir")));
    QWidget *dialogue = nullptr;
    // The assignment sits inside the retried condition, so `dialogue` ends up holding the widget
    // that finally passed the test.
    QTRY_VERIFY((dialogue = banc.enfant(QStringLiteral("dialogueDeconnexion"))) && dialogue->isVisible());
    // Searched from the dialogue and not from the window, so that the click confirms the logout.
    cliquer(dialogue->findChild<QWidget *>(QStringLiteral("boutonSeDeconnecter")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);
}

// The space code screen shows a client message and every control works again.
void verifierEcranRepris(Banc &banc, int limite)
{
    // The step alone proves nothing: this same screen is displayed while a request is under way.
    // Waiting for `chargement` to fall as well means the failure has been dealt with. `limite`
    // bounds this first wait; the banner's has Qt Test's default.
    QTRY_VERIFY_WITH_TIMEOUT(banc.etape() == EtapeOuverture::codeEspace && !banc.fenetre->ouverture().etat().chargement,
                             limite);
    Libelle *texte = nullptr;
    const EtatOuverture &etat = banc.fenetre->ouverture().etat();
    // `isVisibleTo` asks whether the banner would show with the window, whatever the state of the
    // window itself. On a time-out, the error and message of the opening's state are printed, `-`
    // standing for an absent one.
    QTRY_VERIFY2((texte = banc.enfant<Libelle>(QStringLiteral("texteBandeau"))) && texte->isVisibleTo(banc.fenetre.get()),
                 qPrintable(etat.erreur.value_or("-") + " | " + etat.message.value_or("-")));
    QVERIFY2(estUnMessageDuClient(texte->texte()), qPrintable(texte->texte()));
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ && champ->isEnabled() && !champ->isReadOnly());
}

// 20 971 520 bytes that are not JSON either. `verifierEcranRepris` takes any listed client
// message, so the row checks that the window recovers, not which refusal came first.
const QByteArray vingtMio(20 * 1024 * 1024, 'x');

QByteArray octetsAuHasard()
{
    QByteArray octets(4096, Qt::Uninitialized);
    // A fixed seed gives the same 4096 bytes at each run, so that a failure can be reproduced.
    QRandomGenerator generateur(20241215);
    // The array was left uninitialised, and this loop writes each byte. `bounded` excludes its
    // upper limit, so values run from 0 to 255, NUL and invalid UTF-8 included.
    for (char &octet : octets)
        octet = char(generateur.bounded(256));
    return octets;
}

// The cut bodies are 4000 spaces and `{}`: leading spaces are allowed in JSON, so the whole text
// would parse as an empty object and the trouble lies in the cut itself. Only routes that `Banc`
// sets up through `preparer` can appear here. A row's position is the `rang` passed to
// `panneALOuverture`.
const QList<Panne> pannes = {
    {"version coupée en plein corps", "GET", "/api/version", [](Route &r) { r.corps(QByteArray(4000, ' ') + "{}").coupee(); }},
    {"version muette", "GET", "/api/version", [](Route &r) { r.muette(); }},
    {"types coupés en plein corps", "GET", "/api/acces/types", [](Route &r) { r.corps(QByteArray(4000, ' ') + "{}").coupee(); }},
    {"types en boucle de redirection", "GET", "/api/acces/types", [](Route &r) { r.redirection("/api/acces/types"); }},
    {"types de 20 Mio", "GET", "/api/acces/types", [](Route &r) { r.corps(vingtMio); }},
    {"types en octets au hasard", "GET", "/api/acces/types", [](Route &r) { r.corps(octetsAuHasard()); }},
    {"types en HTML 200", "GET", "/api/acces/types",
     [](Route &r) { r.enTete("Content-Type", "text/html").corps("<!doctype html><html><body>Maintenance</body></html>"); }},
    {"version servie, types jamais", "GET", "/api/acces/types", [](Route &r) { r.muette(); }},
    {"version servie, types inconnus", "GET", "/api/acces/types", [](Route &r) { r.statut(404).corps(""); }},
    {"espace coupé en plein corps", "POST", "/api/acces/espace", [](Route &r) { r.corps(QByteArray(4000, ' ') + "{}").coupee(); }},
    {"espace muet", "POST", "/api/acces/espace", [](Route &r) { r.muette(); }},
    {"espace en HTML 200", "POST", "/api/acces/espace",
     [](Route &r) { r.enTete("Content-Type", "text/html").corps("<html><body>Erreur</body></html>"); }},
};

// Captures everything the process writes on its standard output and error, and every Qt message.
class CaptureDeSortie
{
public:
    // Diverts descriptors 1 and 2 themselves, which also catches what libraries print without
    // going through Qt. Only one capture may be active at a time, as the messages go to a static
    // buffer.
    CaptureDeSortie()
    {
        m_fichier.open();
        // Empties the C buffers first: text printed before the capture would otherwise be written
        // out into the captured file.
        fflush(stdout);
        fflush(stderr);
        // Copies of the real descriptors, kept so that `rendre` can put them back. A value of -1
        // means there is nothing to restore.
        m_sortie = dup(1);
        m_erreur = dup(2);
        dup2(m_fichier.handle(), 1);
        dup2(m_fichier.handle(), 2);
        s_messages.clear();
        // A Qt message handler is a plain function pointer, so the lambda can capture nothing,
        // hence the static `s_messages`. Qt's messages are gathered there and not printed while
        // the capture lasts.
        m_precedent = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &texte) {
            s_messages += texte.toUtf8() + '\n';
        });
    }

    // A failure inside the capture is reported into it: give it back to the real output.
    ~CaptureDeSortie()
    {
        // Noted before `rendre` resets the descriptor to -1. If the test already took the output,
        // nothing is printed a second time; if a failed check left the block early, the captured
        // text goes to the real error stream.
        const bool enCours = m_sortie >= 0;
        const QByteArray lu = rendre();
        if (enCours)
            fwrite(lu.constData(), 1, size_t(lu.size()), stderr);
    }

    // Gives the descriptors back and returns all that was written.
    QByteArray rendre()
    {
        // Makes a second call harmless: it restores nothing more and just reads the file again.
        if (m_sortie >= 0) {
            qInstallMessageHandler(m_precedent);
            // Flushed while both descriptors still lead to the temporary file. Done after the
            // `dup2` calls, the last buffered text would reach the terminal and escape the search
            // for secrets.
            fflush(stdout);
            fflush(stderr);
            dup2(m_sortie, 1);
            dup2(m_erreur, 2);
            close(m_sortie);
            close(m_erreur);
            m_sortie = m_erreur = -1;
        }
        // Opened anew by name in order to read from the start: the duplicated descriptors share
        // their position with `m_fichier`, which is left at the end of what was written.
        QFile lu(m_fichier.fileName());
        lu.open(QIODevice::ReadOnly);
        // What was written on the descriptors comes first, then Qt's messages, so the result does
        // not follow the order of events.
        return lu.readAll() + s_messages;
    }

private:
    static inline QByteArray s_messages;
    QTemporaryFile m_fichier;
    int m_sortie = -1;
    int m_erreur = -1;
    QtMessageHandler m_precedent = nullptr;
};

// The secrets in every form they could be printed in.
QList<QByteArray> formesDesSecrets()
{
    // The two cookie values must stay first: `aucunSecretNeSortNiNeResteSurLeDisque` drops them
    // with `mid(2)` when it searches the session file, which is meant to hold them. The card
    // number is listed with its spaces (19 characters) and without (16 digits), as either could be
    // printed.
    QList<QByteArray> formes{temoinSession.mid(temoinSession.indexOf('=') + 1),
                             temoinAppareil.mid(temoinAppareil.indexOf('=') + 1), codePersonnel.toUtf8(),
                             numeroComplet.toUtf8(), QString(numeroComplet).remove(' ').toUtf8()};
    // The card code alone is short; it is looked for as it would be sent.
    formes << "\"pin\":\"" + codeCarte.toUtf8() + "\"" << "pin=" + codeCarte.toUtf8();
    return formes;
}

// Returns the secrets found and not a mere yes or no, so that a failing check can print which ones
// leaked.
QList<QByteArray> trouves(const QByteArray &texte, const QList<QByteArray> &secrets)
{
    QList<QByteArray> presents;
    for (const QByteArray &secret : secrets)
        if (texte.contains(secret))
            presents << secret;
    return presents;
}

} // namespace

// Qt Test runs `initTestCase` first, then the slots in their order of declaration, each `_data`
// slot feeding the one of the same name. Every test builds its own `Banc`, so site, folder and
// window are new each time; only the settings made in `initTestCase` are shared.
class TestFenetreBoutEnBout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parcoursComplet();
    void aLaSourisSansAnneau();
    void parcoursSurLeSiteDeDemonstration();
    void panneALOuverture_data();
    void panneALOuverture();
    void siteQuiNAchevePasLaPoignee();
    void pannesDesTroisSources();
    void longMessageDuSite_data();
    void longMessageDuSite();
    void longsNomsDuSite();
    void aucunSecretNeSortNiNeResteSurLeDisque();
};

void TestFenetreBoutEnBout::initTestCase()
{
    // Sends the standard locations to Qt's test folders, away from the data of the person running
    // the tests.
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
    // An exception leaving a started task has no caller to reach. Recorded here, it fails the test
    // that is running at that moment, although that test's function carries on.
    definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
}

// Follows one member in, through the four tabs, out, and in again. The second entry shows what
// must survive a logout (the account types, the site's reference) beside what must not (the
// session file, the typed code).
void TestFenetreBoutEnBout::parcoursComplet()
{
    Banc banc;
    banc.ouvrir();
    QVERIFY(QTest::qWaitForWindowExposed(banc.fenetre.get()));
    QTRY_VERIFY(banc.enfant(QStringLiteral("puce_scolaire")));
    allerJusquALEspace(banc, QStringLiteral("48151623"), 0, codePersonnel);

    const RequeteRecue connexion = banc.site.requetes("/api/acces/connexion-membre").constLast();
    QCOMPARE(objetDe(connexion.corps).value("code_personnel").toString(), codePersonnel);
    // This cookie was set by the answer to the space code, so its presence here shows that the
    // client kept it from one request to the next.
    QVERIFY(connexion.enTete("cookie").contains(temoinAppareil));
    QTRY_COMPARE(banc.enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), QStringLiteral("Claire"));
    QTRY_VERIFY(QFile::exists(banc.fichierSession()));

    // Session: the capital as the amount format writes it.
    QTRY_VERIFY(contient(textesDe(banc.enfant(QStringLiteral("ongletSession"))), QStringLiteral("250\u202F000,00")));
    // Set by the login's answer, the session cookie must already accompany the state request that
    // follows.
    QVERIFY(banc.site.requetes("/api/etat").constLast().enTete("cookie").contains(temoinSession));

    choisirOnglet(banc, 1, QStringLiteral("ongletMarche"));
    auto *liste = banc.enfant<QListView>(QStringLiteral("listeMarche"));
    QTRY_VERIFY(liste && liste->isVisible());
    QVERIFY(titresDuMarche(liste).contains(QStringLiteral("Velmarin Énergie")));

    choisirOnglet(banc, 2, QStringLiteral("ongletCarte"));
    QTRY_VERIFY(banc.enfant(QStringLiteral("carteDessinee")));
    const auto *carte = banc.enfant<CarteBancaireDessinee>(QStringLiteral("carteDessinee"));
    QCOMPARE(carte->carte().numeroMasque, QStringLiteral("•••• •••• •••• 9012"));
    QCOMPARE(carte->carte().titulaire, std::optional(QStringLiteral("Claire Dupré")));

    choisirOnglet(banc, 3, QStringLiteral("ongletProfil"));
    QCOMPARE(banc.enfant<QLabel>(QStringLiteral("prenomProfil"))->text().contains(QStringLiteral("Claire")), true);

    seDeconnecter(banc);
    QCOMPARE(banc.site.requetes("/api/deconnexion").size(), 1);
    // The logout request itself still needs the session cookie: were it dropped beforehand, the
    // site could not tell which session to close.
    QVERIFY(banc.site.requetes("/api/deconnexion").constFirst().enTete("cookie").contains(temoinSession));
    QTRY_VERIFY(!QFile::exists(banc.fichierSession()));
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ && champ->isEnabled() && champ->text().isEmpty());

    // The site's account types are still offered without asking again, and the site's
    // reference is still known once the member is back.
    QWidget *puce = banc.enfant(QStringLiteral("puce_familial"));
    QVERIFY(puce && puce->isVisible());
    QVERIFY(banc.enfant(QStringLiteral("puce_scolaire")));
    // Counted after the logout: a single request since the window opened means the chips shown
    // again come from what was kept.
    QCOMPARE(banc.site.requetes("/api/acces/types").size(), 1);
    cliquer(puce);
    allerJusquALEspace(banc, QStringLiteral("48151623"), 0, codePersonnel);
    choisirOnglet(banc, 3, QStringLiteral("ongletProfil"));
    const QStringList profil = textesDe(banc.enfant(QStringLiteral("ongletProfil")));
    QVERIFY2(profil.contains(QStringLiteral("r1")) && !profil.contains(QStringLiteral("inconnue")),
             qPrintable(profil.join(u'|')));
}

// Someone who uses the mouse alone never sees the keyboard's focus ring, even where the program
// places the focus for a keyboard user: at each screen of the journey, the window shows the same
// pixels with its keyboard focus and without it.
void TestFenetreBoutEnBout::aLaSourisSansAnneau()
{
    Banc banc;
    banc.ouvrir();
    banc.fenetre->activateWindow();
    // Without an active window `QApplication::focusWidget()` is null, and there would be no focus
    // to examine.
    QVERIFY(QTest::qWaitForWindowActive(banc.fenetre.get()));
    // What marks the focus on screen, said in words; empty when nothing does.
    const auto marquesDuFocus = [&banc](const char *ou) {
        QWidget *focus = QApplication::focusWidget();
        // A missing focus is reported as a failure. Otherwise two identical pictures without any
        // focus would pass for a ring properly hidden.
        if (!focus)
            return QStringLiteral("%1: no focus").arg(QLatin1String(ou));
        QImage pixels;
        const int marques = ecran::pixelsDuFocus(banc.fenetre.get(), &pixels);
        // To look at it as a person would: VELMARIN_IMAGES=folder keeps each screen.
        if (const QString dossier = qEnvironmentVariable("VELMARIN_IMAGES"); !dossier.isEmpty())
            pixels.save(dossier + QStringLiteral("/souris-") + QString::fromLatin1(ou) + QStringLiteral(".png"));
        if (marques == 0)
            return QString();
        return QStringLiteral("%1: %2 pixels show the focus on %3 %4")
            .arg(QLatin1String(ou)).arg(marques).arg(QLatin1String(focus->metaObject()->className()), focus->objectName());
    };
    // Assigned inside each `QVERIFY2`, so the pictures are compared once per screen and the same
    // text is both tested and printed.
    QString marques;
    // The null test matters: with no focus and no such widget, both sides would be null and would
    // compare equal.
    const auto focusSur = [](const QWidget *widget) { return widget && QApplication::focusWidget() == widget; };

    // The field clicked, the code typed, "Continuer" clicked: the focus goes to the first member.
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    QTRY_VERIFY(champ->isEnabled());
    // A real click and not `setFocus`: how the focus arrives is the very subject here, and the
    // journey must remain that of a mouse user.
    cliquer(champ);
    QTest::keyClicks(champ, QStringLiteral("48151623"));
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    QTRY_VERIFY(focusSur(banc.enfant(QStringLiteral("tuileMembre0"))));
    QVERIFY2((marques = marquesDuFocus("membres")).isEmpty(), qPrintable(marques));

    // A tile clicked: the keypad's first key.
    cliquer(banc.enfant(QStringLiteral("tuileMembre0")));
    QTRY_VERIFY(banc.enfant(QStringLiteral("paveCodePersonnel")));
    auto *pave = banc.enfant(QStringLiteral("paveCodePersonnel"));
    QTRY_VERIFY(focusSur(pave->findChild<QWidget *>(QStringLiteral("touche1"))));
    QVERIFY2((marques = marquesDuFocus("code-personnel")).isEmpty(), qPrintable(marques));

    // The code on the keypad: the connected space, on its selected tab.
    QTRY_VERIFY(banc.fenetre->ouverture().etat().longueurCodePersonnel == codePersonnel.size());
    taper(banc, QStringLiteral("paveCodePersonnel"), codePersonnel);
    cliquer(pave->findChild<QWidget *>(QStringLiteral("toucheValider")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::ouvert);
    QTRY_COMPARE(banc.enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), QStringLiteral("Claire"));
    QTRY_VERIFY(focusSur(banc.enfant(QStringLiteral("destination0"))));
    QVERIFY2((marques = marquesDuFocus("espace")).isEmpty(), qPrintable(marques));

    // Another tab clicked: the focus stays where it was, unmarked.
    choisirOnglet(banc, 2, QStringLiteral("ongletCarte"));
    QTRY_VERIFY(banc.enfant(QStringLiteral("boutonAfficherNumero")));
    QVERIFY2((marques = marquesDuFocus("carte")).isEmpty(), qPrintable(marques));

    // A key of the card's keypad clicked: no container takes the focus for it.
    cliquer(banc.enfant(QStringLiteral("boutonAfficherNumero")));
    auto *onglet = banc.enfant(QStringLiteral("ongletCarte"));
    QTRY_VERIFY(onglet->findChild<QWidget *>(QStringLiteral("touche4")));
    cliquer(onglet->findChild<QWidget *>(QStringLiteral("touche4")));
    // The cast also gives null when nothing has the focus; that case is caught by the next check,
    // where `marquesDuFocus` answers `no focus`.
    QVERIFY(!qobject_cast<QAbstractScrollArea *>(QApplication::focusWidget()));
    QVERIFY2((marques = marquesDuFocus("clavier-carte")).isEmpty(), qPrintable(marques));

    // A market row clicked: the list has the focus, its row no ring.
    choisirOnglet(banc, 1, QStringLiteral("ongletMarche"));
    auto *liste = banc.enfant<QListView>(QStringLiteral("listeMarche"));
    QTRY_VERIFY(liste && liste->isVisible());
    // `visualRect` is in the viewport's coordinates, so the click below is sent to the viewport
    // and not to the list.
    const QRect rang = liste->visualRect(liste->model()->index(1, 0));
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, rang.center());
    QTRY_VERIFY(liste->hasFocus() && liste->currentIndex().row() == 1);
    QVERIFY2((marques = marquesDuFocus("marche")).isEmpty(), qPrintable(marques));
}

// The same journey on the demonstration site, whose content is not set in this test. The checks
// are therefore looser: more than one market row, a masked number that is not empty. `demo` is
// declared before `banc` so that the window goes first.
void TestFenetreBoutEnBout::parcoursSurLeSiteDeDemonstration()
{
    SiteDemoEnCours demo;
    Banc banc;
    banc.ouvrir(demo.base(), demo.autorites(), DelaisClient{.connexion = 5s, .echelle = 0.3});
    allerJusquALEspace(banc, QStringLiteral("48151623"), 0, QStringLiteral("2580"));
    QTRY_COMPARE(banc.enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), QStringLiteral("Claire"));
    QTRY_VERIFY(banc.enfant(QStringLiteral("tableauSession")));

    choisirOnglet(banc, 1, QStringLiteral("ongletMarche"));
    auto *liste = banc.enfant<QListView>(QStringLiteral("listeMarche"));
    QTRY_VERIFY(liste && titresDuMarche(liste).size() > 1);
    choisirOnglet(banc, 2, QStringLiteral("ongletCarte"));
    QTRY_VERIFY(banc.enfant(QStringLiteral("carteDessinee")));
    QVERIFY(!banc.enfant<CarteBancaireDessinee>(QStringLiteral("carteDessinee"))->carte().numeroMasque.isEmpty());
    choisirOnglet(banc, 3, QStringLiteral("ongletProfil"));
    QVERIFY(banc.enfant<QLabel>(QStringLiteral("prenomProfil"))->text().contains(QStringLiteral("Claire")));

    seDeconnecter(banc);
    QTRY_VERIFY(!QFile::exists(banc.fichierSession()));
}

void TestFenetreBoutEnBout::panneALOuverture_data()
{
    QTest::addColumn<int>("rang");
    for (int i = 0; i < pannes.size(); ++i)
        QTest::newRow(pannes[i].nom) << i;
}

void TestFenetreBoutEnBout::panneALOuverture()
{
    QFETCH(int, rang);
    // A reference into the table and not a copy, since `Banc` keeps the address it is given.
    const Panne &panne = pannes[rang];
    Banc banc(&panne);
    banc.ouvrir(delaisDePanne());
    QTRY_COMPARE_WITH_TIMEOUT(banc.etape(), EtapeOuverture::codeEspace, 10000);

    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    // A fault on a read is met by the opening itself and leaves nothing to do. A fault on the
    // space code needs a code to be sent first, once the field accepts input.
    if (panne.methode == "POST") {
        QTRY_VERIFY(champ->isEnabled());
        QTest::keyClicks(champ, QStringLiteral("48151623"));
        QCOMPARE(champ->text(), QStringLiteral("48151623"));
        cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    }
    verifierEcranRepris(banc, 10000);
    // A failed check in `verifierEcranRepris` only leaves that helper. Stopping here avoids a
    // string of further failures on a screen that never recovered.
    if (QTest::currentTestFailed())
        return;
    champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    // Proves that the faulty route was really asked: the error shown could otherwise come from
    // elsewhere.
    QVERIFY(!banc.site.requetes(panne.chemin.toUtf8()).isEmpty());

    // The field is emptied as the request leaves; the same controls take the opening on.
    QVERIFY(champ->text().isEmpty());
    // This request succeeds for either kind of fault: a faulty post now has its right answer next
    // in line, and a faulty read never touched the space code's route.
    QTest::keyClicks(champ, QStringLiteral("48151623"));
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::choixMembre);
}

void TestFenetreBoutEnBout::siteQuiNAchevePasLaPoignee()
{
    SiteSilencieux silencieux;
    Banc banc;
    banc.ouvrir(silencieux.adresse(), SiteDeTest::autorites(), delaisDePanne());
    verifierEcranRepris(banc, 10000);
    // At least one connection was received, so the message comes from the silence that followed
    // and not from a port that refused.
    QVERIFY2(silencieux.connexions() >= 1, qPrintable(QString::number(silencieux.connexions())));

    // The space code meets the same silence: a message again, and the input kept.
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, QStringLiteral("48151623"));
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    // Waiting for the field to empty also keeps the next check from being satisfied by the first
    // failure's banner, before the new request has left.
    QTRY_VERIFY(champ->text().isEmpty());   // emptied as the request leaves
    verifierEcranRepris(banc, 10000);
    champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ && champ->isEnabled());
    QVERIFY(banc.enfant(QStringLiteral("boutonContinuer"))->isEnabled());
}

void TestFenetreBoutEnBout::pannesDesTroisSources()
{
    Banc banc;
    // A different fault for each source: a cut answer, unreadable bytes, no answer. The right
    // answer queued behind each is what lets "Actualiser" succeed further down.
    banc.site.route("GET", "/api/etat").coupee().ensuite().corps(etatClaire);
    banc.site.route("GET", "/api/marche").corps(octetsAuHasard()).ensuite().corps(marcheServi);
    banc.site.route("GET", "/api/carte").muette().ensuite().corps(carteServie);
    banc.ouvrir(delaisDePanne());
    allerJusquALEspace(banc, QStringLiteral("48151623"), 0, codePersonnel);

    Libelle *texte = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((texte = banc.enfant<Libelle>(QStringLiteral("texteBandeau"))) && texte->isVisible(), 10000);
    // The banner holds one line per failed source, so a missing or merged failure changes the
    // count. In `X : Pas de connexion au serveur`, `section` from field 1 keeps `Pas de connexion
    // au serveur`; it runs to the end, so a message with ` : ` in it stays whole.
    const QStringList lignes = texte->texte().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lignes.size(), 3);
    // "<source> : <client message>", one per source.
    for (const QString &ligne : lignes)
        QVERIFY2(ligne.indexOf(u" : ") > 0 && estUnMessageDuClient(ligne.section(QStringLiteral(" : "), 1)), qPrintable(ligne));

    // Each tab stays reachable, and "Actualiser" brings all three back.
    for (const auto &[index, onglet] : {std::pair{1, "ongletMarche"}, {2, "ongletCarte"}, {3, "ongletProfil"},
                                        {0, "ongletSession"}})
        choisirOnglet(banc, index, QString::fromLatin1(onglet));
    cliquer(banc.enfant(QStringLiteral("boutonActualiser")));
    // The banner may be removed or merely hidden, and both count as gone.
    QTRY_VERIFY_WITH_TIMEOUT(!banc.enfant(QStringLiteral("bandeauErreur")) ||
                                 !banc.enfant(QStringLiteral("bandeauErreur"))->isVisible(), 10000);
    QTRY_VERIFY(contient(textesDe(banc.enfant(QStringLiteral("ongletSession"))), QStringLiteral("250\u202F000,00")));
    QTRY_COMPARE(banc.enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), QStringLiteral("Claire"));
}

void TestFenetreBoutEnBout::longMessageDuSite_data()
{
    QTest::addColumn<QString>("motif");
    QTest::addColumn<QString>("attendu");

    // 8 + 300 + 12 = 320 characters, under the 400 at which the other two rows are cut, so this
    // text must come out unchanged.
    const QString mot300 = QStringLiteral("Refus : ") + QString(300, u'W') + QStringLiteral(" (réessayez)");
    // Within the body's cap; laid out whole, one word a line, it froze the window for minutes.
    QTest::newRow("motif de 5 Mo en mots") << QStringLiteral("mot ").repeated(1'250'000)
                                           << QStringLiteral("mot ").repeated(100).trimmed() + QChar(0x2026);
    // One word wider than the window pushed the column past it, the controls out of sight.
    QTest::newRow("mot de 300 caractères") << mot300 << mot300;
    // The bound is 400 characters with the ellipsis: 399 `Z` and `…` here. In the first row, 100
    // times `mot ` is 400 characters, 399 once the last space is trimmed, and the ellipsis makes
    // 400 again.
    QTest::newRow("mot de 5 Mo") << QString(5'000'000, u'Z') << QString(399, u'Z') + QChar(0x2026);
}

// A refusal whose text is huge, or holds a word longer than a line, reaches the real window:
// the banner shows it bounded and wrapped inside the column, and the screen stays whole and usable.
void TestFenetreBoutEnBout::longMessageDuSite()
{
    QFETCH(QString, motif);
    QFETCH(QString, attendu);
    Banc banc;
    // Scripted before the window opens, in place of the accepting answer from the constructor, so
    // the first space code sent meets the refusal.
    banc.site.route("POST", "/api/acces/espace").statut(401).corps(QJsonObject{{"motif", motif}});
    banc.ouvrir();
    QVERIFY(QTest::qWaitForWindowExposed(banc.fenetre.get()));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QVERIFY(champ);
    QTest::keyClicks(champ, QStringLiteral("48151623"));
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));

    Libelle *texte = nullptr;
    QTRY_VERIFY((texte = banc.enfant<Libelle>(QStringLiteral("texteBandeau"))) && texte->isVisible());
    QCOMPARE(texte->texte(), attendu);
    // The accessible name must be bounded as well: assistive tools would otherwise be handed the
    // site's full five million characters.
    QCOMPARE(texte->accessibleName(), attendu);
    QTRY_VERIFY(!banc.fenetre->ouverture().etat().chargement);
    // Waits for the layout to settle. A label lower than the height its text needs at this width
    // would show a clipped message.
    QTRY_VERIFY(texte->height() >= texte->heightForWidth(texte->width()));
    const QRect fenetre = banc.fenetre->rect();
    const auto dansLaFenetre = [&](const QWidget *w) {
        return fenetre.contains(QRect(w->mapTo(banc.fenetre.get(), QPoint(0, 0)), w->size()));
    };
    // Wrapped on several lines, inside the window's width.
    QVERIFY2(texte->height() > 2 * QFontMetrics(texte->font()).lineSpacing(), qPrintable(QString::number(texte->height())));
    // Only the left and right edges are checked, because the page may scroll vertically but must
    // never do so sideways.
    const QRect zoneTexte(texte->mapTo(banc.fenetre.get(), QPoint(0, 0)), texte->size());
    QVERIFY2(zoneTexte.left() >= 0 && zoneTexte.right() <= fenetre.right(),
             qPrintable(QStringLiteral("%1..%2").arg(zoneTexte.left()).arg(zoneTexte.right())));
    // A non-zero maximum means some content is wider than its area, even if no bar is displayed.
    for (const QAbstractScrollArea *zone : banc.fenetre->findChildren<QAbstractScrollArea *>())
        if (zone->isVisible())
            QVERIFY2(zone->horizontalScrollBar()->maximum() == 0 && !zone->horizontalScrollBar()->isVisible(),
                     qPrintable(zone->objectName()));
    QList<QWidget *> controles{champ};
    for (QAbstractButton *bouton : banc.fenetre->findChildren<QAbstractButton *>())
        if (bouton->isVisible())
            controles << bouton;
    // Keeps the loop below from passing on a screen that has lost its buttons.
    QVERIFY(controles.size() >= 3);
    // Every control, brought into view as the focus would bring it, lies whole in the window
    // (once the page has taken the banner's height).
    const auto amenerALaVue = [&](QWidget *controle) {
        // Goes up through all the ancestors, since scroll areas can be nested and each one has to
        // bring the control into view.
        for (QWidget *parent = controle->parentWidget(); parent; parent = parent->parentWidget())
            if (auto *defilee = qobject_cast<QScrollArea *>(parent))
                defilee->ensureWidgetVisible(controle, 0, 0);
        return dansLaFenetre(controle);
    };
    // Each retry scrolls again before measuring, which leaves the page time to grow by the
    // banner's height.
    for (QWidget *controle : controles)
        QTRY_VERIFY2(amenerALaVue(controle), qPrintable(controle->objectName()));
    // The screen still answers: the field takes a new code.
    QTRY_VERIFY(champ->isEnabled());
    champ->clear();
    QTest::keyClicks(champ, QStringLiteral("11112222"));
    QCOMPARE(champ->text(), QStringLiteral("11112222"));
}

// Names of one long word from the site, on each screen they reach: the screen stays inside the
// window's width, every control in reach.
void TestFenetreBoutEnBout::longsNomsDuSite()
{
    // 300 wide letters without a space offer no place to break a line between words, the hardest
    // case for a layout 480 pixels wide.
    const QString jeton(300, u'W');
    Banc banc;
    banc.site.route("POST", "/api/acces/espace")
        .corps(QJsonObject{{"espace", QJsonObject{{"id", "e1"}, {"libelle", jeton}}},
                           {"membres", QJsonArray{QJsonObject{{"id", "m1"}, {"prenom", jeton}, {"role", jeton}},
                                                  QJsonObject{{"id", "m2"}, {"prenom", "Léo"}}}}});
    QJsonObject etat = etatClaire;
    // `value` returns a copy, so the profile has to be changed and then put back into `etat`. The
    // shared `etatClaire` stays as it is for the other tests.
    QJsonObject profil = etat.value("profil").toObject();
    profil.insert("prenom", jeton);
    etat.insert("profil", profil);
    etat.insert("pouvoirs", QJsonObject{{"administrateur", true}, {"role", jeton}, {"offre", jeton}});
    banc.site.route("GET", "/api/etat").corps(etat);
    banc.site.route("GET", "/api/marche").corps(QJsonObject{{"instruments", QJsonArray{QJsonObject{
        {"symbole", jeton}, {"nom", jeton}, {"secteur", jeton}, {"prix", 3}}}}});
    banc.site.route("GET", "/api/carte").corps(QJsonObject{{"carte", QJsonObject{
        {"id", "c1"}, {"titulaire", jeton}, {"banque", jeton}, {"emetteur", jeton}, {"numero_masque", jeton}}}});
    banc.ouvrir();
    QVERIFY(QTest::qWaitForWindowExposed(banc.fenetre.get()));

    const QRect fenetre = banc.fenetre->rect();
    // Returns an empty text when the screen fits, otherwise the first offender and its position.
    // Compared with `QString()` under `QTRY_COMPARE`, it is run again until the layout settles,
    // and a failure prints the culprit.
    const auto verifierEcran = [&](const char *ecran) {
        for (const QAbstractScrollArea *zone : banc.fenetre->findChildren<QAbstractScrollArea *>())
            if (zone->isVisible() && zone->horizontalScrollBar()->maximum() != 0)
                return QStringLiteral("%1: %2 scrolls sideways").arg(ecran, zone->objectName());
        for (QWidget *controle : banc.fenetre->findChildren<QWidget *>()) {
            if (!controle->isVisible() || controle->focusPolicy() == Qt::NoFocus)
                continue;
            // Scroll areas were judged by their bars in the loop above; here it is the turn of the
            // controls inside them.
            if (qobject_cast<QAbstractScrollArea *>(controle) || controle->parentWidget() == nullptr)
                continue;
            for (QWidget *parent = controle->parentWidget(); parent; parent = parent->parentWidget())
                if (auto *defilee = qobject_cast<QScrollArea *>(parent))
                    defilee->ensureWidgetVisible(controle, 0, 0);
            // `QRect::right()` is left + width - 1. In a window 480 wide, a control at 0 may be
            // 480 wide (right edge 479), while 481 is reported.
            const QRect zone(controle->mapTo(banc.fenetre.get(), QPoint(0, 0)), controle->size());
            if (zone.left() < 0 || zone.right() > fenetre.right())
                return QStringLiteral("%1: %2 at %3..%4").arg(ecran, controle->objectName()).arg(zone.left()).arg(zone.right());
        }
        return QString();
    };
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);
    auto *champ = banc.enfant<QLineEdit>(QStringLiteral("champCodeEspace"));
    QTest::keyClicks(champ, QStringLiteral("48151623"));
    cliquer(banc.enfant(QStringLiteral("boutonContinuer")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::choixMembre);
    QTRY_COMPARE(verifierEcran("choix du membre"), QString());
    cliquer(banc.enfant(QStringLiteral("tuileMembre0")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codePersonnel);
    QTRY_VERIFY(banc.enfant(QStringLiteral("paveCodePersonnel")));
    QTRY_COMPARE(verifierEcran("code personnel"), QString());
    taper(banc, QStringLiteral("paveCodePersonnel"), codePersonnel);
    cliquer(banc.enfant(QStringLiteral("paveCodePersonnel"))->findChild<QWidget *>(QStringLiteral("toucheValider")));
    QTRY_COMPARE(banc.etape(), EtapeOuverture::ouvert);
    QTRY_VERIFY(banc.enfant(QStringLiteral("ongletSession")) && banc.enfant(QStringLiteral("ongletSession"))->isVisible());
    // The label must keep the whole name as its text, however little of it can be drawn.
    QTRY_COMPARE(banc.enfant<QLabel>(QStringLiteral("prenomEntete"))->text(), jeton);
    QTRY_COMPARE(verifierEcran("session"), QString());
    for (const auto &[index, onglet] : {std::pair{1, "ongletMarche"}, {2, "ongletCarte"}, {3, "ongletProfil"}}) {
        choisirOnglet(banc, index, QString::fromLatin1(onglet));
        QTRY_COMPARE(verifierEcran(onglet), QString());
    }
}

void TestFenetreBoutEnBout::aucunSecretNeSortNiNeResteSurLeDisque()
{
    // Declared outside the capture's block: its folder must outlive the window, to be searched at
    // the end.
    Banc banc;
    const QList<QByteArray> secrets = formesDesSecrets();
    QByteArray sessionConnectee;
    QByteArray sortie;
    {
        // Starts before the window is built, so that anything printed during construction and
        // opening is searched too.
        CaptureDeSortie capture;
        banc.ouvrir();
        allerJusquALEspace(banc, QStringLiteral("48151623"), 0, codePersonnel);
        // The connected member's cookie reaches the file with the save its answer scheduled.
        const auto lireSession = [&banc] {
            QFile session(banc.fichierSession());
            return session.open(QIODevice::ReadOnly) ? session.readAll() : QByteArray();
        };
        QTRY_VERIFY(lireSession().contains(temoinSession.mid(temoinSession.indexOf('=') + 1)));
        // Copied now because the logout further down removes the file.
        sessionConnectee = lireSession();

        choisirOnglet(banc, 2, QStringLiteral("ongletCarte"));
        QTRY_VERIFY(banc.enfant(QStringLiteral("boutonAfficherNumero")));
        cliquer(banc.enfant(QStringLiteral("boutonAfficherNumero")));
        auto *bloc = banc.enfant(QStringLiteral("ongletCarte"));
        QTRY_VERIFY(bloc->findChild<QWidget *>(QStringLiteral("touche0")));
        for (const QChar chiffre : codeCarte)
            cliquer(bloc->findChild<QWidget *>(QStringLiteral("touche") + chiffre));
        QWidget *valider = bloc->findChild<QWidget *>(QStringLiteral("toucheValider"));
        // The keypad may move on by itself after the last digit, so the button is clicked only if
        // it is still there and usable. `cliquer` would fail on a missing one.
        if (valider && valider->isVisible() && valider->isEnabled())
            QTest::mouseClick(valider, Qt::LeftButton, {}, valider->rect().center());
        QLabel *numero = nullptr;
        QTRY_VERIFY((numero = banc.enfant<QLabel>(QStringLiteral("numeroComplet"))) && numero->isVisible());
        // Plain and narrow no-break spaces are both removed, so the comparison bears on the digits
        // and not on how they are grouped.
        QCOMPARE(QString(numero->text()).remove(u' ').remove(u'\u202F'), QString(numeroComplet).remove(u' '));

        seDeconnecter(banc);
        QTRY_VERIFY(!QFile::exists(banc.fichierSession()));
        // Destroyed while the capture is still running, so that whatever the window prints or
        // writes as it closes is covered by the checks below.
        banc.fenetre.reset();
        sortie = capture.rendre();
    }

    // The reveal really sent the code, and the site really set both cookies.
    QCOMPARE(objetDe(banc.site.requetes("/api/carte/reveler").constFirst().corps).value("pin").toString(), codeCarte);
    // Without these two checks the search could pass simply because the secrets had never been in
    // play.
    QVERIFY(banc.site.requetes("/api/etat").constFirst().enTete("cookie").contains(temoinSession));

    QVERIFY2(trouves(sortie, secrets).isEmpty(), trouves(sortie, secrets).join(", ").constData());

    // The session file holds the cookies by design, and nothing else secret.
    QVERIFY(sessionConnectee.contains(temoinSession.mid(temoinSession.indexOf('=') + 1)));
    // Leaves out the two cookie values, first in the list. The personal code, the card number and
    // the card code remain forbidden in this file.
    const QList<QByteArray> horsTemoins = secrets.mid(2);
    QVERIFY2(trouves(sessionConnectee, horsTemoins).isEmpty(), trouves(sessionConnectee, horsTemoins).join(", ").constData());

    // After the logout the full list applies, cookies included, to whatever is left in the folder.
    // Hidden files and subfolders are searched as well, where a temporary copy of the session
    // could remain.
    QDirIterator fichiers(banc.repertoire.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (fichiers.hasNext()) {
        QFile fichier(fichiers.next());
        QVERIFY(fichier.open(QIODevice::ReadOnly));
        const QByteArray contenu = fichier.readAll();
        QVERIFY2(trouves(contenu, secrets).isEmpty(), qPrintable(fichier.fileName()));
    }
}

QTEST_MAIN(TestFenetreBoutEnBout)
#include "test_fenetre_bout_en_bout.moc"
