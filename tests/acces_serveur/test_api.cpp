// The server client against the scripted local HTTPS site.

#include "acces_serveur/api.h"
#include "client_de_test.h"
#include "site_de_test.h"

#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace std::chrono_literals;

using Appel = std::function<QCoro::Task<QJsonObject>(ClientVelmarin &)>;
using Script = std::function<void(Route &)>;
// Qt Test stores column values in a QVariant, which takes a std::function only once its type is
// declared here, at global scope. The comma in the third type sits inside the function's
// parentheses, so the macro still sees a single argument.
Q_DECLARE_METATYPE(Appel)
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(std::function<QCoro::Task<QJsonObject>(ClientVelmarin &, TexteSecret)>)

namespace {

// Compared whole with the User-Agent header in requetes(), so a change of the client's version or
// wording must be repeated here.
const QString agent = QStringLiteral("VELMARIN-Natif/4.0.1 (Android, Windows)");

// Names come out in the order the store holds them. The callers compare ordered lists, so a change
// in the store's order fails them even when the same cookies are there.
QStringList nomsDesTemoins(ClientVelmarin &client)
{
    QStringList noms;
    for (const Temoin &temoin : client.entrepot().temoins())
        noms.append(temoin.nom);
    return noms;
}

// The ten operations, each with the request it must send.
struct Operation
{
    // Names the test row, and is also the key by which limitesParOperation_data() finds an
    // operation. Renaming one here means renaming it there.
    const char *nom;
    Appel appel;
    QByteArray methode;
    // The path without its query: the "get" row asks for /api/libre?x=1 and is expected, and
    // routed, at /api/libre.
    QByteArray chemin;
    // The exact bytes expected, key order and UTF-8 included; empty for a GET.
    QByteArray corps;
};

// One table feeds requetes(), essaisSurDelai() and limitesParOperation(). A new row is also run
// against a silent route, where one attempt is expected unless its path is /api/version or
// /api/acces/types. The bodies of the named operations keep the key order written here, while a
// QJsonObject given to post() comes out sorted: "b" is inserted first, "a" is sent first.
QList<Operation> operations()
{
    return {
        {"version", [](ClientVelmarin &c) { return c.version(); }, "GET", "/api/version", {}},
        {"typesDeCompte", [](ClientVelmarin &c) { return c.typesDeCompte(); }, "GET", "/api/acces/types", {}},
        {"ouvrirEspace", [](ClientVelmarin &c) { return c.ouvrirEspace(QStringLiteral("Éa 12"), true, QStringLiteral("famille")); },
         "POST", "/api/acces/espace",
         R"({"type_compte":"famille","code_espace":"Éa 12","se_souvenir":true,"libelle_appareil":"PC VELMARIN"})"},
        {"typeCodeMembre", [](ClientVelmarin &c) { return c.typeCodeMembre(QStringLiteral("m-7")); },
         "POST", "/api/acces/type-code-membre", R"({"membre_id":"m-7"})"},
        {"connecterMembre", [](ClientVelmarin &c) { return c.connecterMembre(TexteSecret(QStringLiteral("0042")), QStringLiteral("m-7")); },
         "POST", "/api/acces/connexion-membre", R"({"membre_id":"m-7","code_personnel":"0042"})"},
        {"etat", [](ClientVelmarin &c) { return c.etat(); }, "GET", "/api/etat", {}},
        {"marche", [](ClientVelmarin &c) { return c.marche(); }, "GET", "/api/marche", {}},
        {"carte", [](ClientVelmarin &c) { return c.carte(); }, "GET", "/api/carte", {}},
        {"revelerCarte", [](ClientVelmarin &c) { return c.revelerCarte(TexteSecret(QStringLiteral("1234"))); },
         "POST", "/api/carte/reveler", R"({"pin":"1234"})"},
        {"deconnecter", [](ClientVelmarin &c) { return c.deconnecter(); }, "POST", "/api/deconnexion", "{}"},
        {"post sans corps", [](ClientVelmarin &c) { return c.post(QStringLiteral("/api/libre")); }, "POST", "/api/libre", "{}"},
        {"post avec corps",
         [](ClientVelmarin &c) { return c.post(QStringLiteral("/api/libre"), QJsonObject{{"b", 1}, {"a", "é"}}); },
         "POST", "/api/libre", R"({"a":"é","b":1})"},
        {"get", [](ClientVelmarin &c) { return c.get(QStringLiteral("/api/libre?x=1")); }, "GET", "/api/libre", {}},
    };
}

} // namespace

// Each slot ending in _data builds the rows for the slot of the same name, which Qt Test then runs
// once per row. Tests that need a server create their own site and client, so cookies, routes and
// request counts start from nothing in each row.
class TestApi : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others; if it fails, none of them run.
    void initTestCase();

    void requetes_data();
    void requetes();
    void textesDuCorps_data();
    void textesDuCorps();
    void codeEfaceDesQueLeCorpsEstEcrit_data();
    void codeEfaceDesQueLeCorpsEstEcrit();
    void baseSansBarresFinales_data();
    void baseSansBarresFinales();
    void adresseRefusee();

    void enveloppe_data();
    void enveloppe();
    void refusEtIllisible_data();
    void refusEtIllisible();

    void temoinsRenvoyes();
    void temoinsDUnCorpsEnEchec_data();
    void temoinsDUnCorpsEnEchec();
    void appelsSimultanes();

    void essaisSurDelai_data();
    void essaisSurDelai();
    void secondEssaiReussi();
    void limitesParOperation_data();
    void limitesParOperation();
    void connexionRefusee_data();
    void connexionRefusee();
    void poigneeDeMainMuette_data();
    void poigneeDeMainMuette();
    void certificatInconnu();
    void autoriteAbsente();

    void redirectionMemeHote();
    void redirectionAutreHote();
    void redirectionsSansFin();
    void redirectionChangeDeMethode_data();
    void redirectionChangeDeMethode();
    void redirectionRefusee_data();
    void redirectionRefusee();

    void reponseCoupee_data();
    void reponseCoupee();
    void reponseTropGrosse();

    void fermerInterromptLesAppels();
    void destructionPendantUnAppel();

    void reglagesDeLEnvironnement();
    void autoritesEnPlusDuSysteme();
};

void TestApi::initTestCase()
{
    // Sends the standard data locations to Qt's test directories, so that nothing here reads or
    // writes the real user's files.
    QStandardPaths::setTestModeEnabled(true);
    // The HTTPS sites need the test authority's file. Checking it here gives one clear failure
    // instead of a refused certificate in test after test.
    QVERIFY(!CertificatsDeTest::instance().fichierAutorite().isEmpty());
}

