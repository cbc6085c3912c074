// The lock of the opening state machine: back to the member choice of the same space, at once, with
// no server call, and the answers of operations started before it ignored.

#include "banc_ouverture.h"
#include "site_de_test.h"

#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using namespace std::chrono_literals;
using namespace banc;
using Optionnel = std::optional<QString>;
using Script = std::function<void(Route &)>;
// The tests bring the opening state machine to a chosen step through a Banc, call verrouiller()
// and compare the resulting state, the notifications and the requests the test site received. One
// table lists the steps where a lock acts and those where it changes nothing. Two more tests hold
// back a server answer, lock while the request is pending, then let the task finish to show that
// its answer no longer touches the state. They clear banc.notifies just before that wait, so any
// entry found afterwards comes from the late answer.
Q_DECLARE_METATYPE(EtapeOuverture)
Q_DECLARE_METATYPE(RaisonVerrouillage)
Q_DECLARE_METATYPE(Script)

namespace {

// Reads the resume record back from the client's store file rather than from memory, so two calls
// compare what was really written. A file that cannot be opened gives a default Reprise.
Reprise repriseSurDisque(ClientVelmarin &client)
{
    QFile fichier(client.entrepot().fichier());
    if (!fichier.open(QIODevice::ReadOnly))
        return {};
    return Reprise::depuisJson(QJsonDocument::fromJson(fichier.readAll()).object().value("reprise").toObject());
}

} // namespace

class TestVerrouillage : public QObject
{
    Q_OBJECT

private slots:
    // Qt's test mode sends the standard paths to separate locations, away from the user's own
    // settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void textesDesRaisons();
    void verrouiller_data();
    void verrouiller();
    void reponseTardiveDeLaConnexion_data();
    void reponseTardiveDeLaConnexion();
    void longueurTardiveApresVerrouillage();
};

void TestVerrouillage::textesDesRaisons()
{
    // Changing member is the one reason with no text, so verrouiller() expects an empty message in
    // that row.
    QVERIFY(!texteVerrouillage(RaisonVerrouillage::changementDeMembre));
    QStringList vus;
    for (const RaisonVerrouillage raison : {RaisonVerrouillage::inactivite, RaisonVerrouillage::sessionVerrouillee,
                                            RaisonVerrouillage::miseEnVeille, RaisonVerrouillage::autreUtilisateur}) {
        const Optionnel texte = texteVerrouillage(raison);
        // The optional is tested before it is dereferenced; a failed QVERIFY leaves the function,
        // so the lines below can rely on a value.
        QVERIFY(texte && !texte->isEmpty());
        // The program's voice: the typographic apostrophe, never the ASCII one, and one text per reason.
        QVERIFY2(!texte->contains(QLatin1Char('\'')) && texte->contains(QChar(0x2019)), qPrintable(*texte));
        QVERIFY2(!vus.contains(*texte), qPrintable(*texte));
        vus.append(*texte);
    }
}

void TestVerrouillage::verrouiller_data()
{
    QTest::addColumn<EtapeOuverture>("depuis");
    QTest::addColumn<RaisonVerrouillage>("raison");
    // False means that the lock must be ignored: no notification, same step, same message.
    QTest::addColumn<bool>("permis");

    QTest::newRow("connecté, changer de membre")
        << EtapeOuverture::ouvert << RaisonVerrouillage::changementDeMembre << true;
    QTest::newRow("connecté, inactivité") << EtapeOuverture::ouvert << RaisonVerrouillage::inactivite << true;
    QTest::newRow("connecté, veille") << EtapeOuverture::ouvert << RaisonVerrouillage::miseEnVeille << true;
    QTest::newRow("code personnel, session verrouillée")
        << EtapeOuverture::codePersonnel << RaisonVerrouillage::sessionVerrouillee << true;
    QTest::newRow("code personnel, autre utilisateur")
        << EtapeOuverture::codePersonnel << RaisonVerrouillage::autreUtilisateur << true;
    // From here on, the rows start at steps where no member is being identified or connected, so
    // there is nothing to lock.
    QTest::newRow("vérification") << EtapeOuverture::verifierVersion << RaisonVerrouillage::inactivite << false;
    QTest::newRow("code de l’espace") << EtapeOuverture::codeEspace << RaisonVerrouillage::inactivite << false;
    QTest::newRow("choix du membre") << EtapeOuverture::choixMembre << RaisonVerrouillage::inactivite << false;
    QTest::newRow("bloqué") << EtapeOuverture::bloque << RaisonVerrouillage::sessionVerrouillee << false;
}

