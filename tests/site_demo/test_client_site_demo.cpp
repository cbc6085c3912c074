// The demo site driven by the program's own server client and opening state machine, over real
// HTTPS, trusting only the authority the site made when it started.

#include "acces_serveur/api.h"
#include "client_de_test.h"
#include "json_tests.h"
#include "json/lecteurs.h"
#include "donnees/modeles.h"
#include "noyau/ouverture.h"
#include "donnees/regle_versions.h"
#include "site_demo_en_cours.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;
using Optionnel = std::optional<QString>;
using Appel = std::function<QCoro::Task<QJsonObject>(ClientVelmarin &)>;
// These types go into the columns of the data tables, which hold their values as QVariant;
// addColumn and QFETCH need them known to the meta-type system.
Q_DECLARE_METATYPE(Appel)
Q_DECLARE_METATYPE(site::PolitiqueVersion)
Q_DECLARE_METATYPE(VerdictMiseAJour)

namespace {

// Opens the space « Famille Martin », to which m-claire, m-leo, m-ines and m-jules belong. Its
// length is the longueurCode of 8 that the site gives for the type "familial".
constexpr auto codeMartin = "48151623";
// The site's answer when no member is connected, before a login as after a logout. It is compared
// whole, so accents and punctuation must match the site's text exactly.
const QString sansSession =
    QStringLiteral("Session expirée ou absente : reconnectez-vous avec votre code personnel.");
// The site's answer when the space's cookie is absent or past its end. The apostrophes are
// typographic ones, and the comparison depends on them.
const QString espaceFerme = QStringLiteral(
    "L’espace n’est plus ouvert sur cet appareil : saisissez de nouveau le code de l’espace.");

// The address and the authorities are read from the running site, so it must be started first. Two
// clients given the same directory use the same session file, which is how dureeDuTemoinDEspace
// plays a restart of the program.
ReglagesClient reglagesPour(const SiteDemoEnCours &site, const QString &repertoire)
{
    return ReglagesClient{.base = site.base(), .autorites = site.autorites(), .repertoire = repertoire,
                          .delais = DelaisClient{}};
}

// A client of the demo site whose session file lives in a directory of its own.
class ClientDemo
{
public:
    // Members are initialised in the order of their declaration, so the directory already exists
    // when its path is read here.
    explicit ClientDemo(const SiteDemoEnCours &site) : client(reglagesPour(site, repertoire.path())) {}

    QTemporaryDir repertoire;   // outlives the client: declared first
    ClientVelmarin client;
};

// Gives the first cookie of that name, or null when the jar has none. The pointer leads into the
// jar's list, which the next answer may change: use it before sending another request and look the
// cookie up again afterwards.
const Temoin *temoin(ClientVelmarin &client, const QString &nom)
{
    for (const Temoin &t : client.entrepot().temoins())
        if (t.nom == nom)
            return &t;
    return nullptr;
}

// Seconds left before the cookie expires.
qint64 resteDe(const Temoin &t)
{
    // Rounded towards zero and shrinking while the test runs, hence the tolerance of 5 seconds in
    // the callers. A 1800 s cookie read 1.2 s after it was set gives 1798, which is 2 away from
    // the expected value.
    return std::chrono::duration_cast<std::chrono::seconds>(t.expireLe - maintenant()).count();
}

// The three sources of the connected space, started together as the connected screen does.
QCoro::Task<std::array<Issue, 3>> troisSources(ClientVelmarin &client)
{
    // A QCoro task starts running when it is called, up to its first suspension. The three
    // requests are thus under way before the first co_await below; awaiting each one where it is
    // called would send them one after the other.
    QCoro::Task<Issue> etat = capter(client.etat());
    QCoro::Task<Issue> marche = capter(client.marche());
    QCoro::Task<Issue> carte = capter(client.carte());
    std::array<Issue, 3> issues;
    // The places in the array are fixed by this order, whichever answer comes first: 0 is the
    // state, 1 the market, 2 the card. The tests read them by these indexes.
    issues[0] = co_await std::move(etat);
    issues[1] = co_await std::move(marche);
    issues[2] = co_await std::move(carte);
    co_return issues;
}

// Runs an event loop until the task ends, so the network answers and the state changes are handled
// before the caller's next line reads the result.
void finir(QCoro::Task<> &&tache)
{
    QCoro::waitFor(std::move(tache));
}

QString nomEtape(EtapeOuverture etape)
{
    // Indexed by the enumerator's integer value, so the names must keep the order of
    // EtapeOuverture: 0 gives "verifierVersion" and 5 gives "bloque". A step added to the enum
    // needs its name at the same place here.
    static const char *const noms[] = {"verifierVersion", "codeEspace", "choixMembre",
                                       "codePersonnel", "ouvert", "bloque"};
    return QString::fromLatin1(noms[int(etape)]);
}

// Notified states, written as their step with " …" while loading.
class Journal
{
public:
    explicit Journal(Ouverture &ouverture)
    {
        // The state is read during the signal, so each notification is written down as it was at
        // that moment, even when the step is the same as before. The connection lives as long as
        // the Ouverture while the lambda writes into this Journal: the Journal must still exist
        // whenever a change is notified.
        QObject::connect(&ouverture, &Ouverture::change, &ouverture, [this, &ouverture] {
            m_etapes.append(nomEtape(ouverture.etat().etape) + (ouverture.etat().chargement ? " …" : ""));
        });
    }