// ---- Requests

void TestApi::requetes_data()
{
    // The operation itself travels as a column, so a single test body can run them all.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("chemin");
    QTest::addColumn<QByteArray>("corps");
    for (const Operation &operation : operations())
        QTest::newRow(operation.nom) << operation.appel << operation.methode << operation.chemin << operation.corps;
}

void TestApi::requetes()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, chemin);
    QFETCH(QByteArray, corps);

    SiteDeTest site;
    site.route(methode, QString::fromUtf8(chemin)).corps(QJsonObject{{"ok", true}});
    ClientDeTest client(site.adresse());

    // attendre() runs the task to its end and returns an Issue that carries either the object or
    // the error. The message, empty on success, is compared first: a failed QCOMPARE leaves the
    // function, so the next line does not dereference an absent object.
    const Issue issue = attendre(appel(*client));
    QCOMPARE(issue.message(), QString());
    QCOMPARE(*issue.objet, (QJsonObject{{"ok", true}}));
    QCOMPARE(site.requetes().size(), 1);
    const RequeteRecue &requete = site.requetes().first();
    QCOMPARE(requete.methode, methode);
    QCOMPARE(requete.chemin(), chemin);
    QCOMPARE(QString::fromUtf8(requete.enTete("user-agent")), agent);
    QCOMPARE(requete.enTete("accept"), QByteArray("application/json"));
    // The store of a new client is empty, and an empty store must send no Cookie header at all.
    QVERIFY(!requete.aEnTete("cookie"));
    QCOMPARE(requete.corps, corps);
    if (methode == "POST") {
        QCOMPARE(requete.enTete("content-type"), QByteArray("application/json; charset=utf-8"));
        // The length counts bytes, not characters: {"a":"é","b":1} has 15 characters but 16 bytes,
        // since é takes two in UTF-8.
        QCOMPARE(requete.enTete("content-length").toLongLong(), corps.size());
    } else {
        QVERIFY(!requete.aEnTete("content-type"));
    }
}

void TestApi::textesDuCorps_data()
{
    QTest::addColumn<QString>("texte");
    QTest::newRow("guillemet, barres") << QStringLiteral("a\"b\\c/d");
    // fromUtf16() without a length reads up to the terminating zero, so U+0000 cannot be part of
    // this row.
    QTest::newRow("caractères de contrôle") << QString::fromUtf16(u"\b\f\n\r\t\u0001\u001f\u007f");
    QTest::newRow("lettres accentuées, euro") << QStringLiteral("Éé€ẞ");
    // Beyond U+FFFF a character takes two QChars: U+1F600 is the pair D83D, DE00. The next three
    // rows use those halves alone, which have no valid UTF-8 form of their own.
    QTest::newRow("hors du plan de base") << QString::fromUtf16(u"\U0001F600x");
    QTest::newRow("demi-paire haute à la fin") << QString(QChar(0xd83d));
    QTest::newRow("demi-paire basse seule") << QString(QChar(0xde00)) + QLatin1Char('a');
    QTest::newRow("demi-paire haute sans sa basse") << QString(QChar(0xd83d)) + QLatin1Char('a');
    QTest::newRow("non-caractère, séparateur de ligne") << QString::fromUtf16(u"\ufffe\u2028");
    QTest::newRow("vide") << QString();
}

// The client writes its bodies itself, so that no copy of a code is left to Qt: every text comes
// out exactly as Qt's own JSON writer writes it.
void TestApi::textesDuCorps()
{
    QFETCH(QString, texte);

    SiteDeTest site;
    site.route("POST", "/api/acces/espace").corps(QJsonObject{});
    ClientDeTest client(site.adresse());

    // The same text serves as code and as account type, so both fields go through the client's
    // writer. The false flag covers the value that the operations table leaves out.
    QCOMPARE(attendre(client->ouvrirEspace(texte, false, texte)).message(), QString());
    const QByteArray tableau = QJsonDocument(QJsonArray{texte}).toJson(QJsonDocument::Compact);
    // A JSON document has an array or an object at its root here, not a bare string, so the text
    // is wrapped in an array and the brackets are cut off. For the text a, the five bytes ["a"]
    // give the three bytes "a", quotes included.
    const QByteArray ecrit = tableau.sliced(1, tableau.size() - 2);
    QCOMPARE(site.requetes().size(), 1);
    QCOMPARE(site.requetes().first().corps, "{\"type_compte\":" + ecrit + ",\"code_espace\":" + ecrit
                                                + ",\"se_souvenir\":false,\"libelle_appareil\":\"PC VELMARIN\"}");
}

using OperationSecrete = std::function<QCoro::Task<QJsonObject>(ClientVelmarin &, TexteSecret)>;

void TestApi::codeEfaceDesQueLeCorpsEstEcrit_data()
{
    // The lambdas are coroutines that take the code by value: the parameter lives in the
    // coroutine's frame until the answer arrives. That makes it visible whether the client scrubs
    // the code itself or merely waits for the argument to die.
    QTest::addColumn<OperationSecrete>("operation");
    QTest::addColumn<QString>("chemin");
    QTest::addColumn<QByteArray>("corps");
    QTest::newRow("connecterMembre")
        << OperationSecrete([](ClientVelmarin &c, TexteSecret code) -> QCoro::Task<QJsonObject> {
               co_return co_await c.connecterMembre(std::move(code), QStringLiteral("m-7"));
           })
        << "/api/acces/connexion-membre" << QByteArray(R"({"membre_id":"m-7","code_personnel":"0427"})");
    QTest::newRow("revelerCarte")
        << OperationSecrete([](ClientVelmarin &c, TexteSecret code) -> QCoro::Task<QJsonObject> {
               co_return co_await c.revelerCarte(std::move(code));
           })
        << "/api/carte/reveler" << QByteArray(R"({"pin":"0427"})");
}

