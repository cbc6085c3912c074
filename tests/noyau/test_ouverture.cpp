// The opening state machine driven against the scripted local HTTPS site: every notified state is
// recorded, so each test checks what the screens would have seen, in order.

#include "banc_ouverture.h"

#include "acces_serveur/api.h"
#include "client_de_test.h"
#include "json_tests.h"
#include "site_de_test.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <type_traits>

using namespace std::chrono_literals;
using Optionnel = std::optional<QString>;
using Longueur = std::optional<std::int64_t>;
using Script = std::function<void(Route &)>;
using Operation = std::function<QCoro::Task<>(Ouverture &)>;
// QTest keeps the cells of a data table by meta-type, so each of these types is declared before it
// serves as a column. A Script cell lets a row carry the scripting of a whole route (status, body,
// delay) rather than one value, and an Operation cell the call to make on the machine.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(EtapeOuverture)
Q_DECLARE_METATYPE(VerdictMiseAJour)

using banc::finir;
using banc::nomEtape;

namespace {

// These expected texts are written out in full and compared character for character, typographic
// apostrophes included, so a change of wording in the program must be repeated here. This one is
// also expected inside the disconnection notice, between its opening and closing words.
const QString delaiDepasse = QStringLiteral(
    "Le serveur n’a pas répondu à temps. Réessayez dans un instant : la première demande réveille le "
    "serveur, et elle est toujours la plus lente.");
const QString sansEspace = QStringLiteral("Le serveur a répondu sans espace : ouverture impossible.");
const QString espaceScolaire =
    QStringLiteral("Cet espace est un espace scolaire : il n’ouvre pas l’espace familial.");
const QString aucunMembre = QStringLiteral(
    "Cet espace n’a encore aucun membre rattaché. Ouvrez la page d’accès du site pour en créer un.");
const QString appareilReconnu = QStringLiteral(
    "Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.");
const QString illisible = QStringLiteral("Réponse illisible du serveur (ce n’est pas du JSON).");

// One notified state written short: its step, with " …" while it waits for the server.
QString resume(const EtatOuverture &etat)
{
    // Joining the step and the waiting mark in one string lets a single list comparison check the
    // order of the steps and when loading starts and stops: "codeEspace …" followed by
    // "choixMembre" is a request sent, then answered.
    return nomEtape(etat.etape) + (etat.chargement ? QStringLiteral(" …") : QString());
}

// A null text in a data table stands for an absent value.
Optionnel opt(const QString &texte)
{
    // The test is on null, not on empty: a row writes QString() for a value that must be absent,
    // while "" would ask for a value that is present and empty.
    return texte.isNull() ? std::nullopt : Optionnel(texte);
}

// Tests that fetch a column also named cles hide this function with their local variable, so they
// call it as ::cles. That still finds it, since names of an unnamed namespace are visible from the
// global scope.
QStringList cles(const QList<TypeDeCompte> &types)
{
    QStringList liste;
    for (const TypeDeCompte &type : types)
        liste.append(type.cle);
    return liste;
}

// Expected whenever the site gives no usable list. The order counts, as lists are compared element
// by element.
const QStringList clesParDefaut{"familial", "individuel", "universitaire", "associatif", "scolaire"};


// Served with the version that is also the installed one, 5.0.8, so the decision expected is
// "rien". The reference is a parameter so that a test can tell a second answer from the first, as
// with "ref-2" after a new start.
QJsonObject versionAJour(const QString &reference = QStringLiteral("ref-1"))
{
    return {{"version", "5.0.8"}, {"reference", reference}, {"mise_a_jour", QJsonObject{{"nature", "aucune"}}}};
}

// It carries both a reason and what the flaw would allow. Tests expect "Reprise de session." in
// failleSecurite, which shows that the flaw wins over the reason when both are given.
QJsonObject versionImposee()
{
    return objetDe(R"({"reference": "ref-securite", "mise_a_jour": {"nature": "securite",
        "peut_fermer_session": true, "motif": "Cookies vérifiés.", "faille_permettrait": "Reprise de session."}})");
}

// Two types against five in the default list, so a test sees at once whether the site's answer or
// the fallback reached the state.
const QJsonObject typesDuSite = objetDe(
    R"({"page": {"titre": "Ouvrir", "types": [{"id": "familial", "libelle": "Famille"},
        {"id": "individuel", "libelle": "Solo", "longueur_code": 8}]}})");

// Anna is membre(0) and Bob membre(1). Only Anna has a code_type, which choixDuMembre() needs to
// see the member's own kind used when the answer gives none. The remembered device puts a message
// on the member screen, so a test that needs an empty message must turn it off.
const QJsonObject espaceDuSite = objetDe(
    R"({"espace": {"id": "e-1", "libelle": "Famille Test", "type_compte": "familial"},
        "membres": [{"id": "m-anna", "prenom": "Anna", "code_type": "schema"}, {"id": "m-bob", "prenom": "Bob"}],
        "appareil_memorise": true})");