    // What was notified since the last call.
    QStringList lire() { return std::exchange(m_etapes, {}); }

private:
    QStringList m_etapes;
};

#ifdef Q_OS_LINUX
// The session file's replacements as the file system sees them: every save renames a new file onto
// it, so each rename is one save that reached the disk.
class CompteurDeSauvegardes
{
public:
    // Non-blocking, so that lire() can empty the queue and come back instead of waiting for a save
    // that may never come.
    explicit CompteurDeSauvegardes(const QString &dossier)
        : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The directory is watched, not the file: a rename puts another file under the name, and a
        // watch on the former file would not follow it. The session file may also not exist yet at
        // this point.
        if (m_inotify >= 0)
            inotify_add_watch(m_inotify, QFile::encodeName(dossier).constData(), IN_MOVED_TO);
    }
    ~CompteurDeSauvegardes()
    {
        if (m_inotify >= 0)
            ::close(m_inotify);
    }
    // Without a descriptor lire() would give 0, which reads like "no save"; the test therefore
    // checks this before it counts.
    bool pret() const { return m_inotify >= 0; }

    // The saves since the last call.
    int lire()
    {
        int sauvegardes = 0;
        // The bytes are read below as inotify_event structures, so the buffer needs their
        // alignment, which a plain char array does not promise.
        alignas(inotify_event) char tampon[8192];
        for (;;) {
            const ssize_t lus = ::read(m_inotify, tampon, sizeof tampon);
            // An empty queue makes the non-blocking read fail with -1, which is the normal way out
            // of the loop.
            if (lus <= 0)
                return sauvegardes;
            for (ssize_t i = 0; i < lus;) {
                const auto *evenement = reinterpret_cast<const inotify_event *>(tampon + i);
                // The directory sees other names too, so the saves are recognised by the name the
                // rename ends on. An event with a len of 0 carries no name to compare.
                if (evenement->len > 0 && qstrcmp(evenement->name, "temoins.json") == 0)
                    ++sauvegardes;
                // Events have no fixed size: a header, then len bytes of name with its padding.
                // For "temoins.json", 12 characters and the final zero are padded to 16, so the
                // next event starts 16 + 16 = 32 bytes further.
                i += static_cast<ssize_t>(sizeof(inotify_event) + evenement->len);
            }
        }
    }

private:
    int m_inotify;
};
#endif

// A person reading a screen or typing a code: longer than the delay between a change and its save.
void pauseDUtilisateur()
{
    // One and a half times the save delay, multiplied before dividing so that the integer division
    // loses less than a millisecond. qWait keeps handling events meanwhile, where a plain sleep
    // would hold back whatever waits on the event loop.
    QTest::qWait(int(Entrepot::delaiSauvegarde.count()) * 3 / 2);
}

} // namespace

// Each test starts a site and a client directory of its own, so wrong-code counts, cookies and
// clock jumps do not pass from one test or data row to the next.
class TestClientSiteDemo : public QObject
{
    Q_OBJECT

private slots:
    // Locations asked of QStandardPaths now lead to test folders, away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ouvertureComplete();
    void dureeDuTemoinDEspace_data();
    void dureeDuTemoinDEspace();
    void refus_data();
    void refus();
    void verrouillageDuProfil();
    void ouvertureParLaMachine();
    void sauvegardesParConnexion();
    void espacesParticuliers_data();
    void espacesParticuliers();
    void politiqueDeVersion_data();
    void politiqueDeVersion();
};