// The code handed to an operation is the client's: scrubbed as soon as the call has written its
// body, while the answer is still awaited, and the server still gets it whole. The callers await
// the operation, as the opening and the card tab do: an argument then lives until the answer.
void TestApi::codeEfaceDesQueLeCorpsEstEcrit()
{
    QFETCH(OperationSecrete, operation);
    QFETCH(QString, chemin);
    QFETCH(QByteArray, corps);

    SiteDeTest site;
    // The delay leaves a clear interval between writing the body and receiving the answer, which
    // is when the code must already be gone.
    site.route("POST", chemin).corps(QJsonObject{}).delai(300ms);
    ClientDeTest client(site.adresse());
    // 427 padded to four places gives 0427, in a buffer built at run time. The characters of a
    // QStringLiteral lie in constant data, which could not be overwritten in place.
    TexteSecret code(QString::number(427).rightJustified(4, u'0')); // on the heap
    const QString vue = code.texte(); // shares the code's allocation

    // A QCoro task starts as soon as it is called and runs up to its first suspension. The checks
    // that follow therefore see the state left by the call itself, before this test waits for
    // anything.
    QCoro::Task<QJsonObject> tache = operation(*client, std::move(code));
    // The length must still be 4: the characters are overwritten in place, not released. Had the
    // client written to a detached copy, this view would still read 0427.
    QCOMPARE(vue.size(), 4);
    // vue is const, so begin() does not detach it and the comparison reads the shared buffer
    // itself.
    QVERIFY2(std::all_of(vue.begin(), vue.end(), [](QChar c) { return c.unicode() == 0; }), qPrintable(vue));
    // Nothing has reached the site yet, so the scrubbing cannot have waited for the request to be
    // delivered.
    QCOMPARE(site.requetes().size(), 0);

    QCOMPARE(attendre(std::move(tache)).message(), QString());
    QCOMPARE(site.requetes().size(), 1);
    // The body was written before the code was zeroed and must not depend on it afterwards: the
    // site still reads 0427.
    QCOMPARE(site.requetes().first().corps, corps);
}

void TestApi::baseSansBarresFinales_data()
{
    QTest::addColumn<QString>("suffixe");
    QTest::newRow("sans") << QString();
    QTest::newRow("une barre") << QStringLiteral("/");
    QTest::newRow("deux barres") << QStringLiteral("//");
}

void TestApi::baseSansBarresFinales()
{
    QFETCH(QString, suffixe);
    SiteDeTest site;
    site.route("GET", "/api/version").corps("{}");
    ClientDeTest client(site.adresse() + suffixe);

    // Every trailing slash goes, not just one; the two-slash row would otherwise leave a slash
    // behind.
    QCOMPARE(client->base(), site.adresse());
    QVERIFY(attendre(client->version()).objet);
    // The raw request target is compared, because a base ending in a slash joined to /api/version
    // would ask for //api/version.
    QCOMPARE(site.requetes().first().cible, QByteArray("/api/version"));
}

void TestApi::adresseRefusee()
{
    SiteDeTest site;
    ClientDeTest client(site.adresse());

    // The path turns the base's host into a user name: the address now names another host.
    const Issue issue = attendre(client->get(QStringLiteral("@localhost/api/version"), {}, 2));
    // The message quotes the address as it was put together, base then path. What stood before the
    // @, host and port, is read as user and password, which leaves localhost as the host.
    QCOMPARE(issue.message(), QStringLiteral("Adresse refusée : ") + site.adresse() + QStringLiteral("@localhost/api/version"));
    // The call allows two attempts, but the address would be just as wrong the second time, so the
    // error is not retryable.
    QVERIFY(!issue.erreur->reessayable());
    // The refusal comes before any network use: not even a connection is opened.
    QCOMPARE(site.connexions(), 0);
}

// ---- Answers

void TestApi::enveloppe_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QJsonObject>("attendu");

    // An object is returned as it stands. In the rows below, an array, text, number or null is
    // placed under the key "donnees", so callers receive an object whatever valid JSON the server
    // sends.
    QTest::newRow("objet") << 200 << QByteArray(R"({"a":[1,{"b":null}]})")
                           << QJsonObject{{"a", QJsonArray{1, QJsonObject{{"b", QJsonValue::Null}}}}};
    QTest::newRow("tableau") << 200 << QByteArray("[1,2]") << QJsonObject{{"donnees", QJsonArray{1, 2}}};
    QTest::newRow("texte") << 200 << QByteArray(R"( "bonjour" )") << QJsonObject{{"donnees", "bonjour"}};
    QTest::newRow("nombre") << 201 << QByteArray("12.5") << QJsonObject{{"donnees", 12.5}};
    QTest::newRow("null") << 200 << QByteArray("null") << QJsonObject{{"donnees", QJsonValue::Null}};
    // An empty body, or one made of blanks, counts as success with an empty object, with no
    // "donnees" key. This differs from a literal null, which is wrapped.
    QTest::newRow("vide") << 200 << QByteArray() << QJsonObject();
    QTest::newRow("blanc") << 200 << QByteArray(" \r\n\t ") << QJsonObject();
    QTest::newRow("204") << 204 << QByteArray() << QJsonObject();
    QTest::newRow("UTF-8") << 200 << QByteArray(R"({"prénom":"Zoé ’"})") << QJsonObject{{"prénom", "Zoé ’"}};
}

void TestApi::enveloppe()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    QFETCH(QJsonObject, attendu);

    SiteDeTest site;
    site.route("GET", "/api/etat").statut(statut).corps(corps);
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->etat());
    QCOMPARE(issue.message(), QString());
    QCOMPARE(*issue.objet, attendu);
}