void TestVerrouillage::verrouiller()
{
    QFETCH(EtapeOuverture, depuis);
    QFETCH(RaisonVerrouillage, raison);
    QFETCH(bool, permis);

    Banc banc;
    banc.allerA(depuis);
    if (depuis == EtapeOuverture::codePersonnel) {
        // An error on the banner, to see it go.
        banc.route("POST", "/api/acces/connexion-membre").statut(401).corps(objetDe(R"({"motif": "Non."})"));
        // The 401 leaves the step at codePersonnel with "Non." as its error and the code length
        // still 6, two values the lock must clear.
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("1"))));
        QCOMPARE(banc.etat().erreur, Optionnel("Non."));
        QCOMPARE(banc.etat().longueurCodePersonnel, std::optional<std::int64_t>(6));
        // The later login with 654321 uses this same route, so an accepting answer is queued
        // behind the refusal.
        banc.route("POST", "/api/acces/connexion-membre").ensuite().statut(200).corps("{}");
        // Notifications and requests from the preparation are dropped; otherwise the counts after
        // the lock would include the refused login.
        banc.notifies.clear();
        banc.site.oublier();
    }
    // A copy, not a reference: the lock changes the state it is compared with.
    const EtatOuverture avant = banc.etat();

    banc.ouverture.verrouiller(raison);
    // Work the lock might have queued gets a turn of the event loop before the requests are
    // counted.
    QCoreApplication::processEvents();
    QCOMPARE(banc.site.requetes().size(), 0);
    if (!permis) {
        QVERIFY(banc.notifies.isEmpty());
        QCOMPARE(banc.etat().etape, depuis);
        QCOMPARE(banc.etat().message, avant.message);
        return;
    }
    // One entry exactly: the lock notifies once and passes through no intermediate step.
    QCOMPARE(banc.etapes(), QStringList{"choixMembre"});
    const EtatOuverture &etat = banc.etat();
    QCOMPARE(etat.message, texteVerrouillage(raison));
    QVERIFY(!etat.erreur && !etat.membreChoisi && !etat.codeTypeMembre && !etat.longueurCodePersonnel);
    // The same space, its members and the account types stay: the next member needs no space code.
    QCOMPARE(etat.espace->libelle, QStringLiteral("Famille Test"));
    QCOMPARE(etat.membres.size(), 2);
    QCOMPARE(etat.types.size(), avant.types.size());
    QVERIFY(etat.miseAJour);
    // Nothing was logged out: the cookies stay, and the next member goes in with their own code.
    QVERIFY(!banc.client->entrepot().temoins().isEmpty());
    finir(banc.ouverture.choisirMembre(banc.membre(1)));
    finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("654321"))));
    QCOMPARE(banc.etat().etape, EtapeOuverture::ouvert);
    // The list was empty right after the lock, so these two counts cover the whole way back in by
    // the second member.
    QCOMPARE(banc.site.requetes("/api/acces/espace").size(), 0);
    QCOMPARE(banc.site.requetes("/api/deconnexion").size(), 0);
}

