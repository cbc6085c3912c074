// The demo site driven over real HTTPS, trusting only the authority it made at start.
#include "navigateur_demo.h"
#include "site_demo_en_cours.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

// Storing the policy in a QVariant needs this declaration, which addColumn and QFETCH rely on in
// politiqueDeVersion. It has to stay at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(site::PolitiqueVersion)

namespace {

// Builds the body that opens a space. The defaults suit the tests that only need a session, which
// pass the code alone; dureeDeSession varies seSouvenir to get a long or a short space session.
QJsonObject ouvertureEspace(const QString &code, bool seSouvenir = true, const QString &type = "familial")
{
    return {{"type_compte", type}, {"code_espace", code}, {"se_souvenir", seSouvenir},
            {"libelle_appareil", "PC VELMARIN"}};
}

// The personal code travels as a JSON string, not as a number, so "0000" keeps its four digits.
QJsonObject connexion(const QString &membre, const QString &code)
{
    return {{"membre_id", membre}, {"code_personnel", code}};
}

// Opens the space of four members that most tests log into. espacesParticuliers also sends it as
// 4815-1623, which must open the same kind of space, and with its last digit changed, which must
// be refused.
constexpr auto codeMartin = "48151623";

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows of the slot with the same name, which then runs once per row. The tests start their own
// site, so sessions, counts of wrong codes and the shifted clock never carry over from one to the
// next. Waiting is replaced by avancer, which lets a fifteen or thirty minute delay be checked at
// once.
class TestSiteDemo : public QObject
{
    Q_OBJECT

private slots:
    // Runs before all the other slots. Test mode sends the writable QStandardPaths locations to
    // test directories, so that a site started here doesn't write into the user's real ones.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void ouvertureComplete();
    void nombresEntiersSansDecimale();
    void membres_data();
    void membres();
    void dureeDeSession_data();
    void dureeDeSession();
    void sessionMembreProlongeeParUsage();
    void espacesParticuliers_data();
    void espacesParticuliers();
    void refusSansSession_data();
    void refusSansSession();
    void verrouillageApresCinqCodes();
    void membreSansCode();
    void revelationBloqueeApresTroisCodes();
    void demandesMalFormees_data();
    void demandesMalFormees();
    void politiqueDeVersion_data();
    void politiqueDeVersion();
    void sessionsBornees();
    void requetesSimultanees();
    void connexionsMuettes_data();
    void connexionsMuettes();
    void certificatsGardesEtRefaits();
    void certificatInconnuRefuse();
    void portDejaPris();
};

// Follows one visit from start to logout, and the order matters: opening the space gives the
// cookie that the member login needs, and the login gives the one that the dashboard, market and
// card need. The browser object carries both from one request to the next.
void TestSiteDemo::ouvertureComplete()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);

    const ReponseDemo version = nav.get("/api/version");
    QCOMPARE(version.statut, 200);
    QVERIFY(version.typeContenu.startsWith("application/json"));
    QCOMPARE(version.objet(QLatin1String("mise_a_jour")).value("nature").toString(), "aucune");
    QVERIFY(!version.corps.value("reference").toString().isEmpty());

    const QJsonArray types = nav.get("/api/acces/types").objet(QLatin1String("page")).value("types").toArray();
    QCOMPARE(types.size(), 5);
    QCOMPARE(types.first().toObject().value("id").toString(), "familial");

    const ReponseDemo espace = nav.post("/api/acces/espace", ouvertureEspace(codeMartin));
    QCOMPARE(espace.statut, 200);
    QCOMPARE(espace.objet(QLatin1String("espace")).value("type_compte").toString(), "familial");
    QCOMPARE(espace.objet(QLatin1String("espace")).value("libelle").toString(), "Famille Martin");
    const QJsonArray membres = espace.corps.value("membres").toArray();
    QCOMPARE(membres.size(), 4);
    QCOMPARE(membres.first().toObject().value("admin").toBool(), true);
    // The default of true makes a missing field fail here; with the usual default of false, its
    // absence would pass for a member without a code.
    QCOMPARE(membres.last().toObject().value("a_un_code").toBool(true), false);
    QCOMPARE(espace.corps.value("appareil_memorise").toBool(), true);

    // The announced length has to fit the code sent next: "246810" has six digits.
    QCOMPARE(nav.post("/api/acces/type-code-membre", {{"membre_id", "m-ines"}}).corps.value("longueur").toInt(), 6);
    const ReponseDemo connecte = nav.post("/api/acces/connexion-membre", connexion("m-ines", "246810"));
    QCOMPARE(connecte.statut, 200);
    // 1800 seconds are the thirty idle minutes of a member session. The comparison is between
    // optionals, so an empty one fails as well as a wrong duration.
    QCOMPARE(connecte.maxAge("velmarin_membre"), std::optional<qint64>(1800));

    const ReponseDemo etat = nav.get("/api/etat");
    QCOMPARE(etat.statut, 200);
    QCOMPARE(etat.objet(QLatin1String("profil")).value("prenom").toString(), "Inès");
    QCOMPARE(etat.objet(QLatin1String("pouvoirs")).value("mineur").toBool(), true);
    const QJsonObject bord = etat.objet(QLatin1String("bord"));
    // isDouble is false for a missing key and for an amount written as a string, so both fail, and
    // the key is printed as the message.
    for (const char *cle : {"capitaux", "capital_depart", "du_jour", "performance_relative", "capital_max",
                            "liquidites", "valeur_positions", "frais_payes", "impots_payes"})
        QVERIFY2(bord.value(cle).isDouble(), cle);
    // The capital must be the cash plus the value of the positions. The margin accepts a rounding
    // gap of one cent with a little floating-point error: 0.01 passes, 0.02 does not.
    QVERIFY(qAbs(bord.value("capitaux").toDouble() - bord.value("liquidites").toDouble()
                 - bord.value("valeur_positions").toDouble()) < 0.011);
    // Starts at false so that an empty list of positions fails too: at least one position has to
    // show a loss.
    bool perteLatente = false;
    for (const QJsonValue &position : bord.value("positions").toArray())
        perteLatente |= position.toObject().value("plus_value_latente").toDouble() < 0;
    QVERIFY(perteLatente);

    // Two readings in a row, because the prices must move from one to the next. The loop pairs
    // them by index, so the instruments have to keep the same order in both answers.
    const QJsonArray avant = nav.get("/api/marche").corps.value("instruments").toArray();
    const QJsonArray apres = nav.get("/api/marche").corps.value("instruments").toArray();
    QCOMPARE(apres.size(), 12);
    // Each test below yields a bool that is added as 0 or 1. A variation of zero counts in nulles,
    // while a field left out altogether counts in sans; a JSON null would count in none of the
    // four.
    int hausses = 0, baisses = 0, nulles = 0, sans = 0, bouges = 0;
    for (qsizetype i = 0; i < apres.size(); ++i) {
        const QJsonObject instrument = apres[i].toObject();
        QVERIFY(!instrument.value("secteur").toString().isEmpty());
        const QJsonValue variation = instrument.value("variation");
        hausses += variation.isDouble() && variation.toDouble() > 0;
        baisses += variation.isDouble() && variation.toDouble() < 0;
        nulles += variation.isDouble() && variation.toDouble() == 0;
        sans += variation.isUndefined();
        bouges += instrument.value("prix") != avant[i].toObject().value("prix");
    }
    // The market must offer every case a client has to draw: a rise, a fall, no change and no
    // known variation.
    QVERIFY(hausses > 0 && baisses > 0 && nulles > 0 && sans > 0);
    QVERIFY(bouges > 0);

    const ReponseDemo carte = nav.get("/api/carte");
    QCOMPARE(carte.objet(QLatin1String("carte")).value("numero_masque").toString(), "•••• •••• •••• 9124");
    // 3358 is the third group of the full number, which the mask hides. Searching the raw bytes
    // catches a leak in any field of the answer, not only in numero_masque.
    QVERIFY(!carte.brut.contains("3358"));

    const ReponseDemo faux = nav.post("/api/carte/reveler", {{"pin", "0000"}});
    QCOMPARE(faux.statut, 403);
    QVERIFY(faux.motif().startsWith("Code de carte incorrect"));
    QVERIFY(!faux.brut.contains("3358"));
    const ReponseDemo juste = nav.post("/api/carte/reveler", {{"pin", "7734"}});
    QCOMPARE(juste.statut, 200);
    QCOMPARE(juste.objet(QLatin1String("carte")).value("numero").toString(), "9999 0417 3358 9124");

    // A copy taken before logout, since the answer to it expires both cookies and the test needs
    // their old values again afterwards.
    const auto avantSortie = nav.temoins;
    const ReponseDemo sortie = nav.post("/api/deconnexion");
    QCOMPARE(sortie.statut, 200);
    // A Max-Age of 0 tells a browser to drop the cookie at once. Both must go, or the space would
    // stay open on the device after logout.
    QCOMPARE(sortie.maxAge("velmarin_membre"), std::optional<qint64>(0));
    QCOMPARE(sortie.maxAge("velmarin_espace"), std::optional<qint64>(0));
    // The server forgot the sessions too: the old cookies open nothing.
    nav.temoins = avantSortie;
    const ReponseDemo apresSortie = nav.get("/api/etat");
    QCOMPARE(apresSortie.statut, 401);
    QVERIFY(apresSortie.motif().contains("reconnectez-vous"));
}