void TestApi::refusEtIllisible_data()
{
    // With an error status the message is taken from the JSON body if it holds a usable one, and
    // otherwise names the status. A body that is not JSON is reported as unreadable whatever the
    // status, as the 500 row shows.
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("message");

    const QString illisible = QStringLiteral("Réponse illisible du serveur (ce n’est pas du JSON).");
    QTest::newRow("200 HTML") << 200 << QByteArray("<html><body>Bonjour</body></html>") << illisible;
    QTest::newRow("500 HTML") << 500 << QByteArray("<html>Erreur</html>") << illisible;
    // The text begins with a valid value, 1, but a body must hold exactly one, so what follows it
    // makes the whole unreadable.
    QTest::newRow("deux valeurs") << 200 << QByteArray("1,2") << illisible;
    QTest::newRow("objet inachevé") << 200 << QByteArray(R"({"a":1)") << illisible;
    QTest::newRow("motif") << 401 << QByteArray(R"({"motif":"Code incorrect.","message":"autre"})")
                           << QStringLiteral("Code incorrect.");
    // A motif that is present but blank, or not a string as in the next row, ends the search: the
    // general sentence with the status is used, and "message" is not consulted.
    QTest::newRow("motif blanc") << 401 << QByteArray(R"({"motif":"  ","message":"autre"})")
                                 << QStringLiteral("Le serveur a refusé la demande (401).");
    QTest::newRow("motif nombre") << 401 << QByteArray(R"({"motif":12,"message":"autre"})")
                                  << QStringLiteral("Le serveur a refusé la demande (401).");
    // A null motif counts as absent, unlike a blank one, so the search goes on to "message".
    QTest::newRow("motif null") << 401 << QByteArray(R"({"motif":null,"message":"Session expirée."})")
                                << QStringLiteral("Session expirée.");
    // The "erreur" key is read too, and its text is shown with its outer spaces kept: blanks
    // matter for deciding whether a text is usable, not for how it is displayed.
    QTest::newRow("erreur non rognée") << 403 << QByteArray(R"({"erreur":"  Réservé aux parents. "})")
                                       << QStringLiteral("  Réservé aux parents. ");
    // A message that fills the body is shown bounded: cut, with an ellipsis.
    QTest::newRow("motif de 5 Mo") << 401 << "{\"motif\":\"" + QByteArray(5'000'000, 'm') + "\"}"
                                   << QString(399, u'm') + QChar(0x2026);
    // The cut keeps 399 characters before the ellipsis. "Erreur " has 7, and 57 times 7 is 399, so
    // the cut falls just after a space; that space is dropped, which leaves 398 characters and the
    // ellipsis.
    QTest::newRow("message long en mots") << 500 << "{\"message\":\"" + QByteArray("Erreur ").repeated(100) + "\"}"
                                          << QStringLiteral("Erreur ").repeated(57).trimmed() + QChar(0x2026);
    QTest::newRow("404 vide") << 404 << QByteArray() << QStringLiteral("Le serveur a refusé la demande (404).");
    // The word motif is here an element of an array, not a key, so it gives no message.
    QTest::newRow("tableau") << 400 << QByteArray(R"(["motif"])") << QStringLiteral("Le serveur a refusé la demande (400).");
    // The bytes FF and FE do not occur in UTF-8. Bad encoding has its own message, separate from
    // the one for text that is not JSON.
    QTest::newRow("pas UTF-8") << 200 << QByteArray("{\"a\":\"\xff\xfe\"}")
                               << QStringLiteral("Réponse illisible du serveur (texte mal encodé).");
    // Qt reads 407 as a proxy's demand; from the site it is one more refusal.
    QTest::newRow("407 motif") << 407 << QByteArray(R"({"motif":"Identification requise."})")
                               << QStringLiteral("Identification requise.");
    QTest::newRow("407 vide") << 407 << QByteArray() << QStringLiteral("Le serveur a refusé la demande (407).");
}

void TestApi::refusEtIllisible()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    QFETCH(QString, message);

    SiteDeTest site;
    // Every row sets a cookie, to show that it is recorded even when the body is refused or cannot
    // be read.
    site.route("GET", "/api/version").statut(statut).temoin("vu=1; Max-Age=60").corps(corps);
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->version());
    QCOMPARE(issue.message(), message);
    QVERIFY(!issue.erreur->reessayable());
    QCOMPARE(site.requetes().size(), 1);  // not retried, although version() has two attempts
    QCOMPARE(nomsDesTemoins(*client), QStringList{"vu"});
}

// ---- Cookies

void TestApi::temoinsRenvoyes()
{
    SiteDeTest site;
    site.route("POST", "/api/acces/espace").temoin("sid=abc; Max-Age=3600; Path=/; HttpOnly").temoin("pref=sombre; Max-Age=60")
        .corps("{}");
    site.route("POST", "/api/acces/connexion-membre").statut(401).temoin("essai=1; Max-Age=60")
        .corps(QJsonObject{{"motif", "Code incorrect."}});
    site.route("GET", "/api/etat").corps("{}");
    ClientDeTest client(site.adresse());

    QVERIFY(attendre(client->ouvrirEspace(QStringLiteral("1"), false, QStringLiteral("famille"))).objet);
    // The store keeps the order in which the cookies were set, and the Cookie header checked below
    // follows the same order.
    QCOMPARE(nomsDesTemoins(*client), (QStringList{"sid", "pref"}));

    // An error status still records its cookies; the request itself carried the earlier ones.
    QCOMPARE(attendre(client->connecterMembre(TexteSecret(QStringLiteral("0")), QStringLiteral("m"))).message(),
             QStringLiteral("Code incorrect."));
    // Only the name=value pairs go back, joined by a semicolon and a space; Max-Age, Path and
    // HttpOnly are for the client alone. The essai cookie is missing because the answer to this
    // very request set it.
    QCOMPARE(site.requetes().last().enTete("cookie"), QByteArray("sid=abc; pref=sombre"));
    QCOMPARE(nomsDesTemoins(*client), (QStringList{"sid", "pref", "essai"}));

    QVERIFY(attendre(client->etat()).objet);
    // valeurs() is compared with a list of one element: all the cookies must share a single header
    // line, not one line each.
    QCOMPARE(site.requetes().last().valeurs("cookie"), QList<QByteArray>{"sid=abc; pref=sombre; essai=1"});
}

void TestApi::temoinsDUnCorpsEnEchec_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("message");

    // 17 MiB of filler in otherwise valid JSON, so that size is the one thing wrong with the body.
    QByteArray gros = R"({"bourrage":")";
    gros += QByteArray(17 * 1024 * 1024, 'x');
    gros += R"("})";
    QTest::newRow("coupé") << Script([](Route &r) { r.corps(QJsonObject{{"membres", QJsonArray{1, 2, 3, 4, 5}}}).coupee(); })
                           << QStringLiteral("La réponse du serveur a été coupée avant la fin. Réessayez dans un instant.");
    // Limits of a tenth: the body's 3-second phase runs out.
    QTest::newRow("en retard") << Script([](Route &r) { r.corps("{}").corpsDiffere(4000ms); })
                               << QStringLiteral("Le serveur n’a pas répondu à temps. Réessayez dans un instant : la "
                                                 "première demande réveille le serveur, et elle est toujours la plus lente.");
    // gros is captured by value because the script runs in the test slot, after this function and
    // its local variables are gone.
    QTest::newRow("trop gros") << Script([gros](Route &r) { r.corps(gros); })
                               << QStringLiteral("Réponse du serveur trop volumineuse : lecture abandonnée.");
}

// Whatever becomes of the body, the cookies of a head that arrived are recorded.
void TestApi::temoinsDUnCorpsEnEchec()
{
    QFETCH(Script, script);
    QFETCH(QString, message);

    SiteDeTest site;
    Route &route = site.route("POST", "/api/acces/espace").temoin("sid=abc; Max-Age=3600").temoin("pref=sombre; Max-Age=60");
    script(route);
    // A scale of 0.1 turns the 30-second phase of ouvrirEspace() into 3 seconds, which the body
    // delayed by 4 seconds exceeds.
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 5000ms, .echelle = 0.1});

    const Issue issue = attendre(client->ouvrirEspace(QStringLiteral("1"), true, QStringLiteral("famille")));
    QCOMPARE(issue.message(), message);
    QCOMPARE(nomsDesTemoins(*client), (QStringList{"sid", "pref"}));
    // The store writes its file later, not when the cookie is set. Reading the file before the
    // planned save is done would find old content or none.
    QTRY_VERIFY(!client->entrepot().sauvegardeProgrammee());
    // A second store opened on the same directory sees what is on disk, not what the first one
    // holds in memory.
    Entrepot relu(QFileInfo(client->entrepot().fichier()).path());
    relu.charger();
    QCOMPARE(relu.temoins().size(), 2);
}