// One session through the client's calls alone, without the state machine. The order counts:
// opening the space gives the cookie that typeCodeMembre and connecterMembre require, and
// connecting a member gives the one that the three sources and the card require.
void TestClientSiteDemo::ouvertureComplete()
{
    SiteDemoEnCours site;
    ClientDemo demo(site);
    ClientVelmarin &client = demo.client;

    const Issue version = attendre(client.version());
    QVERIFY2(!version.erreur, qPrintable(version.message()));
    const DecisionMiseAJour decision = deciderMiseAJour(*version.objet);
    // A site started without a policy asks for no update, yet still names the version it serves.
    QCOMPARE(decision.verdict, VerdictMiseAJour::rien);
    QCOMPARE(decision.versionServie, Optionnel("5.0.8"));
    QVERIFY(version.objet->value("reference").isString());

    const Issue types = attendre(client.typesDeCompte());
    QVERIFY2(!types.erreur, qPrintable(types.message()));
    const QList<QJsonObject> listeTypes =
        json::listeDeCartes(types.objet->value("page").toObject().value("types"));
    QCOMPARE(listeTypes.size(), 5);
    const TypeDeCompte familial = TypeDeCompte::depuisJson(listeTypes.first());
    QCOMPARE(familial.cle, QStringLiteral("familial"));
    QCOMPARE(familial.libelle, QStringLiteral("Famille"));
    QCOMPARE(familial.longueurCode, std::optional<std::int64_t>(8));
    QVERIFY(familial.description && familial.pictogramme);

    const Issue espace = attendre(client.ouvrirEspace(QString::fromLatin1(codeMartin), true, "familial"));
    QVERIFY2(!espace.erreur, qPrintable(espace.message()));
    const std::optional<OuvertureEspace> ouverte = OuvertureEspace::depuisJson(*espace.objet);
    QVERIFY(ouverte);
    QCOMPARE(ouverte->espace.libelle, QStringLiteral("Famille Martin"));
    QVERIFY(ouverte->espace.ouvreLApplicationFamiliale());
    QVERIFY(ouverte->appareilMemorise);
    QStringList prenoms;
    for (const Membre &membre : ouverte->membres)
        prenoms.append(membre.prenom);
    // The order matters as well as the names: the checks that follow take Claire at index 0 and
    // Jules at index 3.
    QCOMPARE(prenoms, QStringList({"Claire", "Léo", "Inès", "Jules"}));
    QVERIFY(ouverte->membres[0].admin);
    // Jules has no personal code, which is why refus_data expects a refusal of its own for him.
    QVERIFY(!ouverte->membres[3].aUnCode);
    const Temoin *temoinEspace = temoin(client, "velmarin_espace");
    QVERIFY(temoinEspace);
    QCOMPARE(temoinEspace->domaine, QStringLiteral("127.0.0.1"));
    QVERIFY(temoinEspace->securise);
    // The save comes some time after the answer that changed the cookies, so the file is waited
    // for rather than checked once.
    QTRY_VERIFY(QFile::exists(client.entrepot().fichier()));

    const Issue longueur = attendre(client.typeCodeMembre("m-ines"));
    QVERIFY2(!longueur.erreur, qPrintable(longueur.message()));
    // The length belongs to the member, not to the space: 6 here for Inès, while Claire's is 4 in
    // dureeDuTemoinDEspace.
    QCOMPARE(json::entier(longueur.objet->value("longueur")), 6);
    QCOMPARE(json::texte(longueur.objet->value("code_type")), Optionnel("chiffres"));

    const Issue connexion = attendre(client.connecterMembre(TexteSecret("246810"), "m-ines"));
    QVERIFY2(!connexion.erreur, qPrintable(connexion.message()));
    const Temoin *temoinMembre = temoin(client, "velmarin_membre");
    QVERIFY(temoinMembre);
    // The member's cookie lasts 30 minutes, 1800 seconds, although the space was opened with the
    // device remembered.
    QVERIFY(qAbs(resteDe(*temoinMembre) - 30 * 60) <= 5);

    const std::array<Issue, 3> sources = QCoro::waitFor(troisSources(client));
    for (const Issue &source : sources)
        QVERIFY2(!source.erreur, qPrintable(source.message()));
    // Reading the objects directly is allowed because the loop above stopped the test on any
    // source that came back with an error.
    const QJsonObject &etat = *sources[0].objet;
    const std::optional<Profil> profil = Profil::depuisJson(json::carteDe(etat.value("profil")));
    QVERIFY(profil);
    QCOMPARE(profil->prenom, QStringLiteral("Inès"));
    QCOMPARE(profil->age, std::optional<std::int64_t>(15));
    QCOMPARE(profil->deviseAffichage, QStringLiteral("EUR"));
    QVERIFY(Pouvoirs::depuisJson(etat.value("pouvoirs")).mineur);
    const QJsonObject bord = json::carteDe(etat.value("bord"));
    QVERIFY(json::decimal(bord.value("capitaux")) > 0);
    QCOMPARE(json::listeDeCartes(bord.value("positions")).size(), 3);
    int instruments = 0;
    for (const QJsonObject &objet : json::listeDeCartes(sources[1].objet->value("instruments"))) {
        const std::optional<Instrument> instrument = Instrument::depuisJson(objet);
        QVERIFY(instrument && instrument->prix > 0 && instrument->secteur);
        ++instruments;
    }
    // The loop alone would accept an empty list; the count makes sure the checks on price and
    // sector really ran.
    QCOMPARE(instruments, 12);
    const CarteBancaire carte = CarteBancaire::depuisJson(sources[2].objet->value("carte"));
    // The last four digits are those of the full number revealed further down.
    QCOMPARE(carte.numeroMasque, QStringLiteral("•••• •••• •••• 9124"));
    QCOMPARE(carte.titulaire, Optionnel("Inès Martin"));
    QCOMPARE(carte.gammeAffichee(), Optionnel("ADO"));
    QVERIFY(!carte.gelee());
    QCOMPARE(carte.plafond, std::optional<double>(200));

    // The card has its own code and its own count of tries, apart from the member's personal code.
    // The wrong one comes first, to show that two tries remain and that the right code still works
    // after an error.
    const Issue faux = attendre(client.revelerCarte(TexteSecret("0000")));
    QVERIFY(faux.erreur);
    QCOMPARE(faux.message(), QStringLiteral("Code de carte incorrect. Il reste 2 essais."));
    QVERIFY(!faux.erreur->reessayable());
    const Issue juste = attendre(client.revelerCarte(TexteSecret("7734")));
    QVERIFY2(!juste.erreur, qPrintable(juste.message()));
    QCOMPARE(json::texte(json::carteDe(juste.objet->value("carte")).value("numero")), Optionnel("9999 0417 3358 9124"));

    const Issue sortie = attendre(client.deconnecter());
    QVERIFY2(!sortie.erreur, qPrintable(sortie.message()));
    // The site expires both cookies, and the jar drops them.
    QVERIFY(client.entrepot().temoins().isEmpty());
    // The two messages differ because the two calls need different cookies: the state needs the
    // member's, the code length needs the space's. Both are gone.
    QCOMPARE(attendre(client.etat()).message(), sansSession);
    QCOMPARE(attendre(client.typeCodeMembre("m-ines")).message(), espaceFerme);
}