// Whole amounts are written as integers (1000000, never 1000000.0 or 1e+06), the others as they are.
void TestSiteDemo::nombresEntiersSansDecimale()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-claire", "2580")).statut, 200);

    // The raw bytes are needed here: once parsed, 1000000 and 1000000.0 are the same double and
    // the difference in writing is lost.
    const QByteArray etat = nav.get("/api/etat").brut;
    QVERIFY2(etat.contains(R"("capital_max":1000000,)"), etat.constData());
    // Captures a number that follows a colon, a bracket or a comma. The closing sign is only
    // looked at, not consumed, so in [1,2,3] the comma after 1 can still introduce the 2; if it
    // were consumed, every second number of a list would be skipped.
    const QRegularExpression nombre(QStringLiteral(R"([:\[,](-?[0-9][0-9.eE+-]*)(?=[,\]}]))"));
    int entiers = 0, decimaux = 0;
    for (const QByteArray &brut : {etat, nav.get("/api/marche").brut}) {
        for (const QRegularExpressionMatch &m : nombre.globalMatch(QString::fromUtf8(brut))) {
            const QString texte = m.captured(1);
            bool lu = false;
            const double valeur = texte.toDouble(&lu);
            QVERIFY2(lu, qPrintable(texte));
            // Whole values are recognised by value, then judged by their text: 12.0 and 1e+06 are
            // both whole and both fail the digits-only pattern, while 12.5 goes to the decimal
            // count.
            if (std::trunc(valeur) == valeur) {
                QVERIFY2(QRegularExpression(QStringLiteral("^-?[0-9]+$")).match(texte).hasMatch(), qPrintable(texte));
                ++entiers;
            } else {
                ++decimaux;
            }
        }
    }
    // Without this check, a pattern that matched nothing would let the test pass. It also shows
    // that the decimals were not rounded away.
    QVERIFY(entiers > 0 && decimaux > 0);
}