void TestApi::appelsSimultanes()
{
    // The delays make the answers come back in a different order from the calls: marche, then
    // carte, then etat. Each answer names its source, which shows that it reached its own caller.
    SiteDeTest site;
    site.route("GET", "/api/etat").delai(50ms).corps(QJsonObject{{"source", "etat"}});
    site.route("GET", "/api/marche").corps(QJsonObject{{"source", "marche"}});
    site.route("GET", "/api/carte").delai(20ms).corps(QJsonObject{{"source", "carte"}});
    ClientDeTest client(site.adresse());

    // Tasks start when created, so all three calls are under way before the first wait. capter()
    // turns each outcome into an Issue that can be collected later.
    QCoro::Task<Issue> etat = capter(client->etat());
    QCoro::Task<Issue> marche = capter(client->marche());
    QCoro::Task<Issue> carte = capter(client->carte());
    // The slowest call is awaited first; the two others finish meanwhile, and their tasks must
    // keep the result until asked for it.
    QCOMPARE(QCoro::waitFor(etat).objet->value("source").toString(), QStringLiteral("etat"));
    QCOMPARE(QCoro::waitFor(marche).objet->value("source").toString(), QStringLiteral("marche"));
    QCOMPARE(QCoro::waitFor(carte).objet->value("source").toString(), QStringLiteral("carte"));
    QCOMPARE(site.requetes().size(), 3);
}

// ---- Time limits and attempts

void TestApi::essaisSurDelai_data()
{
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("chemin");
    QTest::addColumn<int>("essais");
    for (const Operation &operation : operations()) {
        // These two GETs are tried twice; the other operations are sent once.
        const bool deuxEssais = operation.chemin == "/api/version" || operation.chemin == "/api/acces/types";
        QTest::newRow(operation.nom) << operation.appel << operation.methode << operation.chemin << (deuxEssais ? 2 : 1);
    }
    // 25 s scaled to half a second.
    QTest::newRow("get, 3 essais") << Appel([](ClientVelmarin &c) { return c.get(QStringLiteral("/api/libre"), 25s, 3); })
                                   << QByteArray("GET") << QByteArray("/api/libre") << 3;
    // After a timeout the client cannot know whether the server carried out the request, and
    // sending a POST again could do the work twice.
    QTest::newRow("post, jamais répété") << Appel([](ClientVelmarin &c) { return c.post(QStringLiteral("/api/libre")); })
                                         << QByteArray("POST") << QByteArray("/api/libre") << 1;
}

void TestApi::essaisSurDelai()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, chemin);
    QFETCH(int, essais);

    SiteDeTest site;
    // The silent route receives the request and leaves it unanswered, so each attempt ends on its
    // time limit and each is counted by the site.
    site.route(methode, QString::fromUtf8(chemin)).muette();
    // At 0.02, limits of 10, 15 and 30 seconds become 0.2, 0.3 and 0.6 seconds, which keeps the
    // rows short even with several attempts.
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 1000ms, .echelle = 0.02});

    const Issue issue = attendre(appel(*client));
    QCOMPARE(issue.message(),
             QStringLiteral("Le serveur n’a pas répondu à temps. Réessayez dans un instant : la première demande réveille "
                            "le serveur, et elle est toujours la plus lente."));
    // Retryable describes the failure, not what the client did: the error says so even for the
    // operations that were sent only once.
    QVERIFY(issue.erreur->reessayable());
    QCOMPARE(site.requetes().size(), essais);
}

void TestApi::secondEssaiReussi()
{
    SiteDeTest site;
    // ensuite() starts the script of the next request: the first one gets silence, the second the
    // list of types.
    site.route("GET", "/api/acces/types").muette().ensuite().corps(QJsonObject{{"types", QJsonArray{}}});
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->typesDeCompte());
    // Success on the second attempt leaves no trace of the first failure in the result; only the
    // request count tells them apart.
    QCOMPARE(issue.message(), QString());
    QCOMPARE(*issue.objet, (QJsonObject{{"types", QJsonArray{}}}));
    QCOMPARE(site.requetes().size(), 2);
}

void TestApi::limitesParOperation_data()
{
    // With the limits scaled to a tenth: 1 s, 1.5 s and 3 s. An answer that takes 1.25 s is late
    // only for the 10-second operations; one that takes 2.25 s is late for the 15-second ones too.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("chemin");
    QTest::addColumn<int>("attente");
    QTest::addColumn<int>("attenteCorps");
    QTest::addColumn<bool>("aTemps");
    // Finds the operation by its name in the table, so the name must match exactly for a row to be
    // added. A body delay is added to the row's title, which keeps titles distinct when the head's
    // delay is the same.
    const auto ligne = [](const char *nom, int attente, bool aTemps, int attenteCorps = 0) {
        for (const Operation &operation : operations())
            if (qstrcmp(operation.nom, nom) == 0)
                QTest::addRow("%s %d ms%s", nom, attente, attenteCorps ? qPrintable(QStringLiteral(" + corps %1 ms").arg(attenteCorps)) : "")
                    << operation.appel << operation.methode << operation.chemin << attente << attenteCorps << aTemps;
    };
    // 1.25 seconds exceeds the 1 second left of a 10-second limit. These two operations make two
    // attempts, both late, so such a row lasts about two limits.
    ligne("version", 1250, false);
    ligne("typesDeCompte", 1250, false);
    ligne("marche", 1250, true);
    ligne("carte", 2250, false);
    ligne("etat", 2250, true);
    ligne("revelerCarte", 2250, true);
    // Each of these POSTs is tried on both sides of its 3-second limit: 2.25 seconds must pass and
    // 3.25 must not.
    for (const char *nom : {"ouvrirEspace", "typeCodeMembre", "connecterMembre", "deconnecter"}) {
        ligne(nom, 2250, true);
        ligne(nom, 3250, false);
    }
    // Each phase has its own limit: a head on time does not excuse a late body, and two phases each
    // under the limit succeed although together they exceed it.
    ligne("version", 0, false, 1250);
    // 750 ms for the head and 750 ms for the body add up to 1.5 seconds, over the 1-second limit,
    // yet neither phase exceeds it. The last row does the same with 2 + 2 seconds against 3.
    ligne("version", 750, true, 750);
    ligne("ouvrirEspace", 0, false, 3250);
    ligne("ouvrirEspace", 2000, true, 2000);
}