void TestClientSiteDemo::dureeDuTemoinDEspace_data()
{
    QTest::addColumn<bool>("seSouvenir");
    QTest::addColumn<qint64>("duree");

    // 30 days are 2,592,000 seconds. The first factor is a qint64 because the value streamed into
    // a row must have exactly the column's type.
    QTest::newRow("appareil mémorisé") << true << qint64(30) * 24 * 3600;
    QTest::newRow("session courte") << false << qint64(30) * 60;
}

void TestClientSiteDemo::dureeDuTemoinDEspace()
{
    QFETCH(bool, seSouvenir);
    QFETCH(qint64, duree);

    SiteDemoEnCours site;
    ClientDemo demo(site);
    const Issue espace = attendre(demo.client.ouvrirEspace(QString::fromLatin1(codeMartin), seSouvenir, "familial"));
    QVERIFY2(!espace.erreur, qPrintable(espace.message()));
    // The site repeats the choice in its answer, so the screen can rely on what was granted rather
    // than on what was asked.
    QCOMPARE(json::booleen(espace.objet->value("appareil_memorise")), seSouvenir);
    const Temoin *t = temoin(demo.client, "velmarin_espace");
    QVERIFY(t);
    QVERIFY2(qAbs(resteDe(*t) - duree) <= 5, qPrintable(QString::number(resteDe(*t))));

    // The program started again on this device, once the save the answer scheduled is written, finds
    // the space still open through its session file.
    QTRY_VERIFY(!demo.client.entrepot().sauvegardeProgrammee());
    // A second client on the same directory stands for the restarted program. It receives nothing
    // from the first one except through the file, hence the wait for the pending save above and
    // the explicit charger() below.
    ClientVelmarin suivant(reglagesPour(site, demo.repertoire.path()));
    suivant.entrepot().charger();
    // One cookie, the space's: no member has connected yet.
    QCOMPARE(suivant.entrepot().temoins().size(), 1);
    const Issue longueur = attendre(suivant.typeCodeMembre("m-claire"));
    QVERIFY2(!longueur.erreur, qPrintable(longueur.message()));
    QCOMPARE(json::entier(longueur.objet->value("longueur")), 4);
    QVERIFY(!attendre(suivant.connecterMembre(TexteSecret("2580"), "m-claire")).erreur);

    // Once the site's clock passes the cookie's end, the space is closed there too.
    site.avancer(std::chrono::seconds(duree + 1));
    // The site's clock stands one second past the cookie's whole life: 1801 seconds for the short
    // session, 2,592,001 for the remembered device.
    QCOMPARE(attendre(suivant.typeCodeMembre("m-claire")).message(), espaceFerme);
}