void TestVerrouillage::reponseTardiveDeLaConnexion_data()
{
    // Each row holds a function that sets up the answer on the route, which lets one test body
    // serve both outcomes.
    QTest::addColumn<Script>("reponse");

    // If this answer were still obeyed, it would open the space for the absent member.
    QTest::newRow("code accepté") << Script([](Route &r) {
        r.temoin("velmarin_membre=tardif; Path=/; Max-Age=600; Secure").corps("{}");
    });
    // If this one were still obeyed, it would put an error on the member choice.
    QTest::newRow("code refusé") << Script([](Route &r) {
        r.statut(401).corps(objetDe(R"({"motif": "Code personnel incorrect."})"));
    });
}

void TestVerrouillage::reponseTardiveDeLaConnexion()
{
    QFETCH(Script, reponse);

    Banc banc;
    banc.allerA(EtapeOuverture::codePersonnel);
    Route &connexion = banc.route("POST", "/api/acces/connexion-membre");
    reponse(connexion);
    // The delay leaves time to lock between the arrival of the request and its answer.
    connexion.delai(500ms);
    const Reprise avant = repriseSurDisque(*banc.client);

    QCoro::Task<> envoi = banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("123456")));
    // The lock must come after the request has reached the site; earlier, there might be no late
    // answer to ignore.
    QTRY_COMPARE(banc.demandes("/api/acces/connexion-membre"), 1);
    QVERIFY(banc.etat().chargement);
    banc.ouverture.verrouiller(RaisonVerrouillage::inactivite);
    QCOMPARE(banc.etat().etape, EtapeOuverture::choixMembre);
    // The lock ends the loading state itself, without waiting for the pending answer.
    QVERIFY(!banc.etat().chargement);
    banc.notifies.clear();

    // The lock does not spare the caller this wait: the task must run to its end before its
    // effect, or lack of one, can be judged.
    finir(std::move(envoi));
    // The answer came and changed nothing: no notification, still the member choice with its reason.
    QVERIFY(banc.notifies.isEmpty());
    QCOMPARE(banc.etat().etape, EtapeOuverture::choixMembre);
    QCOMPARE(banc.etat().message, texteVerrouillage(RaisonVerrouillage::inactivite));
    QVERIFY(!banc.etat().erreur && !banc.etat().chargement && !banc.etat().membreChoisi);
    // Nor did the member who walked away become the last member of the resume record.
    QVERIFY(repriseSurDisque(*banc.client) == avant);
}

void TestVerrouillage::longueurTardiveApresVerrouillage()
{
    Banc banc;
    banc.allerA(EtapeOuverture::choixMembre);
    // Two answers in order: 8 and "avant", held for 600 ms, for the request made before the lock,
    // then 5 and "apres" for the one made after it.
    banc.route("POST", "/api/acces/type-code-membre")
        .corps(objetDe(R"({"longueur": 8, "code_type": "avant"})"))
        .delai(600ms)
        .ensuite()
        .corps(objetDe(R"({"longueur": 5, "code_type": "apres"})"));
    QCoro::Task<> premier = banc.ouverture.choisirMembre(banc.membre(0));
    // Waiting here makes sure the first request takes the first answer.
    QTRY_COMPARE(banc.demandes("/api/acces/type-code-membre"), 1);
    banc.ouverture.verrouiller(RaisonVerrouillage::sessionVerrouillee);
    // The same member again: the answer to the request made before the lock must not land on this one.
    finir(banc.ouverture.choisirMembre(banc.membre(0)));
    QCOMPARE(banc.etat().longueurCodePersonnel, std::optional<std::int64_t>(5));
    banc.notifies.clear();

    finir(std::move(premier));
    QVERIFY(banc.notifies.isEmpty());
    // A stale answer would show here as 8 instead of 5. Since both requests concern membre(0),
    // comparing members would not be enough to tell them apart.
    QCOMPARE(banc.etat().longueurCodePersonnel, std::optional<std::int64_t>(5));
    QCOMPARE(banc.etat().codeTypeMembre, Optionnel("apres"));
}

QTEST_GUILESS_MAIN(TestVerrouillage)
#include "test_verrouillage.moc"