void TestApi::limitesParOperation()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, chemin);
    QFETCH(int, attente);
    QFETCH(int, attenteCorps);
    QFETCH(bool, aTemps);

    SiteDeTest site;
    // delai() holds back the head of the answer, corpsDiffere() the body once the head is sent, so
    // each phase can be made late separately.
    site.route(methode, QString::fromUtf8(chemin)).delai(std::chrono::milliseconds(attente))
        .corpsDiffere(std::chrono::milliseconds(attenteCorps)).corps("{}");
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 5000ms, .echelle = 0.1});

    const Issue issue = attendre(appel(*client));
    // An object must be present exactly when the row is on time, so an answer accepted too late
    // fails the test just as a wrong timeout does.
    QCOMPARE(issue.objet.has_value(), aTemps);
    if (!aTemps)
        QVERIFY(issue.message().startsWith(QStringLiteral("Le serveur n’a pas répondu à temps.")));
}

void TestApi::connexionRefusee_data()
{
    // The cause is both the text expected inside the message and the choice of server made in the
    // test.
    QTest::addColumn<QString>("cause");
    QTest::newRow("port fermé") << QStringLiteral("connexion refusée");
    QTest::newRow("raccroché pendant la poignée de main") << QStringLiteral("connexion fermée par le serveur");
}

// The cause is written in French, never in Qt's English.
void TestApi::connexionRefusee()
{
    QFETCH(QString, cause);
    SiteSilencieux raccrocheur(QStringLiteral("127.0.0.1"), true);
    // The first row aims at a port where nothing listens; the second at a server that accepts the
    // connection and hangs up during the TLS handshake.
    const QString adresse = cause == QStringLiteral("connexion refusée")
        ? QStringLiteral("https://127.0.0.1:%1").arg(portFerme()) : raccrocheur.adresse();
    ClientDeTest client(adresse);
    const QString message = QStringLiteral("Pas de connexion au serveur (%1). Vérifiez la connexion de "
                                           "cet appareil, puis appuyez sur Réessayer.").arg(cause);

    Issue issue = attendre(client->ouvrirEspace(QStringLiteral("1"), true, QStringLiteral("famille")));
    QCOMPARE(issue.message(), message);
    QVERIFY(issue.erreur->reessayable());
    // version() makes two attempts and the POST above one; after its last failure it must report
    // the same message.
    issue = attendre(client->version());
    QCOMPARE(issue.message(), message);
}

void TestApi::poigneeDeMainMuette_data()
{
    // The same silence gives two different messages, depending on which limit runs out first: the
    // connection's, or the one of the phase.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QString>("message");

    // Connection limit 1 s; phases 0.5 s (version) and 1.5 s (POST): the shorter one ends the wait.
    QTest::newRow("POST : limite de connexion")
        << Appel([](ClientVelmarin &c) { return c.deconnecter(); })
        << QStringLiteral("Pas de connexion au serveur (réseau indisponible). Vérifiez la connexion de cet appareil, "
                          "puis appuyez sur Réessayer.");
    QTest::newRow("version : limite de la phase")
        << Appel([](ClientVelmarin &c) { return c.version(); })
        << QStringLiteral("Le serveur n’a pas répondu à temps. Réessayez dans un instant : la première demande réveille "
                          "le serveur, et elle est toujours la plus lente.");
}

void TestApi::poigneeDeMainMuette()
{
    QFETCH(Appel, appel);
    QFETCH(QString, message);

    // This server accepts the TCP connection but does not answer the handshake, so the client is
    // connected and yet unable to send its request.
    SiteSilencieux site;
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(appel(*client));
    QCOMPARE(issue.message(), message);
    QVERIFY(issue.erreur->reessayable());
    // Qt keeps a handshake in progress for the next attempt: one connection or two.
    QVERIFY(site.connexions() >= 1);
}

void TestApi::certificatInconnu()
{
    // The client trusts the test authority, and this site presents a certificate that does not
    // come from it.
    SiteDeTest site(QStringLiteral("127.0.0.1"), SiteDeTest::Certificat::inconnu);
    site.route("GET", "/api/version").corps("{}");
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->version());
    QCOMPARE(issue.message(), QStringLiteral("La connexion sécurisée a échoué (certificat refusé). Vérifiez la date de "
                                             "cet appareil, puis appuyez sur Réessayer."));
    QVERIFY(issue.erreur->reessayable());
    // A failed handshake is retryable, so the two attempts of version() open two connections.
    QCOMPARE(site.connexions(), 2);
    // The certificate is checked before any HTTP is sent, so no request, and with it no cookie or
    // code, reaches the site.
    QVERIFY(site.requetes().isEmpty());
}

void TestApi::autoriteAbsente()
{
    SiteDeTest site;
    site.route("GET", "/api/etat").corps("{}");
    // The opposite case: the site has its usual certificate, but the client is given an empty list
    // of extra authorities and has just the system's to rely on.
    ClientDeTest client(site.adresse(), delaisCourts(), QList<QSslCertificate>{});

    QCOMPARE(attendre(client->etat()).message(),
             QStringLiteral("La connexion sécurisée a échoué (certificat refusé). Vérifiez la date de cet appareil, puis "
                            "appuyez sur Réessayer."));
    QVERIFY(site.requetes().isEmpty());
}

// ---- Redirects

void TestApi::redirectionMemeHote()
{
    SiteDeTest site;
    // The first hop gives a relative address, the second an absolute one on the same host; both
    // must be followed.
    site.route("GET", "/api/etat").temoin("saut=1; Max-Age=60").redirection(QStringLiteral("/api/etat/suite"), 302);
    site.route("GET", "/api/etat/suite").redirection(site.adresse() + QStringLiteral("/api/fin"), 307);
    site.route("GET", "/api/fin").temoin("fin=2; Max-Age=60").corps(QJsonObject{{"arrive", true}});
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->etat());
    QCOMPARE(*issue.objet, (QJsonObject{{"arrive", true}}));
    QCOMPARE(site.requetes().size(), 3);
    // The cookie header is rebuilt at each hop from what the previous hop set.
    QVERIFY(!site.requetes()[0].aEnTete("cookie"));
    QCOMPARE(site.requetes()[1].enTete("cookie"), QByteArray("saut=1"));
    QCOMPARE(site.requetes()[2].enTete("cookie"), QByteArray("saut=1"));
    // fin comes with the last answer, so no request carried it; it is found only in the store.
    QCOMPARE(nomsDesTemoins(*client), (QStringList{"saut", "fin"}));
}