// The rows cover the pairs that matter: administrator or not, codes of four and six digits, a
// frozen card, and a member with no positions.
void TestSiteDemo::membres_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("administrateur");
    QTest::addColumn<bool>("carteGelee");
    QTest::addColumn<bool>("desPositions");

    QTest::newRow("parent") << "m-claire" << "2580" << true << false << true;
    QTest::newRow("enfant, code de 4, carte gelée") << "m-leo" << "1357" << false << true << false;
    QTest::newRow("adolescente, code de 6") << "m-ines" << "246810" << false << false << true;
}

void TestSiteDemo::membres()
{
    QFETCH(QString, id);
    QFETCH(QString, code);
    QFETCH(bool, administrateur);
    QFETCH(bool, carteGelee);
    QFETCH(bool, desPositions);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);

    const ReponseDemo type = nav.post("/api/acces/type-code-membre", {{"membre_id", id}});
    // The expected length comes from the code in the row: 4 for "2580", 6 for "246810".
    QCOMPARE(type.corps.value("longueur").toInt(), code.size());
    QCOMPARE(type.corps.value("code_type").toString(), "chiffres");
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion(id, code)).statut, 200);

    const ReponseDemo etat = nav.get("/api/etat");
    QCOMPARE(etat.objet(QLatin1String("profil")).value("id").toString(), id);
    QCOMPARE(etat.objet(QLatin1String("pouvoirs")).value("administrateur").toBool(), administrateur);
    // The column says whether there are positions and the left side whether the list is empty,
    // hence the negation.
    QCOMPARE(etat.objet(QLatin1String("bord")).value("positions").toArray().isEmpty(), !desPositions);
    const QJsonObject carte = nav.get("/api/carte").objet(QLatin1String("carte"));
    QCOMPARE(carte.value("gelee").toBool(), carteGelee);
    // The card tells its state twice, as a flag and as a word, and the two must agree.
    QCOMPARE(carte.value("etat").toString(), carteGelee ? "gelee" : "active");
}

void TestSiteDemo::dureeDeSession_data()
{
    QTest::addColumn<bool>("seSouvenir");
    QTest::addColumn<qint64>("maxAge");
    QTest::addColumn<bool>("ouvertApres31Minutes");

    // A remembered device keeps its space for thirty days, 2592000 seconds; a forgotten one for
    // 1800 seconds. Thirty-one minutes lie past the second limit and well within the first, so the
    // same wait separates the rows.
    QTest::newRow("appareil mémorisé") << true << qint64(30 * 24 * 3600) << true;
    QTest::newRow("appareil oublié") << false << qint64(30 * 60) << false;
}

void TestSiteDemo::dureeDeSession()
{
    QFETCH(bool, seSouvenir);
    QFETCH(qint64, maxAge);
    QFETCH(bool, ouvertApres31Minutes);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);

    const ReponseDemo espace = nav.post("/api/acces/espace", ouvertureEspace(codeMartin, seSouvenir));
    QCOMPARE(espace.maxAge("velmarin_espace"), std::optional<qint64>(maxAge));
    QCOMPARE(espace.corps.value("appareil_memorise").toBool(), seSouvenir);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-claire", "2580")).statut, 200);
    QCOMPARE(nav.get("/api/etat").statut, 200);

    // Moves one minute past the thirty-minute limit. No request is made in between, as one could
    // renew a session.
    site.avancer(31min);
    const ReponseDemo type = nav.post("/api/acces/type-code-membre", {{"membre_id", "m-claire"}});
    // This operation needs only the space session, so it shows whether that one survived,
    // independently of the member session checked next.
    QCOMPARE(type.statut, ouvertApres31Minutes ? 200 : 401);
    // The member session ends after thirty idle minutes either way.
    const ReponseDemo etat = nav.get("/api/etat");
    QCOMPARE(etat.statut, 401);
    QVERIFY(!etat.motif().isEmpty());
}

// Three steps of twenty minutes make an hour, twice the limit, yet no idle gap reaches thirty
// minutes. If use did not renew the session, the second round, at forty minutes, would already get
// a 401. Each answer must also send the cookie again with its full 1800 seconds, or the browser
// would drop it while the server still accepts it.
void TestSiteDemo::sessionMembreProlongeeParUsage()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-claire", "2580")).statut, 200);
    for (int i = 0; i < 3; ++i) {
        site.avancer(20min);
        const ReponseDemo etat = nav.get("/api/etat");
        QCOMPARE(etat.statut, 200);
        QCOMPARE(etat.maxAge("velmarin_membre"), std::optional<qint64>(1800));
    }
}