// The resume record as the session file holds it (empty when there is no file), once the save that
// a change scheduled is written.
QJsonObject repriseBrute(ClientVelmarin &client)
{
    // qWaitFor() runs the event loop, without which a scheduled save could not take place. After
    // 10 s it only warns and reads what is there, so the caller's own comparison is what fails.
    if (!QTest::qWaitFor([&client] { return !client.entrepot().sauvegardeProgrammee(); }, 10'000))
        qWarning("the scheduled save did not come");
    QFile fichier(client.entrepot().fichier());
    // A missing file and a file without "reprise" both give an empty object, so callers cannot
    // tell them apart. Both read back as a default Reprise, which is what the tests compare with
    // when nothing had to be recorded.
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(fichier.readAll()).object().value("reprise").toObject();
}

Reprise repriseSurDisque(ClientVelmarin &client)
{
    return Reprise::depuisJson(repriseBrute(client));
}

// The reference as written, before the file's reader trims it.
Optionnel referenceVueSurDisque(ClientVelmarin &client)
{
    // Anything but a text counts as absent. Reading the raw value matters for a reference such as
    // " r 2 ", whose blanks must be found in the file as the site sent them.
    const QJsonValue valeur = repriseBrute(client).value("reference_vue");
    return valeur.isString() ? Optionnel(valeur.toString()) : std::nullopt;
}

// The bench of the opening with this file's family (a member with a drawn code, two account types)
// and policy.
class Banc : public banc::Banc
{
public:
    // The short limits suit answers that come at once or not at all, and keep the timeout rows
    // quick. A test that scripts an answer a second or more late passes delaisLarges() instead, or
    // the request would risk ending on its limit and the late answer would not be what is tested.
    explicit Banc(DelaisClient delais = delaisCourts())
        : banc::Banc(delais, {.version = versionAJour(),
                              .versionImposee = versionImposee(),
                              .types = typesDuSite,
                              .espace = espaceDuSite,
                              .temoinEspace = {},
                              .typeCode = objetDe(R"({"longueur": 6})")})
    {
    }
};

// Limits long enough for a late answer to arrive after the user has gone on: version phases of 2.5 s.
DelaisClient delaisLarges()
{
    // The longest delay scripted by the tests that use these limits is 2000 ms, and the version
    // answers they hold back come after 1000 ms at most, well within a 2.5 s phase. Raising those
    // delays means raising the scale too.
    return DelaisClient{.connexion = 2000ms, .echelle = 0.25};
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data fills
// the table of the slot it is named after. Each test builds its own site and client, so a route
// scripted in one does not carry over to the next.
class TestOuverture : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots, so that standard locations already point to Qt's test folders
    // when the first client is built, and not to the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void etatsEtCopie();
    void demarrage_data();
    void demarrage();
    void typesLus_data();
    void typesLus();
    void redemarrer();
    void continuerHorsVerification();
    void versionPendantLesTypes();
    void versionTardive_data();
    void versionTardive();
    void continuerPendantDesTypesLents();
    void blocageTardifPendantUneOperation_data();
    void blocageTardifPendantUneOperation();
    void ouvertureEspace_data();
    void ouvertureEspace();
    void choixDuMembre_data();
    void choixDuMembre();
    void longueurDuMembrePrecedentOubliee();
    void longueurTardiveDUnMembreQuitte();
    void validationDuCode_data();
    void validationDuCode();
    void validationSansMembreChoisi();
    void revenir_data();
    void revenir();
    void deconnexion_data();
    void deconnexion();
};

void TestOuverture::etatsEtCopie()
{
    SiteDeTest site;
    ClientDeTest client(site.adresse());
    // Nothing is started on this machine, so the state read below is the one construction leaves:
    // at the version check, but not yet waiting. The waiting mark only comes with the first
    // notification of demarrer().
    const Ouverture ouverture(*client);
    QCOMPARE(ouverture.versionInstallee, QStringLiteral("5.0.8"));
    QCOMPARE(&ouverture.client(), &*client);

    // The two states from which a user begins, before a first start and after a disconnection,
    // differ only by their step among the fields checked here.
    for (const auto &[etat, etape] : {std::pair{ouverture.etat(), EtapeOuverture::verifierVersion},
                                      std::pair{EtatOuverture::deconnecte(), EtapeOuverture::codeEspace}}) {
        QCOMPARE(etat.etape, etape);
        QVERIFY(!etat.chargement);
        QVERIFY(etat.types.isEmpty() && etat.membres.isEmpty());
        QVERIFY(!etat.message && !etat.erreur && !etat.espace && !etat.membreChoisi && !etat.codeTypeMembre);
        QVERIFY(!etat.longueurCodePersonnel && !etat.failleSecurite && !etat.miseAJour && !etat.referenceServie);
    }

    // The built-in types have a key and a label and nothing else. In particular "individuel" has
    // no code length here, while the site's own entry gives it 8.
    QCOMPARE(cles(typesDeCompteParDefaut()), clesParDefaut);
    QStringList libelles;
    for (const TypeDeCompte &type : typesDeCompteParDefaut()) {
        libelles.append(type.libelle);
        QVERIFY(!type.description && !type.longueurCode && !type.pictogramme);
    }
    QCOMPARE(libelles, QStringList({"Famille", "Individuel", "Université", "Association", "École"}));

    // An argument left out keeps its field; effacer clears one that may be cleared.
    const EtatOuverture plein = EtatOuverture::initial().copier(
        {.etape = EtapeOuverture::codePersonnel, .chargement = true, .message = QStringLiteral("m"),
         .erreur = QStringLiteral("e"), .types = typesDeCompteParDefaut(), .espace = Espace{.libelle = "L"},
         .membres = QList<Membre>{Membre{.id = "1"}}, .membreChoisi = Membre{.id = "1"},
         .codeTypeMembre = QStringLiteral("chiffres"), .longueurCodePersonnel = 6,
         .failleSecurite = QStringLiteral("f"), .miseAJour = DecisionMiseAJour{},
         .referenceServie = QStringLiteral("r")});
    // No argument at all must give the same values back. Without that, each notification would
    // have to repeat the whole state to avoid losing part of it.
    const EtatOuverture garde = plein.copier({});
    QCOMPARE(garde.message, Optionnel("m"));
    QCOMPARE(garde.longueurCodePersonnel, std::optional<std::int64_t>(6));
    const EtatOuverture vide = plein.copier({.message = effacer, .erreur = effacer, .espace = effacer,
                                             .membreChoisi = effacer, .longueurCodePersonnel = effacer,
                                             .failleSecurite = effacer});
    QVERIFY(!vide.message && !vide.erreur && !vide.espace && !vide.membreChoisi);
    QVERIFY(!vide.longueurCodePersonnel && !vide.failleSecurite);
    // Six of the thirteen fields were cleared. The seven others are checked one by one from here,
    // so that clearing a field is shown not to spill over onto its neighbours.
    QCOMPARE(vide.etape, EtapeOuverture::codePersonnel);
    QVERIFY(vide.chargement);
    QCOMPARE(vide.types.size(), 5);
    QCOMPARE(vide.membres.size(), 1);
    QCOMPARE(vide.codeTypeMembre, Optionnel("chiffres"));
    QVERIFY(vide.miseAJour);
    QCOMPARE(vide.referenceServie, Optionnel("r"));

    // A result that may be absent says what its absence means.
    const EtatOuverture absents = plein.copier(
        {.message = ouEffacer(Optionnel()), .membreChoisi = ouEffacer(std::optional<Membre>()),
         .longueurCodePersonnel = ouEffacer(Longueur()), .miseAJour = siPresent(std::optional<DecisionMiseAJour>()),
         .referenceServie = siPresent(Optionnel())});
    // The same empty optional has two outcomes here: through ouEffacer() the message "m"
    // disappears, through siPresent() the reference "r" stays. When the optional holds a value
    // both write it, as the next copy shows with "m2" and "r2".
    QVERIFY(!absents.message && !absents.membreChoisi && !absents.longueurCodePersonnel);
    QVERIFY(absents.miseAJour);
    QCOMPARE(absents.referenceServie, Optionnel("r"));
    const EtatOuverture presents = plein.copier({.message = ouEffacer(Optionnel("m2")),
                                                 .longueurCodePersonnel = ouEffacer(Longueur(4)),
                                                 .referenceServie = siPresent(Optionnel("r2"))});
    QCOMPARE(presents.message, Optionnel("m2"));
    QCOMPARE(presents.longueurCodePersonnel, Longueur(4));
    QCOMPARE(presents.referenceServie, Optionnel("r2"));
}

// One spelling each: only effacer clears, and only a field that may be cleared takes it; std::nullopt,
// or an optional as it is, would leave the reader guessing, so neither compiles.
static_assert(std::is_convertible_v<Effacer, Effacable<QString>>);
// These are checked while the file is being built, so a conversion that becomes possible by
// mistake stops the build before a single test runs.
static_assert(!std::is_convertible_v<Effacer, Remplacable<QString>>);
static_assert(!std::is_convertible_v<std::nullopt_t, Effacable<QString>>);
static_assert(!std::is_convertible_v<std::nullopt_t, Remplacable<QString>>);
static_assert(!std::is_convertible_v<Optionnel, Effacable<QString>>);
static_assert(!std::is_convertible_v<Optionnel, Remplacable<QString>>);
// Booleans deserve their own check: an optional converts explicitly to bool by whether it holds
// something. A constructor that only asked whether bool can be built from the argument would
// accept an optional holding false and store true.
static_assert(!std::is_convertible_v<std::optional<bool>, Remplacable<bool>>);
// OuEffacer may turn out to mean "clear", so a field that can only be replaced must refuse it even
// when the value inside would fit.
static_assert(!std::is_convertible_v<OuEffacer<QString>, Remplacable<QString>>);

void TestOuverture::demarrage_data()
{
    // The first two columns script the two routes of a start, and the others give what must come
    // out. A version failure is expected in "message" and a types failure in "erreur", so both can
    // be on screen together.
    QTest::addColumn<Script>("version");
    QTest::addColumn<Script>("types");
    QTest::addColumn<QStringList>("etapes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<QStringList>("cles");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("faille");
    QTest::addColumn<int>("verdict");   // -1: no decision
    QTest::addColumn<int>("demandesVersion");

    // The object is captured by value because the script is run by demarrage(), after this
    // function and its locals are gone.
    const auto corps = [](QJsonObject objet) { return Script([objet](Route &r) { r.corps(objet); }); };
    const Script typesServis = corps(typesDuSite);
    // The first step appears twice on purpose: once when the version is asked for, once more when
    // the types are. A forced update stops after the first, which is why the other list goes
    // straight to "bloque".
    const QStringList chargees{"verifierVersion …", "verifierVersion …", "codeEspace"};
    const QStringList bloquees{"verifierVersion …", "bloque"};
    const QStringList servis{"familial", "individuel"};
    // Verdicts travel as integers so that -1 can stand for "no decision", which the enumeration
    // has no value for.
    const int rien = int(VerdictMiseAJour::rien), proposer = int(VerdictMiseAJour::proposer),
              imposer = int(VerdictMiseAJour::imposer);

    QTest::newRow("à jour") << corps(versionAJour()) << typesServis << chargees << QString() << QString()
                            << servis << "ref-1" << QString() << rien << 1;
    QTest::newRow("mise à jour proposée, référence non rognée")
        << corps(objetDe(R"({"reference": " r 2 ", "mise_a_jour": {"nature": "fonctionnelle"}})")) << typesServis
        << chargees << QString() << QString() << servis << " r 2 " << QString() << proposer << 1;
    // A reference that is a number is dropped rather than converted, and an answer without
    // "mise_a_jour" still gives a decision, "rien", unlike a failed check, which gives none.
    QTest::newRow("référence qui n’est pas un texte")
        << corps(objetDe(R"({"reference": 7})")) << typesServis << chargees << QString() << QString() << servis
        << QString() << QString() << rien << 1;
    QTest::newRow("imposée par la session : la faille")
        << corps(versionImposee()) << typesServis << bloquees << QString() << QString() << QStringList()
        << "ref-securite" << "Reprise de session." << imposer << 1;
    // Nothing here says the update is a security one. The block comes only from the minimum,
    // 9.0.0, being above the installed 5.0.8, and the reason attached to that minimum takes the
    // place of the missing flaw.
    QTest::newRow("imposée par le minimum : le motif à défaut de faille")
        << corps(objetDe(R"({"reference": "m", "version_minimale_securite": "9.0.0",
                             "version_minimale_securite_motif": {"motif": "Code chiffré."}})"))
        << typesServis << bloquees << QString() << QString() << QStringList() << "m" << "Code chiffré." << imposer
        << 1;
    QTest::newRow("imposée sans faille ni motif")
        << corps(objetDe(R"({"version_minimale_securite": "9.0.0"})")) << typesServis << bloquees << QString()
        << QString() << QStringList() << QString() << QString() << imposer << 1;
    // A version check that fails does not hold the user back: the site's reason becomes the
    // message, no decision and no reference are kept, and the types are loaded as usual.
    QTest::newRow("version refusée par le serveur")
        << Script([](Route &r) { r.statut(503).corps(objetDe(R"({"motif": "Maintenance du site."})")); })
        << typesServis << chargees << "Maintenance du site." << QString() << servis << QString() << QString() << -1
        << 1;
    // The only row that expects two version requests: silence is tried again, whereas a refusal,
    // which is an answer, is accepted at the first attempt.
    QTest::newRow("version hors délai, deux essais")
        << Script([](Route &r) { r.muette(); }) << typesServis << chargees << delaiDepasse << QString() << servis
        << QString() << QString() << -1 << 2;
    QTest::newRow("types refusés : la liste par défaut")
        << corps(versionAJour()) << Script([](Route &r) { r.statut(500).corps(objetDe(R"({"erreur": "Panne."})")); })
        << chargees << QString() << "Panne." << clesParDefaut << "ref-1" << QString() << rien << 1;
    // Both requests fail, each in its own field. A bare 404 gives no reason, so the text is built
    // around the status, and a page of HTML is reported as unreadable although its status is a
    // success.
    QTest::newRow("version et types en échec")
        << Script([](Route &r) { r.statut(404); }) << Script([](Route &r) { r.corps("<html>"); }) << chargees
        << QStringLiteral("Le serveur a refusé la demande (404).") << illisible << clesParDefaut << QString()
        << QString() << -1 << 1;
}

void TestOuverture::demarrage()
{
    QFETCH(Script, version);
    QFETCH(Script, types);
    QFETCH(QStringList, etapes);
    QFETCH(QString, message);
    QFETCH(QString, erreur);
    QFETCH(QStringList, cles);
    QFETCH(QString, reference);
    QFETCH(QString, faille);
    QFETCH(int, verdict);
    QFETCH(int, demandesVersion);

    Banc banc;
    // The row's scripts are applied to the routes before the start, as the version request leaves
    // as soon as demarrer() is called.
    version(banc.route("GET", "/api/version"));
    types(banc.route("GET", "/api/acces/types"));
    finir(banc.ouverture.demarrer());

    QCOMPARE(banc.etapes(), etapes);
    const EtatOuverture &premier = banc.notifies.first();
    QVERIFY(!premier.message && !premier.erreur);
    // Three steps mean that the start got as far as the types. A blocked start has only two, and
    // its second is the block itself, not a loading notification.
    if (etapes.size() == 3) {
        // The types' own loading notification already shows a failed version check.
        QCOMPARE(banc.notifies[1].message, opt(message));
        QVERIFY(!banc.notifies[1].erreur);
    }
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.message, opt(message));
    QCOMPARE(etat.erreur, opt(erreur));
    QCOMPARE(::cles(etat.types), cles);
    QCOMPARE(etat.referenceServie, opt(reference));
    QCOMPARE(etat.failleSecurite, opt(faille));
    QCOMPARE(etat.miseAJour ? int(etat.miseAJour->verdict) : -1, verdict);
    QCOMPARE(banc.demandes("/api/version"), demandesVersion);
    // A forced update must stop the start before the types are even requested, so the site then
    // counts none.
    QCOMPARE(banc.demandes("/api/acces/types"), etapes.size() == 3 ? 1 : 0);
    // Saved after every successful version check, and only then.
    QCOMPARE(referenceVueSurDisque(*banc.client), opt(reference));
    // The copy in memory must agree with the file, blanks included, or the reference compared in
    // this run would differ from the one found at the next start.
    QCOMPARE(banc.client->entrepot().reprise().referenceVue, opt(reference));
}

void TestOuverture::typesLus_data()
{
    // The bodies are raw bytes so that rows can serve shapes a well-formed page would not have,
    // down to an empty answer.
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QStringList>("cles");
    QTest::addColumn<QStringList>("libelles");

    QTest::newRow("page.types") << QByteArray(R"({"page": {"types": [{"cle": "individuel", "libelle": "Seul"}]}})")
                                << QStringList{"individuel"} << QStringList{"Seul"};
    QTest::newRow("liste vide") << QByteArray(R"({"page": {"types": []}})") << clesParDefaut
                                << QStringList{"Famille", "Individuel", "Université", "Association", "École"};
    QTest::newRow("sans page") << QByteArray(R"({"types": [{"id": "x"}]})") << clesParDefaut
                               << QStringList{"Famille", "Individuel", "Université", "Association", "École"};
    // When "page" is itself an array it is taken as the list. The number 3 is skipped, the entry
    // without a label is called "Espace", and the entry without a key counts as "familial", so two
    // types come out of three elements.
    QTest::newRow("page tableau, non-objets écartés")
        << QByteArray(R"({"page": [{"id": "associatif"}, 3, {"libelle": "Sans clé"}]})")
        << QStringList{"associatif", "familial"} << QStringList{"Espace", "Sans clé"};
    // A null list sends the reading back to the page object, which is not a list either, so the
    // defaults are used.
    QTest::newRow("types nul : la page elle-même")
        << QByteArray(R"({"page": {"types": null}})") << clesParDefaut
        << QStringList{"Famille", "Individuel", "Université", "Association", "École"};
    // An empty body is not an error here: the defaults are shown and no error is set, whereas a
    // body that is not JSON is reported in demarrage().
    QTest::newRow("réponse vide") << QByteArray() << clesParDefaut
                                  << QStringList{"Famille", "Individuel", "Université", "Association", "École"};
}

void TestOuverture::typesLus()
{
    QFETCH(QByteArray, corps);
    QFETCH(QStringList, cles);
    QFETCH(QStringList, libelles);

    Banc banc;
    banc.route("GET", "/api/acces/types").corps(corps);
    finir(banc.ouverture.demarrer());
    QCOMPARE(::cles(banc.etat().types), cles);
    QStringList lus;
    for (const TypeDeCompte &type : banc.etat().types)
        lus.append(type.libelle);
    QCOMPARE(lus, libelles);
    QVERIFY(!banc.etat().erreur);
}

void TestOuverture::redemarrer()
{
    Banc banc;
    banc.route("GET", "/api/acces/types").statut(500);
    // allerA() leaves both the recorded notifications and the site's list of requests empty. The
    // exact lists and the zero counts expected after it, here and in the other tests, depend on
    // that.
    banc.allerA(EtapeOuverture::codeEspace);
    QVERIFY(banc.etat().erreur);
    banc.route("GET", "/api/acces/types").statut(200).corps(typesDuSite);
    banc.route("GET", "/api/version").corps(versionAJour(QStringLiteral("ref-2")));

    finir(banc.ouverture.demarrer());
    QCOMPARE(banc.etapes(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));
    // The old error must go with the first notification of the new start, not only once the types
    // have arrived, or it would stay on screen throughout the check.
    QVERIFY(!banc.notifies.first().erreur);
    QVERIFY(!banc.etat().erreur);
    QCOMPARE(::cles(banc.etat().types), QStringList({"familial", "individuel"}));
    QCOMPARE(banc.etat().referenceServie, Optionnel("ref-2"));

    // From a connected member too: a new start goes back to the version check.
    banc.allerA(EtapeOuverture::ouvert);
    finir(banc.ouverture.demarrer());
    QCOMPARE(banc.etapes(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));

    // And a new start is the one way out of a block, once the site no longer forces the update.
    banc.allerA(EtapeOuverture::bloque);
    // The site has to stop forcing the update before the new start. Otherwise demarrer() would
    // come back to the block, which would prove nothing about leaving it.
    banc.route("GET", "/api/version").corps(versionAJour());
    finir(banc.ouverture.demarrer());
    QCOMPARE(banc.etapes(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));
    QCOMPARE(banc.etat().miseAJour->verdict, VerdictMiseAJour::rien);
}

void TestOuverture::continuerHorsVerification()
{
    // Going on without waiting has a meaning only during the version check. From these three steps
    // the call must do nothing at all: no notification, no request, same step. Each step gets a
    // new bench, so that one walk does not influence the next.
    for (const EtapeOuverture etape : {EtapeOuverture::codeEspace, EtapeOuverture::ouvert, EtapeOuverture::bloque}) {
        Banc banc;
        banc.allerA(etape);
        const EtatOuverture avant = banc.etat();
        finir(banc.ouverture.continuerSansVerifier());
        QVERIFY2(banc.notifies.isEmpty(), qPrintable(nomEtape(etape)));
        QCOMPARE(banc.site.requetes().size(), 0);
        QCOMPARE(banc.etat().etape, avant.etape);
    }
}

// The user went on, and the version answers while the types are still on their way: they are not
// asked twice, and the version's own answer notifies nothing.
void TestOuverture::versionPendantLesTypes()
{
    Banc banc(delaisLarges());
    banc.route("GET", "/api/version").delai(300ms);
    banc.route("GET", "/api/acces/types").delai(1200ms);
    // A QCoro task begins to run when it is called, not when it is awaited, so the version request
    // is already out when the next call goes on without it. The version then answers after 300 ms
    // and the types after 1200 ms.
    QCoro::Task<> demarrage = banc.ouverture.demarrer();
    QCoro::Task<> types = banc.ouverture.continuerSansVerifier();

    finir(std::move(demarrage));
    QCOMPARE(banc.etapes(), QStringList({"verifierVersion …", "verifierVersion …"}));
    // demarrer() has ended while the types are still about 900 ms away. The step has not moved,
    // but the decision and the reference are already in the state, ready for the next notification
    // to carry.
    QCOMPARE(resume(banc.etat()), QStringLiteral("verifierVersion …"));
    QVERIFY(banc.etat().miseAJour && banc.etat().miseAJour->verdict == VerdictMiseAJour::rien);
    QCOMPARE(banc.etat().referenceServie, Optionnel("ref-1"));

    finir(std::move(types));
    QCOMPARE(banc.etapes(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace"}));
    QCOMPARE(::cles(banc.etat().types), QStringList({"familial", "individuel"}));
    QCOMPARE(banc.demandes("/api/acces/types"), 1);
}

void TestOuverture::versionTardive_data()
{
    QTest::addColumn<Script>("version");
    QTest::addColumn<EtapeOuverture>("jusqua");
    // Only the notifications made after the late answer are listed here. An empty list therefore
    // means that the answer was taken in silently.
    QTest::addColumn<QStringList>("etapes");
    // Null in each row, the refused ones included, because the text of a failure that comes too
    // late must not be kept.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("verdict");

    const Script aJour = [](Route &r) { r.corps(versionAJour(QStringLiteral("ref-tardive"))).delai(1000ms); };
    const Script imposee = [](Route &r) { r.corps(versionImposee()).delai(1000ms); };
    const Script refusee = [](Route &r) {
        r.statut(503).corps(objetDe(R"({"motif": "Maintenance du site."})")).delai(1000ms);
    };
    const int rien = int(VerdictMiseAJour::rien), imposer = int(VerdictMiseAJour::imposer);

    // An ordinary answer still counts when it is late: the decision and the reference are stored,
    // and the reference is saved to disk, without a notification to disturb the screen the user is
    // on.
    QTest::newRow("à jour, au code d’espace") << aJour << EtapeOuverture::codeEspace << QStringList() << QString()
                                             << "ref-tardive" << rien;
    QTest::newRow("à jour, membre connecté") << aJour << EtapeOuverture::ouvert << QStringList() << QString()
                                            << "ref-tardive" << rien;
    // A failure that no longer leads to the types is not kept: it would surface with the next
    // notification, on a screen it has nothing to do with.
    QTest::newRow("en échec, au code d’espace") << refusee << EtapeOuverture::codeEspace << QStringList()
                                               << QString() << QString() << -1;
    QTest::newRow("en échec, au choix du membre") << refusee << EtapeOuverture::choixMembre << QStringList()
                                                  << QString() << QString() << -1;
    QTest::newRow("en échec, au code personnel") << refusee << EtapeOuverture::codePersonnel << QStringList()
                                                 << QString() << QString() << -1;
    // A forced update is the one late answer that moves the user, whatever they are doing, even
    // once a member is connected.
    QTest::newRow("imposée, au code d’espace") << imposee << EtapeOuverture::codeEspace << QStringList{"bloque"}
                                              << QString() << "ref-securite" << imposer;
    QTest::newRow("imposée, membre connecté") << imposee << EtapeOuverture::ouvert << QStringList{"bloque"}
                                             << QString() << "ref-securite" << imposer;
}

// The user goes on without waiting; the version answer comes once they have left the verification.
void TestOuverture::versionTardive()
{
    QFETCH(Script, version);
    QFETCH(EtapeOuverture, jusqua);
    QFETCH(QStringList, etapes);
    QFETCH(QString, message);
    QFETCH(QString, reference);
    QFETCH(int, verdict);

    Banc banc(delaisLarges());
    version(banc.route("GET", "/api/version"));
    QJsonObject espace = espaceDuSite;
    // With a remembered device, opening the space would leave its own message in the state, and
    // the checks that no message is present would fail for a reason that has nothing to do with
    // the version.
    espace["appareil_memorise"] = false;
    banc.route("POST", "/api/acces/espace").corps(espace);
    QCoro::Task<> demarrage = banc.ouverture.demarrer();
    finir(banc.ouverture.continuerSansVerifier());
    // The walk relies on the order in which the steps are declared: each condition adds one stage,
    // so "choixMembre" runs the first only and "ouvert" all three.
    if (jusqua >= EtapeOuverture::choixMembre)
        finir(banc.ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), false, QStringLiteral("familial")));
    if (jusqua >= EtapeOuverture::codePersonnel)
        finir(banc.ouverture.choisirMembre(banc.membre(1)));
    if (jusqua >= EtapeOuverture::ouvert)
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("0000"))));
    QCOMPARE(banc.etat().etape, jusqua);
    // The walk has to finish within the 1000 ms the version is held back. On a machine too slow
    // for that, the test says so here instead of checking a version that was not late.
    QVERIFY2(!banc.etat().miseAJour && !banc.etat().message, "the version answered before the user went on");
    banc.notifies.clear();

    finir(std::move(demarrage));
    QCOMPARE(banc.etapes(), etapes);
    QCOMPARE(banc.demandes("/api/acces/types"), 1);   // never loaded again
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.etape, etapes.isEmpty() ? jusqua : EtapeOuverture::bloque);
    QVERIFY(!etat.chargement);
    QCOMPARE(etat.message, opt(message));
    QCOMPARE(etat.referenceServie, opt(reference));
    QCOMPARE(etat.miseAJour ? int(etat.miseAJour->verdict) : -1, verdict);
    QCOMPARE(referenceVueSurDisque(*banc.client), opt(reference));
    // The member stays chosen in both rows that reach this step, so a block that lands on a
    // connected member does not erase who is connected.
    if (jusqua == EtapeOuverture::ouvert)
        QCOMPARE(banc.etat().membreChoisi->id, QStringLiteral("m-bob"));
    if (jusqua == EtapeOuverture::codePersonnel) {
        // Each code check notifies: none of them may carry the old failure.
        banc.route("POST", "/api/acces/connexion-membre").statut(401).corps(objetDe(R"({"motif": "Code faux."})"));
        // Cleared so that the loop sees only the notifications of this code check, the waiting one
        // and the refusal. A failure text left in the state without being shown would surface in
        // one of them.
        banc.notifies.clear();
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("0000"))));
        for (const EtatOuverture &notifie : std::as_const(banc.notifies))
            QCOMPARE(notifie.message, Optionnel());
    }
}