void TestClientSiteDemo::refus_data()
{
    QTest::addColumn<int>("preparation");   // 0: nothing, 1: the space open, 2: Claire connected
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QString>("message");

    // A bare lambda has a type of its own and would not match the column; this turns each one into
    // an Appel before it is streamed into the row.
    const auto appel = [](auto f) { return Appel(f); };
    QTest::newRow("code d’espace inconnu")
        << 0 << appel([](ClientVelmarin &c) { return c.ouvrirEspace("00000000", true, "familial"); })
        << "Code d’espace inconnu. Vérifiez le code reçu à la création de l’espace, puis réessayez.";
    // The space code is a valid one, so the refusal can come from the account type alone.
    QTest::newRow("type de compte inconnu")
        << 0 << appel([](ClientVelmarin &c) { return c.ouvrirEspace(codeMartin, true, "martien"); })
        << "Ce type de compte n’existe pas sur le site.";
    QTest::newRow("longueur sans espace ouvert")
        << 0 << appel([](ClientVelmarin &c) { return c.typeCodeMembre("m-claire"); }) << espaceFerme;
    QTest::newRow("membre d’un autre espace")
        << 1 << appel([](ClientVelmarin &c) { return c.typeCodeMembre("e-nora"); })
        << "Ce membre n’appartient pas à cet espace.";
    // The personal code is Claire's right one: without the space's cookie it does not help.
    QTest::newRow("connexion sans espace ouvert")
        << 0 << appel([](ClientVelmarin &c) { return c.connecterMembre(TexteSecret("2580"), "m-claire"); }) << espaceFerme;
    QTest::newRow("code personnel faux")
        << 1 << appel([](ClientVelmarin &c) { return c.connecterMembre(TexteSecret("0000"), "m-claire"); })
        << "Code personnel incorrect. Il reste 4 essais avant le verrouillage du profil.";
    QTest::newRow("membre sans code")
        << 1 << appel([](ClientVelmarin &c) { return c.connecterMembre(TexteSecret("0000"), "m-jules"); })
        << "Jules n’a pas encore de code personnel : un parent le crée depuis l’espace familial, sur le site.";
    QTest::newRow("état sans membre connecté")
        << 1 << appel([](ClientVelmarin &c) { return c.etat(); }) << sansSession;
    QTest::newRow("marché sans session") << 0 << appel([](ClientVelmarin &c) { return c.marche(); }) << sansSession;
    QTest::newRow("carte sans session") << 0 << appel([](ClientVelmarin &c) { return c.carte(); }) << sansSession;
    QTest::newRow("révélation sans session")
        << 0 << appel([](ClientVelmarin &c) { return c.revelerCarte(TexteSecret("4821")); }) << sansSession;
    // Logging out with nothing open is answered as an error, not as a silent success.
    QTest::newRow("déconnexion sans session")
        << 0 << appel([](ClientVelmarin &c) { return c.deconnecter(); })
        << "Aucune session n’est ouverte sur cet appareil : il n’y a rien à fermer.";
    // Claire is connected here so that a missing session cannot be the reason for the refusal.
    QTest::newRow("chemin inconnu") << 2 << appel([](ClientVelmarin &c) { return c.get("/api/inconnu"); })
                                    << "Ce chemin n’existe pas sur le site.";
    QTest::newRow("mauvaise méthode")
        << 0 << appel([](ClientVelmarin &c) { return c.get("/api/acces/espace"); })
        << "Cette opération s’appelle avec la méthode POST.";
    QTest::newRow("membre manquant")
        << 0 << appel([](ClientVelmarin &c) { return c.post("/api/acces/espace", QJsonObject{{"code_espace", "1"}}); })
        << "La demande est incomplète : il manque « type_compte ».";
}

void TestClientSiteDemo::refus()
{
    QFETCH(int, preparation);
    QFETCH(Appel, appel);
    QFETCH(QString, message);

    // A fresh site for each row keeps the number of tries in the messages exact: the wrong
    // personal code is the first one, so 4 of the 5 remain.
    SiteDemoEnCours site;
    ClientDemo demo(site);
    // The levels build on each other: 2 also opens the space, without which the member could not
    // connect.
    if (preparation >= 1)
        QVERIFY(!attendre(demo.client.ouvrirEspace(codeMartin, false, "familial")).erreur);
    if (preparation >= 2)
        QVERIFY(!attendre(demo.client.connecterMembre(TexteSecret("2580"), "m-claire")).erreur);

    const Issue issue = attendre(appel(demo.client));
    QVERIFY(issue.erreur);
    QCOMPARE(issue.message(), message);
    // The site has decided, so sending the same request again is not offered.
    QVERIFY(!issue.erreur->reessayable());
    // A refusal keeps the session the device already had.
    QCOMPARE(temoin(demo.client, "velmarin_espace") != nullptr, preparation >= 1);
}