void TestSiteDemo::espacesParticuliers_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("statut");
    QTest::addColumn<QString>("typeCompte");
    QTest::addColumn<int>("nombreMembres");

    // The request says "familial" in all these rows, so "scolaire" in the answer shows that the
    // type reported is that of the space found, not the one asked for.
    QTest::newRow("espace scolaire") << "20242025" << 200 << "scolaire" << 2;
    // A space with no members still opens with 200; the client gets an empty list, not an error.
    QTest::newRow("espace vide") << "11112222" << 200 << "familial" << 0;
    QTest::newRow("code avec séparateurs") << "4815-1623" << 200 << "familial" << 4;
    QTest::newRow("code inconnu") << "48151624" << 401 << QString() << 0;
    QTest::newRow("code vide") << "" << 401 << QString() << 0;
}

void TestSiteDemo::espacesParticuliers()
{
    QFETCH(QString, code);
    QFETCH(int, statut);
    QFETCH(QString, typeCompte);
    QFETCH(int, nombreMembres);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);

    const ReponseDemo reponse = nav.post("/api/acces/espace", ouvertureEspace(code, false));
    QCOMPARE(reponse.statut, statut);
    // A refusal carries no space to inspect, so the test ends here, after checking that no cookie
    // was handed out with it.
    if (statut != 200) {
        QVERIFY(reponse.motif().startsWith("Code d’espace inconnu"));
        QVERIFY(reponse.temoins.isEmpty());
        return;
    }
    QCOMPARE(reponse.objet(QLatin1String("espace")).value("type_compte").toString(), typeCompte);
    QCOMPARE(reponse.corps.value("membres").toArray().size(), nombreMembres);
}

void TestSiteDemo::refusSansSession_data()
{
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QJsonObject>("corps");
    QTest::addColumn<bool>("temoinsInventes");

    // One line per operation that needs a session. The bodies carry codes that are accepted
    // elsewhere in these tests, such as 2580 and 4821 for m-claire, so a refusal can't be blamed
    // on a wrong code.
    const struct
    {
        const char *nom;
        QByteArray methode;
        QString chemin;
        QJsonObject corps;
    } operations[] = {
        {"type du code", "POST", "/api/acces/type-code-membre", {{"membre_id", "m-claire"}}},
        {"connexion", "POST", "/api/acces/connexion-membre", connexion("m-claire", "2580")},
        {"état", "GET", "/api/etat", {}},
        {"marché", "GET", "/api/marche", {}},
        {"carte", "GET", "/api/carte", {}},
        {"révélation", "POST", "/api/carte/reveler", {{"pin", "4821"}}},
        {"déconnexion", "POST", "/api/deconnexion", {}},
    };
    // Each of the seven operations gives two rows, fourteen in all: one with no cookie, one with
    // cookies the server never issued. Both must get the same answer.
    for (const auto &operation : operations) {
        QTest::addRow("%s, sans témoin", operation.nom) << operation.methode << operation.chemin << operation.corps << false;
        QTest::addRow("%s, témoins inventés", operation.nom) << operation.methode << operation.chemin << operation.corps << true;
    }
}

void TestSiteDemo::refusSansSession()
{
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QJsonObject, corps);
    QFETCH(bool, temoinsInventes);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    if (temoinsInventes) {
        // The names are the real ones and only the values are made up, so the server does have to
        // look them up and find nothing.
        nav.temoins.insert("velmarin_espace", QByteArray(64, 'a'));
        nav.temoins.insert("velmarin_membre", QByteArray(64, 'b'));
    }

    const ReponseDemo reponse = methode == "GET" ? nav.get(chemin) : nav.post(chemin, corps);
    QCOMPARE(reponse.statut, 401);
    QVERIFY(reponse.estObjet);
    QVERIFY(!reponse.motif().trimmed().isEmpty());
    // A refusal must not set cookies, or a request without a session could come away with one.
    QVERIFY(reponse.temoins.isEmpty());
}

void TestSiteDemo::verrouillageApresCinqCodes()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);

    // A right code resets the count of wrong ones.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-leo", "0000")).statut, 401);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-leo", "1357")).statut, 200);

    // Had the four failures before the right code still counted, the first pass here would be the
    // fifth failure and get 429. Instead the count starts afresh, leaving 4, 3, 2, then 1 tries.
    for (int restants = 4; restants >= 1; --restants) {
        const ReponseDemo faux = nav.post("/api/acces/connexion-membre", connexion("m-leo", "9999"));
        QCOMPARE(faux.statut, 401);
        QCOMPARE(faux.corps.value("essais_restants").toInt(), restants);
        QVERIFY(faux.motif().startsWith("Code personnel incorrect"));
    }
    const ReponseDemo cinquieme = nav.post("/api/acces/connexion-membre", connexion("m-leo", "9999"));
    QCOMPARE(cinquieme.statut, 429);
    QVERIFY(cinquieme.motif().contains("verrouillé pendant 15 minutes"));

    // While the lock lasts, the right code gets the same 429 as a wrong one, so the answer doesn't
    // reveal that it was right.
    const ReponseDemo verrouille = nav.post("/api/acces/connexion-membre", connexion("m-leo", "1357"));
    QCOMPARE(verrouille.statut, 429);
    QVERIFY(verrouille.motif().contains("Réessayez dans 15 minutes"));
    // The lock belongs to one member: another can still log in, from the same browser and the same
    // space.
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-ines", "246810")).statut, 200);

    // Fourteen of the fifteen minutes have passed, so one is left. The full stop in the text
    // searched for rules out the plural "minutes".
    site.avancer(14min);
    QVERIFY(nav.post("/api/acces/connexion-membre", connexion("m-leo", "1357")).motif().contains("1 minute."));
    // Sixteen minutes in all, past the end of the lock. The space session is still open then, so a
    // login is enough.
    site.avancer(2min);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-leo", "1357")).statut, 200);
}