// The version answered at once and the types are slow: continuing without waiting must not ask
// for them a second time, and their late answer must not move a user who has gone on.
void TestOuverture::continuerPendantDesTypesLents()
{
    Banc banc(delaisLarges());
    // The first request is answered after 1500 ms and a second one would be answered at once. A
    // repeated request would thus show in the count and also by moving the step too early.
    banc.route("GET", "/api/acces/types").delai(1500ms).ensuite().corps(typesDuSite);
    QCoro::Task<> demarrage = banc.ouverture.demarrer();
    // Waiting for this request to reach the site ensures that the version phase is over, which is
    // what sets this case apart from versionPendantLesTypes().
    QTRY_COMPARE(banc.demandes("/api/acces/types"), 1);
    QVERIFY(banc.etat().miseAJour);

    finir(banc.ouverture.continuerSansVerifier());
    QCOMPARE(banc.demandes("/api/acces/types"), 1);
    QCOMPARE(resume(banc.etat()), QStringLiteral("verifierVersion …"));

    // The machine lets the space be opened before the types arrive; their answer then keeps the step.
    finir(banc.ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial")));
    QCOMPARE(resume(banc.etat()), QStringLiteral("choixMembre"));
    banc.notifies.clear();
    // The types come in after the user has reached the members. They must replace the list of
    // types and leave the step, the members and the absence of error as they are.
    finir(std::move(demarrage));
    QCOMPARE(resume(banc.etat()), QStringLiteral("choixMembre"));
    QCOMPARE(banc.etat().membres.size(), 2);
    QVERIFY(!banc.etat().erreur);
    QCOMPARE(::cles(banc.etat().types), QStringList({"familial", "individuel"}));
    QCOMPARE(banc.demandes("/api/acces/types"), 1);
    for (const EtatOuverture &notifie : std::as_const(banc.notifies))
        QCOMPARE(resume(notifie), QStringLiteral("choixMembre"));
}

void TestOuverture::blocageTardifPendantUneOperation_data()
{
    QTest::addColumn<EtapeOuverture>("depuis");
    // The route that is slowed down is the one the row's operation calls. The walk to the starting
    // step does not use it, so the walk stays quick enough to end before the version answers.
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<Operation>("operation");

    QTest::newRow("types en cours") << EtapeOuverture::verifierVersion << "/api/acces/types"
                                    << Operation([](Ouverture &o) { return o.continuerSansVerifier(); });
    QTest::newRow("ouverture de l’espace en cours")
        << EtapeOuverture::codeEspace << "/api/acces/espace" << Operation([](Ouverture &o) {
               return o.ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial"));
           });
    QTest::newRow("connexion du membre en cours")
        << EtapeOuverture::codePersonnel << "/api/acces/connexion-membre"
        << Operation([](Ouverture &o) { return o.validerCodePersonnel(TexteSecret(QStringLiteral("123456"))); });
    // seDeconnecter() returns a notice while an Operation returns nothing, so the call is wrapped
    // in a coroutine that waits for it and drops the result. The lambda captures nothing, so the
    // running coroutine does not depend on the lambda object staying alive.
    QTest::newRow("déconnexion en cours") << EtapeOuverture::ouvert << "/api/deconnexion"
                                          << Operation([](Ouverture &o) -> QCoro::Task<> { co_await o.seDeconnecter(); });
}

// A forced update that lands while another operation waits for the server: that operation's answer,
// arriving later, must not carry the window past the block.
void TestOuverture::blocageTardifPendantUneOperation()
{
    QFETCH(EtapeOuverture, depuis);
    QFETCH(QString, chemin);
    QFETCH(Operation, operation);

    Banc banc(delaisLarges());
    banc.route("GET", "/api/version").corps(versionImposee()).delai(1000ms);
    // The types are read with GET and the three other operations post. The version answers 1000 ms
    // after the start, while the operation, begun later, needs 2000 ms of its own, so the block
    // always lands in the middle of it.
    banc.route(chemin == "/api/acces/types" ? "GET" : "POST", chemin).delai(2000ms);
    QCoro::Task<> demarrage = banc.ouverture.demarrer();
    if (depuis >= EtapeOuverture::codeEspace)
        finir(banc.ouverture.continuerSansVerifier());
    if (depuis >= EtapeOuverture::choixMembre)
        finir(banc.ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial")));
    if (depuis >= EtapeOuverture::codePersonnel)
        finir(banc.ouverture.choisirMembre(banc.membre(0)));
    if (depuis >= EtapeOuverture::ouvert)
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("123456"))));
    QCOMPARE(banc.etat().etape, depuis);
    // Without this guard a slow walk could let the block arrive first, and the operation would no
    // longer be the one being interrupted.
    QVERIFY2(!banc.etat().miseAJour, "the version answered before the operation started");
    QCoro::Task<> enCours = operation(banc.ouverture);

    finir(std::move(demarrage));
    QCOMPARE(banc.etat().etape, EtapeOuverture::bloque);
    // Only now does the operation receive its answer. Left to itself it would go on to the space
    // code, the members or the connected state, so both the state and the last notification are
    // checked to be still the block.
    finir(std::move(enCours));
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(resume(etat), QStringLiteral("bloque"));
    QCOMPARE(resume(banc.notifies.last()), QStringLiteral("bloque"));
    QVERIFY(etat.miseAJour && etat.miseAJour->verdict == VerdictMiseAJour::imposer);
    QCOMPARE(etat.failleSecurite, Optionnel("Reprise de session."));
    QCOMPARE(banc.demandes("/api/acces/types"), 1);
    // The block keeps the window where it is but does not cancel the disconnection: the session
    // cookies must be gone all the same.
    if (chemin == "/api/deconnexion")
        QVERIFY(banc.client->entrepot().temoins().isEmpty());
}