void TestClientSiteDemo::verrouillageDuProfil()
{
    SiteDemoEnCours site;
    ClientDemo demo(site);
    QVERIFY(!attendre(demo.client.ouvrirEspace(codeMartin, false, "familial")).erreur);
    // Four wrong codes, tries 1 to 4, are refused with the profile still open. The fifth, after
    // the loop, is the one that locks it and changes the message.
    for (int essai = 1; essai < 5; ++essai)
        QVERIFY(attendre(demo.client.connecterMembre(TexteSecret("9999"), "m-leo")).message().startsWith("Code personnel incorrect"));
    QCOMPARE(attendre(demo.client.connecterMembre(TexteSecret("9999"), "m-leo")).message(),
             QStringLiteral("Code personnel incorrect. Après 5 codes erronés de suite, ce profil est verrouillé "
                            "pendant 15 minutes."));
    // The right code this time: while the lock lasts it is refused like any other.
    QCOMPARE(attendre(demo.client.connecterMembre(TexteSecret("1357"), "m-leo")).message(),
             QStringLiteral("Ce profil est verrouillé après 5 codes erronés de suite. Réessayez dans 15 minutes."));
    // Exactly 15 minutes are enough to lift the lock. The space was opened for a short session of
    // 30 minutes, so its cookie is still good and the member can connect without opening it again.
    site.avancer(15min);
    QVERIFY(!attendre(demo.client.connecterMembre(TexteSecret("1357"), "m-leo")).erreur);
    const std::array<Issue, 3> sources = QCoro::waitFor(troisSources(demo.client));
    QVERIFY(!sources[2].erreur);
    // Léo's card is frozen.
    QVERIFY(CarteBancaire::depuisJson(sources[2].objet->value("carte")).gelee());
}

// The whole opening through the state machine, as the window would run it.
void TestClientSiteDemo::ouvertureParLaMachine()
{
    SiteDemoEnCours site;
    ClientDemo demo(site);
    Ouverture ouverture(demo.client);
    Journal journal(ouverture);
    // Follows the machine's current state, so the checks after each call see what that call
    // changed without asking for it again.
    const EtatOuverture &etat = ouverture.etat();

    finir(ouverture.demarrer());
    // The journal lists notifications, not distinct steps, so a step notified twice while loading
    // appears twice.
    QCOMPARE(journal.lire(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));
    QVERIFY(!etat.erreur && !etat.message);
    QCOMPARE(etat.types.size(), 5);
    QCOMPARE(etat.types.first().cle, QStringLiteral("familial"));
    QCOMPARE(etat.miseAJour->verdict, VerdictMiseAJour::rien);
    QCOMPARE(etat.referenceServie, Optionnel("demo-locale-5.0.8"));

    finir(ouverture.ouvrirAvecCodeEspace(codeMartin, true, "familial"));
    QCOMPARE(journal.lire(), QStringList({"codeEspace …", "choixMembre"}));
    QVERIFY(!etat.erreur);
    QCOMPARE(etat.message, Optionnel("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours."));
    QCOMPARE(etat.espace->libelle, QStringLiteral("Famille Martin"));
    QCOMPARE(etat.membres.size(), 4);
    QCOMPARE(demo.client.entrepot().reprise().libelleEspace, Optionnel("Famille Martin"));

    finir(ouverture.choisirMembre(etat.membres[0]));
    // Neither notification carries the loading mark, unlike those of the code entries. The length
    // and kind of the code are in the state once the task has ended.
    QCOMPARE(journal.lire(), QStringList({"codePersonnel", "codePersonnel"}));
    QCOMPARE(etat.membreChoisi->prenom, QStringLiteral("Claire"));
    QCOMPARE(etat.longueurCodePersonnel, std::optional<std::int64_t>(4));
    QCOMPARE(etat.codeTypeMembre, Optionnel("chiffres"));
    // The message about the recognised device belongs to the previous step and must not follow the
    // user to this one.
    QVERIFY(!etat.message);

    finir(ouverture.validerCodePersonnel(TexteSecret("1111")));
    // A wrong code leaves the machine on the same step, with the chosen member kept, so another
    // code can be tried straight away.
    QCOMPARE(journal.lire(), QStringList({"codePersonnel …", "codePersonnel"}));
    QCOMPARE(etat.erreur, Optionnel("Code personnel incorrect. Il reste 4 essais avant le verrouillage du profil."));

    finir(ouverture.validerCodePersonnel(TexteSecret("2580")));
    QCOMPARE(journal.lire(), QStringList({"codePersonnel …", "ouvert"}));
    QVERIFY(!etat.erreur);
    QCOMPARE(demo.client.entrepot().reprise().dernierMembrePrenom, Optionnel("Claire"));
    const std::array<Issue, 3> sources = QCoro::waitFor(troisSources(ouverture.client()));
    for (const Issue &source : sources)
        QVERIFY2(!source.erreur, qPrintable(source.message()));
    QCOMPARE(Profil::depuisJson(json::carteDe(sources[0].objet->value("profil")))->prenom, QStringLiteral("Claire"));

    // An empty result means there is nothing to tell the user about the logout; otherwise the text
    // is shown as the failure's reason.
    const Optionnel avis = QCoro::waitFor(ouverture.seDeconnecter());
    QVERIFY2(!avis, qPrintable(avis.value_or(QString())));
    QCOMPARE(journal.lire(), QStringList({"ouvert …", "codeEspace"}));
    QVERIFY(!etat.espace && !etat.membreChoisi && etat.membres.isEmpty());
    // What the site said stays: its five types, its decision and its reference.
    QCOMPARE(etat.types.size(), 5);
    QCOMPARE(etat.miseAJour->verdict, VerdictMiseAJour::rien);
    QCOMPARE(etat.referenceServie, Optionnel("demo-locale-5.0.8"));
    QVERIFY(demo.client.entrepot().temoins().isEmpty());
    QVERIFY(!QFile::exists(demo.client.entrepot().fichier()));
    // Asked of the site itself: the session is closed there too, not merely forgotten by the
    // device.
    QCOMPARE(site.site().nombreSessions(), std::size_t(0));

    // The retry of the banner starts over, and the whole opening works again.
    finir(ouverture.demarrer());
    QCOMPARE(journal.lire(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));
    finir(ouverture.ouvrirAvecCodeEspace(codeMartin, false, "familial"));
    QCOMPARE(journal.lire(), QStringList({"codeEspace …", "choixMembre"}));
    // The device is not remembered this time, so the message seen after the first opening must not
    // appear.
    QVERIFY(!etat.message);
}