void TestApi::redirectionAutreHote()
{
    SiteDeTest site;
    // The second site also runs on this machine, under another host name, and has a route ready.
    // Its zero connections therefore show a refusal by the client, not a failed attempt to get
    // there.
    SiteDeTest ailleurs(QStringLiteral("localhost"));
    site.route("POST", "/api/acces/espace").temoin("sid=abc; Max-Age=60").corps("{}");
    site.route("GET", "/api/version").temoin("piege=1; Max-Age=60").redirection(ailleurs.adresse() + QStringLiteral("/vol"));
    ailleurs.route("GET", "/vol").corps("{}");
    ClientDeTest client(site.adresse());
    // Signing in first puts a cookie in the store, so that there is something the redirect could
    // have carried to the other host.
    QVERIFY(attendre(client->ouvrirEspace(QStringLiteral("1"), true, QStringLiteral("famille"))).objet);

    const Issue issue = attendre(client->version());
    QCOMPARE(issue.message(), QStringLiteral("Le serveur a renvoyé vers un autre domaine : requête refusée."));
    QVERIFY(!issue.erreur->reessayable());
    QCOMPARE(site.requetes("/api/version").size(), 1);
    QCOMPARE(ailleurs.connexions(), 0);
    QVERIFY(ailleurs.requetes().isEmpty());
    // Cookies set by the refused redirect are dropped: piege is absent, although the answers of
    // accepted redirects do record theirs.
    QCOMPARE(nomsDesTemoins(*client), QStringList{"sid"});
}

void TestApi::redirectionsSansFin()
{
    SiteDeTest site;
    site.route("GET", "/api/boucle").redirection(QStringLiteral("/api/boucle"), 301);
    ClientDeTest client(site.adresse());

    // Two attempts are allowed on purpose: if the loop were retried, the site would count twelve
    // requests instead of six.
    const Issue issue = attendre(client->get(QStringLiteral("/api/boucle"), {}, 2));
    QCOMPARE(issue.message(), QStringLiteral("Le serveur renvoie d’adresse en adresse sans aboutir : requête abandonnée."));
    QVERIFY(!issue.erreur->reessayable());
    QCOMPARE(site.requetes().size(), 6);  // the request and five redirects followed
}

void TestApi::redirectionChangeDeMethode_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("methodeSuivante");
    QTest::addColumn<QByteArray>("corpsSuivant");
    // After 302 and 303 the POST becomes a GET without a body, so the code is not sent again. With
    // 307 and 308 both method and body are kept, so the client must still hold the written body
    // although the code itself has been scrubbed.
    QTest::newRow("303") << 303 << QByteArray("GET") << QByteArray();
    QTest::newRow("302") << 302 << QByteArray("GET") << QByteArray();
    QTest::newRow("307") << 307 << QByteArray("POST") << QByteArray(R"({"pin":"1234"})");
    QTest::newRow("308") << 308 << QByteArray("POST") << QByteArray(R"({"pin":"1234"})");
}

void TestApi::redirectionChangeDeMethode()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, methodeSuivante);
    QFETCH(QByteArray, corpsSuivant);

    SiteDeTest site;
    site.route("POST", "/api/carte/reveler").redirection(QStringLiteral("/api/carte/numero"), statut);
    // The destination exists only for the expected method, so a redirect followed with the wrong
    // one does not find the number.
    site.route(methodeSuivante, QStringLiteral("/api/carte/numero")).corps(QJsonObject{{"numero", "4970"}});
    ClientDeTest client(site.adresse());

    QCOMPARE(*attendre(client->revelerCarte(TexteSecret(QStringLiteral("1234")))).objet, (QJsonObject{{"numero", "4970"}}));
    QCOMPARE(site.requetes().size(), 2);
    QCOMPARE(site.requetes()[1].methode, methodeSuivante);
    QCOMPARE(site.requetes()[1].corps, corpsSuivant);
}

void TestApi::redirectionRefusee_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("message");
    // %1 stands for the site's port, which is not known until the test has created the site. Host
    // and port are then the right ones, and only the scheme can cause the refusal.
    QTest::newRow("vers http") << QByteArray("http://127.0.0.1:%1/api/etat")
                               << QStringLiteral("Le serveur a renvoyé vers une adresse non sécurisée : requête refusée.");
    // An empty value means that the answer has no Location header at all, not an empty one.
    QTest::newRow("sans adresse") << QByteArray()
                                  << QStringLiteral("Le serveur a renvoyé vers une adresse illisible : requête abandonnée.");
    // The bracket of the IPv6 address is not closed, so the text cannot be parsed as a URL.
    QTest::newRow("adresse illisible") << QByteArray("https://[::1")
                                       << QStringLiteral("Le serveur a renvoyé vers une adresse illisible : requête abandonnée.");
}

void TestApi::redirectionRefusee()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, message);

    SiteDeTest site;
    Route &route = site.route("GET", "/api/etat").statut(302).temoin("piege=1; Max-Age=60");
    if (!location.isEmpty())
        route.enTete("Location", location.replace("%1", QByteArray::number(site.port())));
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->etat());
    QCOMPARE(issue.message(), message);
    QVERIFY(!issue.erreur->reessayable());
    // One request: the address was neither followed nor asked for again.
    QCOMPARE(site.requetes().size(), 1);
}

// ---- Bodies that cannot be kept

void TestApi::reponseCoupee_data()
{
    // essais is the number of requests the site must receive, and also decides the expected
    // outcome: with two, the second answer is complete; with one, the cut is reported.
    QTest::addColumn<Appel>("appel");
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<QByteArray>("chemin");
    QTest::addColumn<int>("essais");
    QTest::newRow("version, coupée puis complète") << Appel([](ClientVelmarin &c) { return c.version(); })
                                                  << QByteArray("GET") << QByteArray("/api/version") << 2;
    QTest::newRow("types, coupés puis complets") << Appel([](ClientVelmarin &c) { return c.typesDeCompte(); })
                                                << QByteArray("GET") << QByteArray("/api/acces/types") << 2;
    QTest::newRow("état, un seul essai") << Appel([](ClientVelmarin &c) { return c.etat(); })
                                        << QByteArray("GET") << QByteArray("/api/etat") << 1;
    QTest::newRow("POST, jamais répété") << Appel([](ClientVelmarin &c) { return c.connecterMembre(TexteSecret(QStringLiteral("0")), QStringLiteral("m")); })
                                        << QByteArray("POST") << QByteArray("/api/acces/connexion-membre") << 1;
}