void TestOuverture::ouvertureEspace_data()
{
    QTest::addColumn<Script>("reponse");
    QTest::addColumn<EtapeOuverture>("etape");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("membres");
    QTest::addColumn<QString>("libelleEnregistre");   // null: the resume record untouched

    const auto corps = [](QByteArray texte) { return Script([texte](Route &r) { r.corps(texte); }); };
    // The type is placed between quotes, while the members and the flag are inserted as raw JSON.
    // A row can thus pass "[]" or a list holding things that are not members.
    const auto espace = [](const char *type, const char *membres, const char *memorise) {
        return QByteArray(R"({"espace": {"id": "e-9", "libelle": "Les Durand", "type_compte": ")") + type
            + R"("}, "membres": )" + membres + R"(, "appareil_memorise": )" + memorise + "}";
    };
    // The second member uses the other spelling of the fields and a number as identifier. It must
    // be accepted, and its identifier read as the text "2".
    const char *deux = R"([{"id": "m-1", "prenom": "Lou"}, {"membre_id": 2, "prenom_affiche": "Max"}])";

    QTest::newRow("appareil mémorisé") << corps(espace("familial", deux, "true")) << EtapeOuverture::choixMembre
                                       << QString() << appareilReconnu << QStringList{"m-1", "2"} << "Les Durand";
    QTest::newRow("appareil non mémorisé") << corps(espace("individuel", deux, "false"))
                                           << EtapeOuverture::choixMembre << QString() << QString()
                                           << QStringList{"m-1", "2"} << "Les Durand";
    QTest::newRow("sans espace") << corps(R"({"membres": [{"id": "m-1"}]})") << EtapeOuverture::codeEspace
                                 << sansEspace << QString() << QStringList() << QString();
    // An identifier made of blanks counts as no identifier, so this answer is handled like one
    // without a space: same error, nothing recorded.
    QTest::newRow("espace sans identifiant")
        << corps(R"({"espace": {"id": "  ", "libelle": "X"}, "membres": [{"id": "m-1"}]})")
        << EtapeOuverture::codeEspace << sansEspace << QString() << QStringList() << QString();
    // Refused after a successful answer with readable members, and without a trace in the resume
    // record, unlike the space without members below.
    QTest::newRow("espace scolaire") << corps(espace("scolaire", deux, "true")) << EtapeOuverture::codeEspace
                                     << espaceScolaire << QString() << QStringList() << QString();
    // The user stays at the space code with an error, yet the label is recorded: the code was
    // accepted and the space is one this program opens, only its list of members is empty.
    QTest::newRow("sans membre") << corps(espace("familial", "[]", "true")) << EtapeOuverture::codeEspace
                                 << aucunMembre << QString() << QStringList() << "Les Durand";
    // The number is not an object and the entry has no identifier, so both are dropped. The list
    // is then empty, and the outcome is that of a space without members.
    QTest::newRow("membres tous illisibles")
        << corps(espace("familial", R"([5, {"prenom": "Sans id"}])", "true")) << EtapeOuverture::codeEspace
        << aucunMembre << QString() << QStringList() << "Les Durand";
    QTest::newRow("code refusé")
        << Script([](Route &r) { r.statut(401).corps(objetDe(R"({"motif": "Code d’espace inconnu."})")); })
        << EtapeOuverture::codeEspace << QStringLiteral("Code d’espace inconnu.") << QString() << QStringList()
        << QString();
    QTest::newRow("réponse illisible") << corps("<html>oups</html>") << EtapeOuverture::codeEspace << illisible
                                       << QString() << QStringList() << QString();
}

