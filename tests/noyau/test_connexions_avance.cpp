// Connections opened ahead for the connected space: the opening opens them while the member's
// request is answered, and the space's three sources ride them; opened where nothing can be
// reached, they change nothing.

#include "banc_ouverture.h"

#include "acces_serveur/api.h"
#include "acces_serveur/api_echange.h"
#include "client_de_test.h"
#include "json_tests.h"
#include "site_de_test.h"

#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using banc::finir;

namespace {

// The three sources of the connected space, asked at once as the space asks them.
QList<Issue> chargerLesTroisSources(ClientVelmarin &client)
{
    auto etat = capter(client.etat());
    auto marche = capter(client.marche());
    auto carte = capter(client.carte());
    return {QCoro::waitFor(std::move(etat)), QCoro::waitFor(std::move(marche)), QCoro::waitFor(std::move(carte))};
}

// Where nothing answers as a site would, or a client that may not talk.
enum class Injoignable { siteArrete, siteMuet, clientFerme, baseNonHttps };

} // namespace

Q_DECLARE_METATYPE(Injoignable)

class TestConnexionsAvance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void sourcesSurLesConnexionsOuvertes_data();
    void sourcesSurLesConnexionsOuvertes();
    void rienAJoindre_data();
    void rienAJoindre();
};

void TestConnexionsAvance::sourcesSurLesConnexionsOuvertes_data()
{
    QTest::addColumn<bool>("apresVerrouillage");
    QTest::newRow("première connexion du membre") << false;
    // The space's connections are all there: opening ahead finds them idle and opens none.
    QTest::newRow("après un verrouillage") << true;
}

// The member's request leaves over the connection of the opening's earlier requests; the two
// opened at the member's choice are ready when the three sources leave, which then open none.
void TestConnexionsAvance::sourcesSurLesConnexionsOuvertes()
{
    QFETCH(bool, apresVerrouillage);

    banc::Banc banc(DelaisClient{});
    banc.site.garderLesConnexions();
    // Longer than a handshake: the connections opened ahead are ready before the answer.
    banc.route("POST", "/api/acces/connexion-membre").delai(500ms);
    for (const char *chemin : {"/api/etat", "/api/marche", "/api/carte"})
        banc.route("GET", QString::fromLatin1(chemin)).corps("{}").delai(200ms);
    banc.allerA(EtapeOuverture::codePersonnel);
    // The member's choice opens the two others while the code is typed.
    QTRY_COMPARE_WITH_TIMEOUT(banc.site.connexionsChiffrees(), 3, 10000);
    QCOMPARE(banc.site.connexions(), 3);
    if (apresVerrouillage) {
        finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("123456"))));
        QCOMPARE(chargerLesTroisSources(*banc.client).size(), 3);
        QCOMPARE(banc.site.connexions(), 3);
        banc.ouverture.verrouiller(RaisonVerrouillage::changementDeMembre);
        finir(banc.ouverture.choisirMembre(banc.membre(0)));
        banc.site.oublier();
    }

    finir(banc.ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("123456"))));
    QCOMPARE(banc.etat().etape, EtapeOuverture::ouvert);
    QVERIFY(!banc.etat().erreur);
    QCOMPARE(banc.site.connexions(), 3);
    QCOMPARE(banc.site.connexionsChiffrees(), 3);
    QCOMPARE(banc.site.requetes().size(), 1);
    QCOMPARE(banc.site.requetes().first().connexion, 1);

    const QList<Issue> sources = chargerLesTroisSources(*banc.client);
    for (const Issue &source : sources)
        QVERIFY2(source.objet, qPrintable(source.message()));
    QCOMPARE(banc.site.connexions(), 3);
    QSet<int> prises;
    for (const RequeteRecue &requete : banc.site.requetes().mid(1))
        prises.insert(requete.connexion);
    QCOMPARE(prises, QSet<int>({1, 2, 3}));
}

void TestConnexionsAvance::rienAJoindre_data()
{
    QTest::addColumn<Injoignable>("cas");
    QTest::newRow("site arrêté") << Injoignable::siteArrete;
    QTest::newRow("site muet pendant la poignée de main") << Injoignable::siteMuet;
    QTest::newRow("client fermé") << Injoignable::clientFerme;
    QTest::newRow("base non https") << Injoignable::baseNonHttps;
}

// Opened ahead where nothing answers, or by a client that may not talk, connections change
// nothing: nothing is reported, and the next call ends as it would have, on its own limits.
void TestConnexionsAvance::rienAJoindre()
{
    QFETCH(Injoignable, cas);

    SiteSilencieux muet;
    const QString arrete = QStringLiteral("https://127.0.0.1:%1").arg(portFerme());
    QString base = arrete;
    QString attendu = messages::connexion(QStringLiteral("connexion refusée"));
    switch (cas) {
    case Injoignable::siteArrete:
        break;
    case Injoignable::siteMuet:
        base = muet.adresse();
        // The version check's own limit (0.5 s), shorter than the connection's (1 s).
        attendu = messages::delai();
        break;
    case Injoignable::clientFerme:
        attendu = messages::ferme();
        break;
    case Injoignable::baseNonHttps:
        base = QStringLiteral("http://127.0.0.1:%1").arg(muet.adresse().section(u':', -1));
        attendu = messages::baseNonSecurisee(base);
        break;
    }
    ClientDeTest client(base);
    if (cas == Injoignable::clientFerme)
        client->fermer();
    client->ouvrirConnexionsDAvance(2);
    // Long enough for a refused connection to be reported, were it reported.
    QTest::qWait(100);
    const Issue appel = attendre(client->version());
    QCOMPARE(appel.message(), attendu);
    // Only the handshakes a site never finishes are made at all.
    QCOMPARE(muet.connexions() > 0, cas == Injoignable::siteMuet);
    // Nothing is left waiting on the client: it goes at once.
    client.detruire();
}

QTEST_GUILESS_MAIN(TestConnexionsAvance)
#include "test_connexions_avance.moc"