// The saves of the session file during a whole login at a person's pace, then a refresh of the
// connected space, counted on disk: the site's answers set and renew cookies at nearly every call,
// and each change no longer costs a save of its own on the window's thread.
void TestClientSiteDemo::sauvegardesParConnexion()
{
#ifndef Q_OS_LINUX
    QSKIP("The file system's notifications counted here are Linux's");
#else
    SiteDemoEnCours site;
    ClientDemo demo(site);
    Ouverture ouverture(demo.client);
    const EtatOuverture &etat = ouverture.etat();
    // Set up before demarrer(), otherwise the save made at the start would go unseen.
    CompteurDeSauvegardes compteur(demo.repertoire.path());
    QVERIFY(compteur.pret());

    finir(ouverture.demarrer());
    pauseDUtilisateur();
    const int demarrage = compteur.lire();
    QCOMPARE(demarrage, 1); // the reference the site served

    finir(ouverture.ouvrirAvecCodeEspace(codeMartin, true, "familial"));
    QCOMPARE(etat.etape, EtapeOuverture::choixMembre);
    // Without the pauses the changes of several steps could fall into a single save, and a low
    // count would say nothing about a person's pace.
    pauseDUtilisateur();
    finir(ouverture.choisirMembre(etat.membres[0]));
    pauseDUtilisateur();
    finir(ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("2580"))));
    QCOMPARE(etat.etape, EtapeOuverture::ouvert);
    // The connected space starts its three sources at once.
    for (const Issue &source : QCoro::waitFor(troisSources(ouverture.client())))
        QVERIFY2(!source.erreur, qPrintable(source.message()));
    pauseDUtilisateur();
    const int connexion = compteur.lire();
    // At least one, since the session has to reach the disk; at most two, although the login spans
    // three pauses, each longer than the save delay.
    QVERIFY2(connexion >= 1 && connexion <= 2, qPrintable(QString::number(connexion)));

    for (const Issue &source : QCoro::waitFor(troisSources(ouverture.client())))
        QVERIFY2(!source.erreur, qPrintable(source.message()));
    pauseDUtilisateur();
    const int rafraichissement = compteur.lire();
    QVERIFY2(rafraichissement <= 1, qPrintable(QString::number(rafraichissement)));
    qInfo("sauvegardes du fichier de session : %d au démarrage, %d pour une connexion, %d pour un "
          "rafraîchissement", demarrage, connexion, rafraichissement);

    // What was saved is the connected session: a new start finds the space, the member and both cookies.
    {
        // A new Entrepot reads the file back, so these checks speak of what is on disk and not of
        // what the running client holds in memory.
        Entrepot relu(demo.repertoire.path());
        relu.charger();
        QStringList noms;
        for (const Temoin &t : relu.temoins())
            noms.append(t.nom);
        QVERIFY2(noms.contains("velmarin_espace") && noms.contains("velmarin_membre"), qPrintable(noms.join(u',')));
        QCOMPARE(relu.reprise().dernierMembrePrenom, Optionnel("Claire"));
        QCOMPARE(relu.reprise().libelleEspace, Optionnel("Famille Martin"));
    }

    // A logout leaves no file, and nothing pending writes one back afterwards.
    QVERIFY(!QCoro::waitFor(ouverture.seDeconnecter()));
    QVERIFY(!QFile::exists(demo.client.entrepot().fichier()));
    // Long enough for a save still pending at the logout to have been written.
    pauseDUtilisateur();
    QVERIFY(!QFile::exists(demo.client.entrepot().fichier()));
    // Counts since the refresh, so it covers the logout as well: deleting the file is not a rename
    // and adds nothing.
    QCOMPARE(compteur.lire(), 0);