void TestOuverture::ouvertureEspace()
{
    QFETCH(Script, reponse);
    QFETCH(EtapeOuverture, etape);
    QFETCH(QString, erreur);
    QFETCH(QString, message);
    QFETCH(QStringList, membres);
    QFETCH(QString, libelleEnregistre);

    // Start from a failed version check and failed types: both texts are on screen.
    Banc banc;
    banc.route("GET", "/api/version").statut(503).corps(objetDe(R"({"motif": "Version indisponible."})"));
    banc.route("GET", "/api/acces/types").statut(500);
    banc.allerA(EtapeOuverture::codeEspace);
    QVERIFY(banc.etat().message && banc.etat().erreur);
    reponse(banc.route("POST", "/api/acces/espace"));

    // The account type passed differs from the "familial" that most answers give, so the record
    // shows which of the two was kept. The blank typed in the middle of the code must reach the
    // site as typed.
    finir(banc.ouverture.ouvrirAvecCodeEspace(QStringLiteral("4815 1623"), true, QStringLiteral("individuel")));
    QCOMPARE(banc.etapes(), QStringList({"codeEspace …", nomEtape(etape)}));
    QVERIFY(!banc.notifies.first().message && !banc.notifies.first().erreur);
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.erreur, opt(erreur));
    QCOMPARE(etat.message, opt(message));
    QStringList ids;
    for (const Membre &membre : etat.membres)
        ids.append(membre.id);
    QCOMPARE(ids, membres);
    // The space enters the state only together with its members. When there are none, the state
    // has neither, even though the label may have been recorded.
    QCOMPARE(etat.espace.has_value(), !membres.isEmpty());
    if (etat.espace)
        QCOMPARE(etat.espace->libelle, QStringLiteral("Les Durand"));
    QCOMPARE(::cles(etat.types), clesParDefaut);

    const QList<RequeteRecue> envoyees = banc.site.requetes("/api/acces/espace");
    QCOMPARE(envoyees.size(), 1);
    // The body is compared as bytes, so the order of the keys and the blank in the code are part
    // of what is checked.
    QCOMPARE(envoyees.first().corps,
             QByteArray(R"({"type_compte":"individuel","code_espace":"4815 1623","se_souvenir":true,)"
                        R"("libelle_appareil":"PC VELMARIN"})"));
    // The type the user chose is kept, not the space's own type.
    Reprise attendue;
    if (!libelleEnregistre.isNull()) {
        attendue.typeCompte = QStringLiteral("individuel");
        attendue.libelleEspace = libelleEnregistre;
    }
    // For rows without a label to record, this compares with a default Reprise, which also proves
    // that a refused opening wrote nothing. The file and the memory are both checked.
    QVERIFY(repriseSurDisque(*banc.client) == attendue);
    QVERIFY(banc.client->entrepot().reprise() == attendue);
}