void TestSiteDemo::membreSansCode()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);

    const ReponseDemo type = nav.post("/api/acces/type-code-membre", {{"membre_id", "m-jules"}});
    QCOMPARE(type.statut, 200);
    // isNull is true for a JSON null but false for a missing key, so the answer has to name the
    // length and say that there is none.
    QVERIFY(type.corps.value("longueur").isNull());
    QCOMPARE(type.corps.value("code_type").toString(), "aucun");
    // A member without a code gets 403 and an explanation, unlike the 401 of a wrong code, because
    // no code could succeed.
    const ReponseDemo refus = nav.post("/api/acces/connexion-membre", connexion("m-jules", "0000"));
    QCOMPARE(refus.statut, 403);
    QVERIFY(refus.motif().startsWith("Jules n’a pas encore de code personnel"));
    QCOMPARE(nav.post("/api/acces/type-code-membre", {{"membre_id", "m-inconnu"}}).statut, 404);
}

void TestSiteDemo::revelationBloqueeApresTroisCodes()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-claire", "2580")).statut, 200);

    // The count of tries left goes 2, 1, and the third wrong code blocks at once with 429. The
    // block comes sooner than for the personal code, which allows five.
    QCOMPARE(nav.post("/api/carte/reveler", {{"pin", "1111"}}).corps.value("essais_restants").toInt(), 2);
    QCOMPARE(nav.post("/api/carte/reveler", {{"pin", "2222"}}).corps.value("essais_restants").toInt(), 1);
    const ReponseDemo bloque = nav.post("/api/carte/reveler", {{"pin", "3333"}});
    QCOMPARE(bloque.statut, 429);
    QVERIFY(bloque.motif().contains("bloqué pendant 15 minutes"));
    // 4821 is the right code, as the end of the test shows, yet it is refused during the block.
    // 2586 belongs to the hidden part of this card's number, so its absence shows that nothing was
    // revealed.
    const ReponseDemo meme = nav.post("/api/carte/reveler", {{"pin", "4821"}});
    QCOMPARE(meme.statut, 429);
    QVERIFY(!meme.brut.contains("2586"));

    // Sixteen minutes are enough to outlast the block of fifteen and too few to end the member
    // session of thirty, so the same login can try again.
    site.avancer(16min);
    const ReponseDemo juste = nav.post("/api/carte/reveler", {{"pin", "4821"}});
    QCOMPARE(juste.statut, 200);
    QCOMPARE(juste.objet(QLatin1String("carte")).value("numero").toString(), "9999 0417 2586 3301");
}