#endif
}

void TestClientSiteDemo::espacesParticuliers_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<bool>("enregistre");

    QTest::newRow("espace scolaire")
        << "20242025" << "Cet espace est un espace scolaire : il n’ouvre pas l’espace familial." << false;
    // The site accepts this code, so the account type is remembered for the next start although
    // the user still gets an error. The other two rows open nothing and leave nothing behind.
    QTest::newRow("espace sans membre")
        << "11112222"
        << "Cet espace n’a encore aucun membre rattaché. Ouvrez la page d’accès du site pour en créer un." << true;
    QTest::newRow("code inconnu")
        << "12121212" << "Code d’espace inconnu. Vérifiez le code reçu à la création de l’espace, puis réessayez."
        << false;
}

void TestClientSiteDemo::espacesParticuliers()
{
    QFETCH(QString, code);
    QFETCH(QString, erreur);
    QFETCH(bool, enregistre);

    SiteDemoEnCours site;
    ClientDemo demo(site);
    Ouverture ouverture(demo.client);
    finir(ouverture.demarrer());
    // Created after demarrer(), so the list begins with the notifications of the code entry.
    Journal journal(ouverture);
    finir(ouverture.ouvrirAvecCodeEspace(code, true, "familial"));
    QCOMPARE(journal.lire(), QStringList({"codeEspace …", "codeEspace"}));
    QCOMPARE(ouverture.etat().erreur, Optionnel(erreur));
    QCOMPARE(demo.client.entrepot().reprise().typeCompte.has_value(), enregistre);
}

void TestClientSiteDemo::politiqueDeVersion_data()
{
    QTest::addColumn<site::PolitiqueVersion>("politique");
    QTest::addColumn<EtapeOuverture>("etape");
    QTest::addColumn<VerdictMiseAJour>("verdict");
    QTest::addColumn<QString>("faille");

    // A null text stands for "no flaw announced"; the test turns it into an empty optional.
    QTest::newRow("aucune") << site::PolitiqueVersion::aucune << EtapeOuverture::codeEspace << VerdictMiseAJour::rien
                            << QString();
    QTest::newRow("proposer") << site::PolitiqueVersion::proposer << EtapeOuverture::codeEspace
                              << VerdictMiseAJour::proposer << QString();
    // The two ways of imposing an update lead to the same step and verdict; the flaw's text is
    // what tells these rows apart.
    QTest::newRow("imposer par la session")
        << site::PolitiqueVersion::imposerParSession << EtapeOuverture::bloque << VerdictMiseAJour::imposer
        << "Une autre application de l’appareil pouvait reprendre la session d’un membre sans connaître son code.";
    QTest::newRow("imposer par le minimum")
        << site::PolitiqueVersion::imposerParMinimum << EtapeOuverture::bloque << VerdictMiseAJour::imposer
        << "Un programme espion de l’appareil pouvait lire le code de la carte pendant sa saisie.";
}

void TestClientSiteDemo::politiqueDeVersion()
{
    QFETCH(site::PolitiqueVersion, politique);
    QFETCH(EtapeOuverture, etape);
    QFETCH(VerdictMiseAJour, verdict);
    QFETCH(QString, faille);

    SiteDemoEnCours site(politique);
    ClientDemo demo(site);
    Ouverture ouverture(demo.client);
    finir(ouverture.demarrer());
    const EtatOuverture &etat = ouverture.etat();
    QCOMPARE(etat.etape, etape);
    // Being blocked is a step of its own, not an error: the state has stopped loading and carries
    // neither an error nor a message.
    QVERIFY(!etat.chargement && !etat.erreur && !etat.message);
    QCOMPARE(etat.miseAJour->verdict, verdict);
    QCOMPARE(etat.failleSecurite, faille.isNull() ? Optionnel() : Optionnel(faille));
    // A blocked opening must hold no account types, and one that is not blocked must have them.
    QCOMPARE(etat.types.isEmpty(), etape == EtapeOuverture::bloque);
    if (verdict != VerdictMiseAJour::rien) {
        const QString base = site.base();
        // Windows has a link of its own, while Linux is sent to the general download page. Both
        // are expected under the address of the running site, whose port is not known in advance.
        QCOMPARE(etat.miseAJour->lienPour("windows"), Optionnel(base + "/telechargement/windows"));
        QCOMPARE(etat.miseAJour->lienPour("linux"), Optionnel(base + "/telechargement"));
    }
}

// Gives the tests an event loop, which the network and the timers need, without asking for a
// display.
QTEST_GUILESS_MAIN(TestClientSiteDemo)
#include "test_client_site_demo.moc"