void TestOuverture::choixDuMembre_data()
{
    QTest::addColumn<Script>("reponse");
    QTest::addColumn<QStringList>("etapes");
    QTest::addColumn<Longueur>("longueur");
    QTest::addColumn<QString>("genre");

    const auto corps = [](QByteArray texte) { return Script([texte](Route &r) { r.corps(texte); }); };
    // Two notifications: the first shows the code screen at once with the member chosen, the
    // second adds the length and the kind when the site has answered.
    const QStringList deux{"codePersonnel", "codePersonnel"};

    // The kind is trimmed of its blanks, " lettres " giving "lettres", unlike the version
    // reference, which is kept as it came.
    QTest::newRow("longueur et genre") << corps(R"({"longueur": 6, "code_type": " lettres "})") << deux
                                       << Longueur(6) << "lettres";
    QTest::newRow("longueur en texte, genre du membre") << corps(R"({"longueur": "5"})") << deux << Longueur(5)
                                                        << "schema";
    QTest::newRow("longueur nulle") << corps(R"({"longueur": null, "code_type": "aucun"})") << deux << Longueur()
                                    << "aucun";
    // A length that is present but unreadable becomes 0, while a null or missing one stays absent.
    // The two must not be confused by code that tests whether a length is known.
    QTest::newRow("longueur illisible") << corps(R"({"longueur": "six"})") << deux << Longueur(0) << "schema";
    QTest::newRow("réponse vide") << corps("{}") << deux << Longueur() << "schema";
    // A failure here is not shown, as the user can still type a code. There is no second
    // notification, no error, and the kind stays absent: the member's own "schema" is used only
    // when the site has answered.
    QTest::newRow("échec silencieux") << Script([](Route &r) { r.statut(500).corps(objetDe(R"({"motif": "Non."})")); })
                                      << QStringList{"codePersonnel"} << Longueur() << QString();
}