void TestSiteDemo::demandesMalFormees_data()
{
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("statut");

    const QByteArray json = "application/json";
    const QString espace = "/api/acces/espace";
    QTest::newRow("JSON coupé") << QByteArray("POST") << espace << json << QByteArray(R"({"type_compte":)") << 400;
    QTest::newRow("tableau") << QByteArray("POST") << espace << json << QByteArray("[1,2]") << 400;
    QTest::newRow("texte seul") << QByteArray("POST") << espace << json << QByteArray(R"("48151623")") << 400;
    QTest::newRow("virgule finale") << QByteArray("POST") << espace << json << QByteArray(R"({"a":1,})") << 400;
    QTest::newRow("deux documents") << QByteArray("POST") << espace << json << QByteArray("{} {}") << 400;
    // The byte C3 announces a two-byte character, but 28 cannot be its second byte.
    QTest::newRow("UTF-8 invalide") << QByteArray("POST") << espace << json
                                    << QByteArray("{\"code_espace\":\"\xC3\x28\"}") << 400;
    QTest::newRow("surrogat isolé") << QByteArray("POST") << espace << json
                                    << QByteArray(R"({"code_espace":"\ud800"})") << 400;
    QTest::newRow("imbrication profonde") << QByteArray("POST") << espace << json
                                          << "{\"a\":" + QByteArray(200, '[') + QByteArray(200, ']') + "}" << 400;
    // Up to 32 levels, counting the body's own object, and no deeper.
    const QByteArray debut = R"({"type_compte":"familial","code_espace":"48151623","se_souvenir":false,"x":)";
    // 31 arrays inside the body's object make 32 levels, the deepest accepted. The answer is 200
    // because the unknown member x is otherwise ignored.
    QTest::newRow("imbrication de 32 niveaux") << QByteArray("POST") << espace << json
                                               << debut + QByteArray(31, '[') + "1" + QByteArray(31, ']') + "}" << 200;
    // One more array, 32 plus the object, makes 33 levels.
    QTest::newRow("imbrication de 33 niveaux") << QByteArray("POST") << espace << json
                                               << debut + QByteArray(32, '[') + "1" + QByteArray(32, ']') + "}" << 400;
    // A double ends near 1.8e308, so 1e400 would become infinite; the request is refused instead.
    QTest::newRow("nombre trop grand") << QByteArray("POST") << espace << json << debut + "1e400}" << 400;
    // The opposite end: -1e-400 is too close to zero for a double and would turn into zero,
    // changing the value sent.
    QTest::newRow("nombre trop petit") << QByteArray("POST") << espace << json << debut + "-1e-400}" << 400;
    // Thirty digits overflow a 64-bit integer but stay within the range of a double, so this is no
    // error.
    QTest::newRow("entier au-delà de 64 bits") << QByteArray("POST") << espace << json
                                               << debut + "123456789012345678901234567890}" << 200;
    // A repeated member: the last one counts.
    QTest::newRow("membre répété, le dernier valide")
        << QByteArray("POST") << espace << json
        << QByteArray(R"({"se_souvenir":"oui","type_compte":"familial","code_espace":"48151623","se_souvenir":true})")
        << 200;
    // The first value is valid and the last is not: the request fails, so an earlier valid value
    // does not rescue it.
    QTest::newRow("membre répété, le dernier invalide")
        << QByteArray("POST") << espace << json
        << QByteArray(R"({"se_souvenir":true,"type_compte":"familial","code_espace":"48151623","se_souvenir":"oui"})")
        << 400;
    QTest::newRow("membre manquant") << QByteArray("POST") << espace << json
                                     << QByteArray(R"({"type_compte":"familial","se_souvenir":true})") << 400;
    QTest::newRow("membre mal typé")
        << QByteArray("POST") << espace << json
        << QByteArray(R"({"type_compte":"familial","code_espace":"48151623","se_souvenir":"oui"})") << 400;
    QTest::newRow("type de compte inconnu")
        << QByteArray("POST") << espace << json
        << QByteArray(R"({"type_compte":"banque","code_espace":"48151623","se_souvenir":true})") << 400;
    // The body is valid JSON; only the declared type is wrong, which gives 415 rather than 400.
    QTest::newRow("pas du JSON") << QByteArray("POST") << espace << QByteArray("text/plain") << QByteArray("{}") << 415;
    // The 20000 digits put the body over the size limit, which has its own status, 413.
    QTest::newRow("corps trop gros") << QByteArray("POST") << espace << json
                                     << R"({"code_espace":")" + QByteArray(20000, '1') + R"("})" << 413;
    QTest::newRow("chemin inconnu") << QByteArray("GET") << "/api/inconnu" << json << QByteArray() << 404;
    QTest::newRow("racine") << QByteArray("GET") << "/" << json << QByteArray() << 404;
    // The path exists but not for this method, hence 405 and not the 404 of an unknown path.
    QTest::newRow("GET d’une opération POST") << QByteArray("GET") << espace << json << QByteArray() << 405;
    QTest::newRow("DELETE") << QByteArray("DELETE") << "/api/etat" << json << QByteArray() << 405;
    // The strict reader still takes every valid writing.
    QTest::newRow("échappements valides")
        << QByteArray("POST") << espace << QByteArray("application/json; charset=utf-8")
        << QByteArray(" {\n \"type_compte\" : \"familial\", \"code_espace\":\"\\u00348151623\","
                      " \"se_souvenir\":false, \"x\":[1.5e2,-0,null,{\"\\ud83d\\ude00\":true}]}\n")
        << 200;
}

void TestSiteDemo::demandesMalFormees()
{
    QFETCH(QByteArray, methode);
    QFETCH(QString, chemin);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, corps);
    QFETCH(int, statut);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);

    // envoyer takes the method, the bytes and the content type as they are; a body built through
    // QJsonObject could never be malformed.
    const ReponseDemo reponse = nav.envoyer(methode, chemin, corps, type);
    QCOMPARE(reponse.statut, statut);
    QVERIFY(reponse.typeContenu.startsWith("application/json"));
    // Errors must be JSON objects like any other answer, so that a client can read the reason the
    // same way every time.
    QVERIFY(reponse.estObjet);
    if (statut >= 400)
        QVERIFY(!reponse.motif().trimmed().isEmpty());
    // A bad request must not take the site down or stop it from serving the next one.
    QCOMPARE(nav.get("/api/version").statut, 200);
}

void TestSiteDemo::politiqueDeVersion_data()
{
    QTest::addColumn<site::PolitiqueVersion>("politique");
    QTest::addColumn<QString>("nature");
    QTest::addColumn<bool>("fermeSessions");
    QTest::addColumn<QString>("minimum");

    QTest::newRow("aucune") << site::PolitiqueVersion::aucune << "aucune" << false << QString();
    QTest::newRow("proposer") << site::PolitiqueVersion::proposer << "fonctionnelle" << false << QString();
    // The two rows that impose an update differ in their means: this one closes sessions and names
    // no minimum, the next names a minimum version and leaves sessions alone.
    QTest::newRow("imposer-session") << site::PolitiqueVersion::imposerParSession << "securite" << true << QString();
    QTest::newRow("imposer-minimum") << site::PolitiqueVersion::imposerParMinimum << "securite" << false << "5.0.9";
}