// A body cut by the network is a transport failure: the GETs with two attempts try again.
void TestApi::reponseCoupee()
{
    QFETCH(Appel, appel);
    QFETCH(QByteArray, methode);
    QFETCH(QByteArray, chemin);
    QFETCH(int, essais);

    SiteDeTest site;
    QJsonArray positions;
    // Two hundred entries let the success case count them, which shows that the second body was
    // read whole and not mixed with the start of the first.
    for (int i = 0; i < 200; ++i)
        positions.append(QJsonObject{{"symbole", QStringLiteral("VLM%1").arg(i)}, {"prix", i}});
    // The first answer is cut and the next one complete. Operations with a single attempt do not
    // reach the second script.
    site.route(methode, QString::fromUtf8(chemin)).corps(QJsonObject{{"positions", positions}}).coupee()
        .ensuite().corps(QJsonObject{{"positions", positions}});
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(appel(*client));
    QCOMPARE(site.requetes().size(), essais);
    if (essais == 2) {
        QCOMPARE(issue.message(), QString());
        QCOMPARE(issue.objet->value("positions").toArray().size(), 200);
    } else {
        QCOMPARE(issue.message(), QStringLiteral("La réponse du serveur a été coupée avant la fin. Réessayez dans un instant."));
        // The error invites another try by the user, even where the client does not repeat the
        // request by itself.
        QVERIFY(issue.erreur->reessayable());
    }
}

void TestApi::reponseTropGrosse()
{
    SiteDeTest site;
    QByteArray corps = R"({"bourrage":")";
    corps += QByteArray(17 * 1024 * 1024, 'x');
    corps += R"("})";
    site.route("GET", "/api/marche").corps(corps);
    // The limits are kept wide so that the size of the body, and not a timeout, is what stops the
    // reading.
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 5000ms, .echelle = 0.5});

    const Issue issue = attendre(client->marche());
    QCOMPARE(issue.message(), QStringLiteral("Réponse du serveur trop volumineuse : lecture abandonnée."));
    // Unlike a body cut short, one that is too large is not worth asking for again.
    QVERIFY(!issue.erreur->reessayable());
}

// ---- Closing

void TestApi::fermerInterromptLesAppels()
{
    SiteDeTest site;
    site.route("GET", "/api/etat").muette();
    site.route("GET", "/api/version").muette();
    site.route("GET", "/api/marche").corps("{}");
    // With a 60-second connection limit and doubled phases, no time limit can end these calls
    // during the test: only fermer() can.
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 60000ms, .echelle = 2.0});

    QCoro::Task<Issue> etat = capter(client->etat());
    QCoro::Task<Issue> version = capter(client->version());
    // Waits until both requests have arrived, so that fermer() interrupts calls that are really
    // waiting for an answer.
    QTRY_COMPARE(site.requetes().size(), 2);
    client->fermer();

    // Both end at once, without a second attempt for version().
    QVERIFY(etat.isReady());
    // Checked straight after fermer(), without going back to the event loop: the waiting calls
    // must be ended inside fermer() itself.
    QVERIFY(version.isReady());
    const QString ferme = QStringLiteral("La connexion au serveur a été fermée.");
    QCOMPARE(QCoro::waitFor(etat).message(), ferme);
    QCOMPARE(QCoro::waitFor(version).message(), ferme);
    // The route for marche() would answer, but a closed client refuses new calls with the same
    // message, and the count below shows that nothing was sent.
    QCOMPARE(attendre(client->marche()).message(), ferme);
    QCOMPARE(site.requetes().size(), 2);
}

void TestApi::destructionPendantUnAppel()
{
    SiteDeTest site;
    site.route("GET", "/api/carte").muette();
    auto client = std::make_unique<ClientDeTest>(site.adresse());

    QCoro::Task<Issue> carte = capter((*client)->carte());
    QTRY_COMPARE(site.requetes().size(), 1);
    // The client goes away while its coroutine is suspended. The call must end with the closing
    // error before that, since resuming it later would touch a destroyed object.
    client->detruire();
    QVERIFY(carte.isReady());
    QCOMPARE(QCoro::waitFor(carte).message(), QStringLiteral("La connexion au serveur a été fermée."));
}

// ---- Settings

void TestApi::reglagesDeLEnvironnement()
{
    SiteDeTest site;
    site.route("GET", "/api/version").corps(QJsonObject{{"reference", "r1"}});
    // A temporary directory stands in for the user's application data, and is deleted with its
    // content when the test ends.
    QTemporaryDir donnees;
    qputenv("APPDATA", donnees.path().toUtf8());
    qputenv("VELMARIN_SITE", (site.adresse() + QStringLiteral("/")).toUtf8());
    qputenv("VELMARIN_CERTIFICATS", SiteDeTest::fichierAutorite().toUtf8());

    const ReglagesClient reglages = ReglagesClient::depuisEnvironnement();
    // The settings keep the address as written, slash included; it is the client that trims it, as
    // base() shows below.
    QCOMPARE(reglages.base, site.adresse() + QStringLiteral("/"));
    QCOMPARE(reglages.autorites, SiteDeTest::autorites());
    // No directory is set by the environment, which leaves the choice of the storage place to the
    // client.
    QVERIFY(!reglages.repertoire);
    {
        // Built without arguments, the client takes its settings from the environment, so the
        // variables must be in place before this line. The block destroys it before they are
        // removed.
        ClientVelmarin client;
        QCOMPARE(client.base(), site.adresse());
        QCOMPARE(*attendre(client.version()).objet, (QJsonObject{{"reference", "r1"}}));
    }

    qunsetenv("VELMARIN_SITE");
    qunsetenv("VELMARIN_CERTIFICATS");
    const ReglagesClient defaut = ReglagesClient::depuisEnvironnement();
    // Without the variable, the address is the one fixed at build time by the VELMARIN_SITE_DEFAUT
    // macro, and the list of extra authorities is empty.
    QCOMPARE(defaut.base, QStringLiteral(VELMARIN_SITE_DEFAUT));
    QVERIFY(defaut.autorites.isEmpty());
    qunsetenv("APPDATA");
}

void TestApi::autoritesEnPlusDuSysteme()
{
    const QList<QSslCertificate> systeme = QSslConfiguration::systemCaCertificates();
    // The authorities given are added to the system's. If they replaced them, setting the extra
    // certificates would cut the client off from sites signed by public authorities.
    const QList<QSslCertificate> autorites = configurationTls(SiteDeTest::autorites()).caCertificates();
    QVERIFY(autorites.contains(SiteDeTest::autorites().first()));
    for (const QSslCertificate &certificat : systeme)
        QVERIFY(autorites.contains(certificat));
}

// A core application without a graphical interface is enough: network, timers and coroutines need
// its event loop, not a window. The .moc file is included below because the Q_OBJECT class is
// declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestApi)
#include "test_api.moc"