void TestOuverture::choixDuMembre()
{
    QFETCH(Script, reponse);
    QFETCH(QStringList, etapes);
    QFETCH(Longueur, longueur);
    QFETCH(QString, genre);

    Banc banc;
    banc.allerA(EtapeOuverture::choixMembre);
    // The message has to be on screen beforehand, or finding it absent after the choice would not
    // show that the choice clears it.
    QCOMPARE(banc.etat().message, Optionnel(appareilReconnu));
    reponse(banc.route("POST", "/api/acces/type-code-membre"));

    finir(banc.ouverture.choisirMembre(banc.membre(0)));
    QCOMPARE(banc.etapes(), etapes);
    const EtatOuverture &premier = banc.notifies.first();
    QCOMPARE(premier.membreChoisi->prenom, QStringLiteral("Anna"));
    QVERIFY(!premier.message && !premier.erreur && !premier.longueurCodePersonnel);
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.longueurCodePersonnel, longueur);
    QCOMPARE(etat.codeTypeMembre, opt(genre));
    QVERIFY(!etat.erreur && !etat.message);
    QCOMPARE(etat.membres.size(), 2);
    // value(0) gives an empty request when none was received, so a missing request fails the
    // comparison instead of reading past the end of the list.
    QCOMPARE(banc.site.requetes("/api/acces/type-code-membre").value(0).corps, QByteArray(R"({"membre_id":"m-anna"})"));
}

void TestOuverture::longueurDuMembrePrecedentOubliee()
{
    Banc banc;
    banc.allerA(EtapeOuverture::choixMembre);
    // Anna's request gets a length of 6 and Bob's fails. With no answer to overwrite it, a length
    // left from Anna would remain and the screen would expect six characters for Bob's code.
    banc.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 6})")).ensuite().statut(500);
    finir(banc.ouverture.choisirMembre(banc.membre(0)));
    QCOMPARE(banc.etat().longueurCodePersonnel, std::optional<std::int64_t>(6));
    banc.ouverture.revenir();
    banc.notifies.clear();

    finir(banc.ouverture.choisirMembre(banc.membre(1)));
    QCOMPARE(banc.etapes(), QStringList{"codePersonnel"});
    QCOMPARE(banc.etat().membreChoisi->id, QStringLiteral("m-bob"));
    QVERIFY(!banc.etat().longueurCodePersonnel);
}

void TestOuverture::longueurTardiveDUnMembreQuitte()
{
    Banc banc;
    banc.allerA(EtapeOuverture::choixMembre);
    banc.route("POST", "/api/acces/type-code-membre")
        .corps(objetDe(R"({"longueur": 8, "code_type": "anna"})"))
        .delai(600ms)
        .ensuite()
        .statut(500);
    QCoro::Task<> pourAnna = banc.ouverture.choisirMembre(banc.membre(0));
    // Anna's request must reach the site first, so that the late answer is hers.
    QTRY_COMPARE(banc.demandes("/api/acces/type-code-membre"), 1);
    banc.ouverture.revenir();
    // Bob's request fails at once, while Anna's is still held back for most of its 600 ms. Her
    // answer therefore arrives with another member chosen.
    finir(banc.ouverture.choisirMembre(banc.membre(1)));
    QCOMPARE(banc.demandes("/api/acces/type-code-membre"), 2);
    QVERIFY(!banc.etat().codeTypeMembre);   // Anna's answer has not come yet
    banc.notifies.clear();

    // The late answer must be recognised as belonging to a member no longer chosen and dropped
    // without a notification. Otherwise Bob's screen would take the length 8 and the kind "anna".
    finir(std::move(pourAnna));
    QVERIFY(banc.notifies.isEmpty());
    QCOMPARE(banc.etat().membreChoisi->id, QStringLiteral("m-bob"));
    QVERIFY(!banc.etat().longueurCodePersonnel);
    QVERIFY(!banc.etat().codeTypeMembre);
}

void TestOuverture::validationDuCode_data()
{
    QTest::addColumn<Script>("reponse");
    QTest::addColumn<EtapeOuverture>("etape");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<bool>("enregistre");

    QTest::newRow("code juste") << Script([](Route &r) { r.corps("{}"); }) << EtapeOuverture::ouvert << QString()
                                << true;
    QTest::newRow("code refusé")
        << Script([](Route &r) { r.statut(401).corps(objetDe(R"({"motif": "Code personnel incorrect."})")); })
        << EtapeOuverture::codePersonnel << QStringLiteral("Code personnel incorrect.") << false;
    // A success status is not enough: with a body that cannot be read the member is not connected
    // and the record does not change.
    QTest::newRow("réponse illisible") << Script([](Route &r) { r.corps("pas du json"); })
                                       << EtapeOuverture::codePersonnel << illisible << false;
}

void TestOuverture::validationDuCode()
{
    QFETCH(Script, reponse);
    QFETCH(EtapeOuverture, etape);
    QFETCH(QString, erreur);
    QFETCH(bool, enregistre);

    Banc banc;
    // A first refusal puts an error on screen, so that the second attempt can be seen to clear it
    // as soon as it starts waiting.
    banc.route("POST", "/api/acces/connexion-membre").statut(403).corps(objetDe(R"({"motif": "Premier refus."})"));
    banc.allerA(EtapeOuverture::codePersonnel);
    finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("0000"))));
    QCOMPARE(banc.etat().erreur, Optionnel("Premier refus."));
    // Taken after the refused attempt, as the reference for rows where nothing may be recorded.
    // The space was already saved by then, so the record is not empty.
    const Reprise avant = repriseSurDisque(*banc.client);
    banc.notifies.clear();
    // The first answer has been used up by the attempt above. ensuite() adds the row's answer
    // after it, for the second attempt.
    reponse(banc.route("POST", "/api/acces/connexion-membre").ensuite());

    // The code starts with zeros to show that it travels as text: the site must receive "0042",
    // not the number 42.
    finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("0042"))));
    QCOMPARE(banc.etapes(), QStringList({"codePersonnel …", nomEtape(etape)}));
    QVERIFY(!banc.notifies.first().erreur);
    QCOMPARE(banc.etat().erreur, opt(erreur));
    QCOMPARE(banc.etat().membreChoisi->id, QStringLiteral("m-anna"));
    QCOMPARE(banc.site.requetes("/api/acces/connexion-membre").last().corps,
             QByteArray(R"({"membre_id":"m-anna","code_personnel":"0042"})"));
    const Reprise apres = repriseSurDisque(*banc.client);
    if (enregistre) {
        QCOMPARE(apres.dernierMembreId, Optionnel("m-anna"));
        QCOMPARE(apres.dernierMembrePrenom, Optionnel("Anna"));
        QCOMPARE(apres.typeCompte, Optionnel("familial"));
    } else {
        QVERIFY(apres == avant);
        QVERIFY(!apres.dernierMembreId);
    }
}