void TestSiteDemo::politiqueDeVersion()
{
    QFETCH(site::PolitiqueVersion, politique);
    QFETCH(QString, nature);
    QFETCH(bool, fermeSessions);
    QFETCH(QString, minimum);
    SiteDemoEnCours site(politique);
    NavigateurDemo nav(site);

    const ReponseDemo version = nav.get("/api/version");
    QCOMPARE(version.statut, 200);
    const QJsonObject annonce = version.objet(QLatin1String("mise_a_jour"));
    QCOMPARE(annonce.value("nature").toString(), nature);
    // Only the JSON value true closes sessions.
    QCOMPARE(annonce.value("peut_fermer_session") == QJsonValue(true), fermeSessions);
    // A missing field reads as an empty string, which matches the rows that have no minimum.
    QCOMPARE(version.corps.value("version_minimale_securite").toString(), minimum);
    // A minimum version must come with its reason and with what the flaw would allow, so that the
    // client has something to show the user.
    if (!minimum.isEmpty()) {
        const QJsonObject raisons = version.objet(QLatin1String("version_minimale_securite_motif"));
        QVERIFY(!raisons.value("motif").toString().isEmpty());
        QVERIFY(!raisons.value("faille_permettrait").toString().isEmpty());
    }
    if (fermeSessions) {
        QVERIFY(!annonce.value("faille_permettrait").toString().isEmpty());
        QVERIFY(annonce.value("refus").toArray().first().isString());
    }
    // With no update announced there is no reason and no download link to check.
    if (politique == site::PolitiqueVersion::aucune)
        return;
    QVERIFY(!annonce.value("motif").toString().isEmpty());
    const QString windows = annonce.value("ou_telecharger").toObject().value("windows").toString();
    // The link must stay on the demo site itself, at the address it was started on.
    QVERIFY(windows.startsWith(site.base() + "/"));
    // Cuts the base off the link, leaving the path from its slash on, which is what get expects.
    // The demo offers no installer, so the link answers 404 with a text saying why.
    const ReponseDemo telechargement = nav.get(windows.mid(site.base().size()));
    QCOMPARE(telechargement.statut, 404);
    QVERIFY(telechargement.motif().contains("démonstration"));
}

void TestSiteDemo::sessionsBornees()
{
    // Small enough for the thirty openings below to go far beyond it.
    constexpr std::size_t capacite = 8;
    SiteDemoEnCours site(site::PolitiqueVersion::aucune, capacite);
    NavigateurDemo premier(site);
    // The oldest session, left unused while the others arrive; it is checked at the very end.
    QCOMPARE(premier.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
    NavigateurDemo nav(site);
    for (int i = 0; i < 30; ++i) {
        // Without its cookies the browser counts as a new visitor, so each pass opens a new space
        // session and a new member session, sixty in all.
        nav.temoins.clear();
        QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
        QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-claire", "2580")).statut, 200);
    }
    // Two kinds of session, space and member, each held to the capacity: at most 16 here instead
    // of about sixty.
    QVERIFY(site.site().nombreSessions() <= 2 * capacite);
    // Room is made at the expense of old sessions: the newest still works, while the first
    // visitor's has gone and gets 401.
    QCOMPARE(nav.get("/api/etat").statut, 200);
    QCOMPARE(premier.post("/api/acces/type-code-membre", {{"membre_id", "m-claire"}}).statut, 401);
}

void TestSiteDemo::requetesSimultanees()
{
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    QCOMPARE(nav.post("/api/acces/espace", ouvertureEspace(codeMartin)).statut, 200);
    QCOMPARE(nav.post("/api/acces/connexion-membre", connexion("m-ines", "246810")).statut, 200);

    // All 36 requests, twelve rounds of three paths, are launched before the first is awaited;
    // awaiting each one inside the loop would send them one at a time.
    QList<QNetworkReply *> envois;
    for (int i = 0; i < 12; ++i) {
        for (const char *chemin : {"/api/etat", "/api/marche", "/api/carte"})
            envois << nav.lancer("GET", chemin);
    }
    for (QNetworkReply *envoi : envois) {
        const ReponseDemo reponse = nav.attendre(envoi);
        QCOMPARE(reponse.statut, 200);
        QVERIFY(reponse.estObjet);
    }
}

void TestSiteDemo::connexionsMuettes_data()
{
    QTest::addColumn<int>("muettes");
    QTest::newRow("16") << 16;
    QTest::newRow("40") << 40;
}

// Connections that never send a byte (not even a TLS hello) must not make a real client wait:
// each one holds a thread for the whole read timeout (5 s).
void TestSiteDemo::connexionsMuettes()
{
    QFETCH(int, muettes);
    SiteDemoEnCours site;
    NavigateurDemo nav(site);
    // Owns the sockets so that they stay open during the measurement; a socket local to the loop
    // would close at the end of each pass.
    std::vector<std::unique_ptr<QTcpSocket>> silencieuses;
    for (int i = 0; i < muettes; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // A plain TCP connection to the HTTPS port: the server accepts it, then waits for a TLS
        // hello that never comes.
        socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(site.site().port()));
        QVERIFY2(socket->waitForConnected(5000), qPrintable(socket->errorString()));
        silencieuses.push_back(std::move(socket));
    }

    // Started once all the silent connections are in place, so that only the real request is
    // timed.
    QElapsedTimer chrono;
    chrono.start();
    const ReponseDemo version = nav.get("/api/version");
    const qint64 ms = chrono.elapsed();
    QCOMPARE(version.statut, 200);
    qInfo("Réponse en %lld ms à côté de %d connexions muettes", static_cast<long long>(ms), muettes);
    // A starved site answers only after a read timeout (5 s or more); the bound leaves a loaded machine room.
    QVERIFY2(ms < 4500, qPrintable(QString::number(ms)));
    // Once the silent ones give up, the site still serves.
    silencieuses.clear();
    QCOMPARE(nav.get("/api/version").statut, 200);
}