void TestOuverture::validationSansMembreChoisi()
{
    // Neither step has a member chosen, so there is nobody to check the code for. The call must
    // leave without a request and without a waiting mark, which no answer would come to remove.
    for (const EtapeOuverture etape : {EtapeOuverture::verifierVersion, EtapeOuverture::choixMembre}) {
        Banc banc;
        banc.allerA(etape);
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("1234"))));
        QVERIFY2(banc.notifies.isEmpty(), qPrintable(nomEtape(etape)));
        QCOMPARE(banc.site.requetes().size(), 0);
        QCOMPARE(banc.etat().etape, etape);
        QVERIFY(!banc.etat().chargement);
    }
}

void TestOuverture::revenir_data()
{
    QTest::addColumn<EtapeOuverture>("depuis");
    QTest::addColumn<QStringList>("etapes");

    // Only the member choice and the personal code have a screen to go back to. In particular,
    // going back leads neither out of a block nor out of a connected session.
    QTest::newRow("verifierVersion") << EtapeOuverture::verifierVersion << QStringList();
    QTest::newRow("codeEspace") << EtapeOuverture::codeEspace << QStringList();
    QTest::newRow("choixMembre") << EtapeOuverture::choixMembre << QStringList{"codeEspace"};
    QTest::newRow("codePersonnel") << EtapeOuverture::codePersonnel << QStringList{"choixMembre"};
    QTest::newRow("ouvert") << EtapeOuverture::ouvert << QStringList();
    QTest::newRow("bloque") << EtapeOuverture::bloque << QStringList();
}

void TestOuverture::revenir()
{
    QFETCH(EtapeOuverture, depuis);
    QFETCH(QStringList, etapes);

    Banc banc;
    banc.allerA(depuis);
    if (depuis == EtapeOuverture::codePersonnel) {
        // An error on screen, to see it cleared.
        banc.route("POST", "/api/acces/connexion-membre").statut(401).corps(objetDe(R"({"motif": "Non."})"));
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("1"))));
        QVERIFY(banc.etat().erreur);
        banc.notifies.clear();
    }
    // A copy, since the call below changes the state it is compared with.
    const EtatOuverture avant = banc.etat();

    banc.ouverture.revenir();
    QCOMPARE(banc.etapes(), etapes);
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.chargement, avant.chargement);
    QCOMPARE(etat.types.size(), avant.types.size());
    if (etapes.isEmpty()) {
        QCOMPARE(etat.etape, depuis);
        QCOMPARE(etat.membreChoisi.has_value(), avant.membreChoisi.has_value());
        return;
    }
    QVERIFY(!etat.erreur && !etat.message && !etat.membreChoisi);
    // Going back to the space code forgets the space and its members, as another code may open
    // another space. Going back from the personal code keeps both, so that another member can be
    // chosen without typing the space code again.
    if (depuis == EtapeOuverture::choixMembre) {
        QVERIFY(etat.membres.isEmpty());
        QVERIFY(!etat.espace);
    } else {
        QCOMPARE(etat.membres.size(), 2);
        QVERIFY(etat.espace);
    }
}

void TestOuverture::deconnexion_data()
{
    QTest::addColumn<QJsonObject>("version");
    QTest::addColumn<Script>("reponse");
    QTest::addColumn<QString>("avis");

    const QString avant = QStringLiteral("La session n’a pas pu être fermée sur le serveur (");
    const QString apres = QStringLiteral("). Elle expirera d’elle-même.");
    const QJsonObject proposee = objetDe(R"({"version": "5.1.0", "reference": "ref-2",
        "mise_a_jour": {"nature": "fonctionnelle", "motif": "Nouvel onglet."}})");
    // The site removes its own cookie here, but the next row answers with an empty object and
    // expects no cookie left either. The client must therefore clear them itself.
    QTest::newRow("fermée sur le serveur")
        << versionAJour() << Script([](Route &r) { r.temoin("velmarin_membre=; Max-Age=0").corps("{}"); })
        << QString();
    QTest::newRow("fermée, une mise à jour proposée")
        << proposee << Script([](Route &r) { r.corps("{}"); }) << QString();
    // The user is disconnected on this device even if the site refuses. The reason is returned to
    // the caller inside a notice, and is not placed in the state as an error.
    QTest::newRow("refusée par le serveur")
        << versionAJour()
        << Script([](Route &r) { r.statut(401).corps(objetDe(R"({"motif": "Aucune session ouverte."})")); })
        << avant + "Aucune session ouverte." + apres;
    QTest::newRow("serveur muet, une mise à jour proposée")
        << proposee << Script([](Route &r) { r.muette(); }) << avant + delaiDepasse + apres;
}

void TestOuverture::deconnexion()
{
    QFETCH(QJsonObject, version);
    QFETCH(Script, reponse);
    QFETCH(QString, avis);

    Banc banc;
    banc.route("GET", "/api/version").corps(version);
    banc.allerA(EtapeOuverture::ouvert);
    const EtatOuverture connecte = banc.etat();
    QVERIFY(connecte.miseAJour);
    Entrepot &entrepot = banc.client->entrepot();
    QCOMPARE(entrepot.temoins().size(), 1);
    // The file must exist before the disconnection, or its absence afterwards would prove nothing
    // about its removal.
    QTRY_VERIFY(QFile::exists(entrepot.fichier()));
    reponse(banc.route("POST", "/api/deconnexion"));

    QCOMPARE(finir(banc.ouverture.seDeconnecter()), opt(avis));
    QCOMPARE(banc.etapes(), QStringList({"ouvert …", "codeEspace"}));
    QVERIFY(!banc.notifies.first().erreur);
    // A single request even when the site stays silent, unlike the version check, which tries
    // again.
    QCOMPARE(banc.demandes("/api/deconnexion"), 1);
    QVERIFY(entrepot.temoins().isEmpty());
    QVERIFY(entrepot.reprise() == Reprise{});
    QVERIFY(!QFile::exists(entrepot.fichier()));

    // The space is forgotten; what the site said (its types, its version decision, its
    // reference) stays, as no new start will say it again.
    const EtatOuverture &etat = banc.etat();
    QVERIFY(!etat.chargement);
    QVERIFY(etat.membres.isEmpty());
    QVERIFY(!etat.message && !etat.erreur && !etat.espace && !etat.membreChoisi && !etat.codeTypeMembre);
    // failleSecurite is cleared along with the space, while the decision itself is kept with the
    // types and the reference, as checked below.
    QVERIFY(!etat.longueurCodePersonnel && !etat.failleSecurite);
    QCOMPARE(cles(etat.types), QStringList({"familial", "individuel"}));
    QCOMPARE(etat.types, connecte.types);
    QVERIFY(etat.miseAJour == connecte.miseAJour);
    QCOMPARE(etat.referenceServie, Optionnel(version.value("reference").toString()));
    // Counted since the member was connected: a disconnection returns to the space code directly,
    // without a new version check or a new loading of the types, which is why they had to be kept.
    QCOMPARE(banc.demandes("/api/version"), 0);
    QCOMPARE(banc.demandes("/api/acces/types"), 0);
}

// The machine is tested without windows, so a core application is enough and the tests need no
// display. The generated moc file is included after it because the class, with its Q_OBJECT, is
// defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestOuverture)
#include "test_ouverture.moc"