void TestSiteDemo::certificatsGardesEtRefaits()
{
    QTemporaryDir dossier;
    site::ReglagesSite reglages;
    // Port 0 lets the system pick a free port, which keeps the test from colliding with another
    // program.
    reglages.port = 0;
    reglages.dossier = dossier.filePath("certificats").toStdString();
    const QString autorite = dossier.filePath("certificats/autorite.pem");
    // Gives an empty array when the file can't be opened, which is why the first reading is
    // checked for content before it serves as the reference.
    const auto lire = [](const QString &chemin) {
        QFile fichier(chemin);
        return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
    };

    QByteArray premiere;
    {
        // The inner block destroys this site before the next one starts on the same folder, as a
        // restart would.
        site::SiteDemo demo(reglages);
        demo.demarrer();
        premiere = lire(autorite);
    }
    QVERIFY(!premiere.isEmpty());
    // entryList sorts by name, so the order is fixed. The list must match exactly: an extra file,
    // such as a separate key for the authority, would fail the test.
    QCOMPARE(QDir(dossier.filePath("certificats")).entryList(QDir::Files),
             QStringList({"autorite.pem", "serveur-cle.pem", "serveur.pem"}));
    // The server's private key must be neither readable nor writable by anyone but its owner. The
    // mask gathers those four rights, and the result is 0 only if none of them is set.
    const QFileDevice::Permissions autres = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther;
    QCOMPARE((QFileInfo(dossier.filePath("certificats/serveur-cle.pem")).permissions() & autres).toInt(), 0);

    const QSslCertificate serveur = QSslCertificate::fromPath(dossier.filePath("certificats/serveur.pem")).first();
    // A client checks the certificate against the host it was given, so both ways of naming the
    // local machine have to be listed.
    QVERIFY(serveur.subjectAlternativeNames().values(QSsl::IpAddressEntry).contains("127.0.0.1"));
    QVERIFY(serveur.subjectAlternativeNames().values(QSsl::DnsEntry).contains("localhost"));

    {
        // A second start on an intact folder must keep the authority byte for byte, so a client
        // that already trusts it goes on working.
        site::SiteDemo demo(reglages);
        demo.demarrer();
    }
    QCOMPARE(lire(autorite), premiere);

    // Only the server certificate is damaged, the authority and the key being left as they were.
    // The next start must nevertheless make a new authority too, not just replace the broken file.
    QFile abime(dossier.filePath("certificats/serveur.pem"));
    QVERIFY(abime.open(QIODevice::WriteOnly | QIODevice::Truncate));
    abime.write("pas un certificat");
    // Closing writes the bytes out before the next site reads the file.
    abime.close();
    site::SiteDemo demo(reglages);
    demo.demarrer();
    QVERIFY(lire(autorite) != premiere);
}

void TestSiteDemo::certificatInconnuRefuse()
{
    SiteDemoEnCours site;
    // This browser is not given the site's authority. The TLS handshake fails before any HTTP is
    // exchanged, which is why the status stays at 0.
    NavigateurDemo mefiant(site, false);
    const ReponseDemo reponse = mefiant.get("/api/version");
    QCOMPARE(reponse.erreur, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(reponse.statut, 0);
}

void TestSiteDemo::portDejaPris()
{
    SiteDemoEnCours premier;
    QTemporaryDir dossier;
    site::ReglagesSite reglages;
    // Takes the port the first site really got, so the clash is certain whatever number the system
    // chose.
    reglages.port = premier.site().port();
    reglages.dossier = dossier.path().toStdString();
    site::SiteDemo second(reglages);
    // The failure has to come out of demarrer as an ErreurSite, and the first site must go on
    // answering afterwards.
    QVERIFY_THROWS_EXCEPTION(site::ErreurSite, second.demarrer());
    QCOMPARE(NavigateurDemo(premier).get("/api/version").statut, 200);
}

// Runs the tests on a QCoreApplication: the network classes get their event loop and no display is
// needed. The moc file is included below because the class with Q_OBJECT is defined in this source
// file, not in a header.
QTEST_GUILESS_MAIN(TestSiteDemo)
#include "test_site_demo.moc"
