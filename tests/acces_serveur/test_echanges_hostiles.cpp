// The client and its jar against what a hostile or misconfigured site can do: a base address that
// is not https, cookies that name a piece of an address or carry control characters, redirects to
// another port, compressed bombs.

#include "acces_serveur/api.h"
#include "acces_serveur/api_echange.h"
#include "acces_serveur/entrepot.h"
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "client_de_test.h"
#include "ecran_de_test.h"
#include "site_de_test.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <functional>

using namespace std::chrono_literals;

using Appel = std::function<QCoro::Task<QJsonObject>(ClientVelmarin &)>;
Q_DECLARE_METATYPE(Appel)

namespace {

// Names come out in the store's own order, and callers compare the whole list, so one cookie too
// many fails a test just as a missing one does.
QStringList nomsDesTemoins(const Entrepot &entrepot)
{
    QStringList noms;
    for (const Temoin &temoin : entrepot.temoins())
        noms.append(temoin.nom);
    return noms;
}

using ecran::textesDe;

// Table-driven CRC-32 as the gzip trailer wants it, taking the input a byte at a time with the low
// bit first. The ASCII text "123456789" gives 0xCBF43926, a handy check after any change here.
quint32 crc32(QByteArrayView octets)
{
    // Built on the first call and kept: the static initialiser runs once, and later calls reuse
    // the table.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            // Eight steps, one per bit of the index: a set low bit shifts and mixes in the
            // reversed polynomial, a clear one only shifts.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The register starts with every bit set and is inverted at the end. Without this, leading
    // zero bytes would leave the sum unchanged, and the result would not match what a gzip reader
    // computes.
    quint32 c = 0xFFFFFFFFu;
    // The cast to quint8 matters where char is signed: a byte such as 0xE9 would otherwise widen
    // to a negative number before being mixed in.
    for (const char octet : octets)
        c = table[(c ^ quint8(octet)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Appends the four bytes lowest first, whatever the machine's own order: 0x12345678 becomes 78 56
// 34 12.
void ajouterPetitBoutiste(QByteArray &octets, quint32 valeur)
{
    for (int i = 0; i < 4; ++i)
        octets.append(char((valeur >> (8 * i)) & 0xFF));
}

// The zlib stream of `texte` (Content-Encoding: deflate), without Qt's length prefix.
QByteArray deflate(const QByteArray &texte)
{
    // qCompress puts the uncompressed length in four bytes before the zlib stream. An HTTP deflate
    // body starts at the zlib header, so those four are dropped.
    return qCompress(texte, 9).mid(4);
}

// The gzip member of `texte` (Content-Encoding: gzip): the zlib stream's raw deflate data between a
// gzip header and trailer.
QByteArray gzip(const QByteArray &texte)
{
    // Drops the two-byte zlib header and the four-byte Adler-32 at the end, six bytes in all,
    // which leaves the raw deflate data. gzip then closes with its own trailer: the CRC-32 of the
    // uncompressed text, followed by its length, both little-endian.
    const QByteArray zlib = deflate(texte);
    // The length 10 is given explicitly because the header holds NUL bytes, and a plain literal
    // would stop at the first one.
    QByteArray membre("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    membre += zlib.mid(2, zlib.size() - 6);
    ajouterPetitBoutiste(membre, crc32(texte));
    ajouterPetitBoutiste(membre, quint32(texte.size()));
    return membre;
}

// `taille` counts only the filler: the JSON around it adds 15 bytes, so texteJson(3) is
// {"bourrage":"xxx"}, 18 bytes long.
QByteArray texteJson(qsizetype taille)
{
    return R"({"bourrage":")" + QByteArray(taille, 'x') + R"("})";
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. Sites,
// clients and stores are locals of the test function, so each row starts with new ones and no row
// depends on an earlier one.
class TestEchangesHostiles : public QObject
{
    Q_OBJECT

private slots:
    void baseNonSecurisee_data();
    void baseNonSecurisee();
    void baseNonSecuriseeDansLaFenetre();

    void temoinsRefuses_data();
    void temoinsRefuses();
    void temoinsRefusesAuChargement();

    void redirectionAutrePort_data();
    void redirectionAutrePort();
    void portParDefaut_data();
    void portParDefaut();
    void basePortImplicite_data();
    void basePortImplicite();

    void corpsCompresses_data();
    void corpsCompresses();
};

// ---- The site's address

void TestEchangesHostiles::baseNonSecurisee_data()
{
    // The %1 in each base is filled in by the test with the listener's port, which is known only
    // once it listens.
    QTest::addColumn<QString>("base");
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1:%1");
    QTest::newRow("HTTP in capitals") << QStringLiteral("HTTP://127.0.0.1:%1/");
    QTest::newRow("another scheme") << QStringLiteral("ftp://127.0.0.1:%1");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:%1");
    QTest::newRow("scheme left to the context") << QStringLiteral("//127.0.0.1:%1");
}

// Every call is refused before anything leaves, and says why; the listener sees no connection at all.
void TestEchangesHostiles::baseNonSecurisee()
{
    QFETCH(QString, base);
    // The listener stands at the very address the client is given, so a client that did try to
    // connect would be counted.
    SiteSilencieux ecoute;
    QVERIFY(ecoute.enEcoute());
    const QString adresse = base.arg(QUrl(ecoute.adresse()).port());
    ClientDeTest client(adresse);
    const QString attendu = messages::baseNonSecurisee(client->base());
    QVERIFY(attendu.contains(u"https://"));

    // Three kinds of call go through the same check: a plain read, a login that carries a secret,
    // and a state request. Appel gives the three lambdas one type so that a single loop can run
    // them.
    for (const Appel &appel : {Appel([](ClientVelmarin &c) { return c.version(); }),
                               Appel([](ClientVelmarin &c) { return c.connecterMembre(TexteSecret(QStringLiteral("2580")), QStringLiteral("m1")); }),
                               Appel([](ClientVelmarin &c) { return c.etat(); })}) {
        const Issue issue = attendre(appel(*client));
        // Must come before the lines below: QVERIFY leaves the function on failure, so `erreur` is
        // not dereferenced when there is none.
        QVERIFY(issue.erreur);
        QCOMPARE(issue.message(), attendu);
        // Trying again cannot help while the base stays the same, so the error must not offer it.
        QVERIFY(!issue.erreur->reessayable());
    }
    // Leaves the event loop 50 ms so that a connection started in the background would show up
    // before the count is read.
    QTest::qWait(50);
    QCOMPARE(ecoute.connexions(), 0);
}

// The real window started on a plain-HTTP site: the refusal is shown, and nothing reached the site.
void TestEchangesHostiles::baseNonSecuriseeDansLaFenetre()
{
    SiteSilencieux ecoute;
    QVERIFY(ecoute.enEcoute());
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(QUrl(ecoute.adresse()).port());
    // Declared before the window and therefore destroyed after it, so the folder still exists
    // while the window shuts down.
    QTemporaryDir repertoire;
    qputenv("VELMARIN_SITE", base.toUtf8());
    ReglagesClient reglages = ReglagesClient::depuisEnvironnement();
    // Removed as soon as the settings are read, and before the first check that could leave the
    // function, so the variable cannot leak into later tests.
    qunsetenv("VELMARIN_SITE");
    QCOMPARE(reglages.base, base);
    reglages.repertoire = repertoire.path();
    reglages.delais = delaisCourts();
    ApplicationVelmarin fenetre(std::move(reglages), tableDesEcrans(300ms));
    fenetre.resize(480, 820);
    fenetre.show();

    const QString attendu = messages::baseNonSecurisee(base);
    // Collects the window's texts afresh on each call, since the macro below evaluates it
    // repeatedly until the message appears or ten seconds pass.
    const auto montre = [&] {
        const QStringList textes = textesDe(&fenetre);
        return std::any_of(textes.begin(), textes.end(), [&](const QString &t) { return t.contains(attendu); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(montre(), 10000);
    QCOMPARE(ecoute.connexions(), 0);
}

// ---- Cookies

void TestEchangesHostiles::temoinsRefuses_data()
{
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<bool>("garde");

    QTest::newRow("a piece of the address as domain") << QByteArray("ip=1; Max-Age=60; Domain=0.0.1") << false;
    QTest::newRow("the same piece with a leading dot") << QByteArray("ip=1; Max-Age=60; Domain=.0.0.1") << false;
    QTest::newRow("the last label alone") << QByteArray("ip=1; Max-Age=60; Domain=1") << false;
    QTest::newRow("a shorter writing of the address") << QByteArray("ip=1; Max-Age=60; Domain=127.1") << false;
    QTest::newRow("a bare CR in the value") << QByteArray("cr=a\rInjecte: oui; Max-Age=60") << false;
    // The length 19 counts the NUL and what follows it; without it the value would end at "a" and
    // the row would test an ordinary cookie.
    QTest::newRow("a NUL in the value") << QByteArray("nul=a\0b; Max-Age=60", 19) << false;
    QTest::newRow("an escape in the value") << QByteArray("esc=a\x1b[2Jb; Max-Age=60") << false;
    // The literal is split because "b" is a hexadecimal digit: written in one piece, it would be
    // read as part of the \x escape. The C1 row below is split for the same reason.
    QTest::newRow("DEL in the value") << QByteArray("del=a\x7f" "b; Max-Age=60") << false;
    QTest::newRow("a C1 control in the value") << QByteArray("c1=a\xc2\x85" "b; Max-Age=60") << false;
    QTest::newRow("a tab in the value") << QByteArray("tab=a\tb; Max-Age=60") << false;
    QTest::newRow("a control in the name") << QByteArray("n\x01m=1; Max-Age=60") << false;
    // What stays accepted.
    QTest::newRow("the address itself as domain") << QByteArray("ok=1; Max-Age=60; Domain=127.0.0.1") << true;
    QTest::newRow("the address with a leading dot") << QByteArray("ok=1; Max-Age=60; Domain=.127.0.0.1") << true;
    QTest::newRow("no domain") << QByteArray("ok=1; Max-Age=60") << true;
    QTest::newRow("letters beyond ASCII in the value") << QByteArray("ok=é€; Max-Age=60") << true;
}

// Through the wire: a refused cookie is neither kept nor sent back.
void TestEchangesHostiles::temoinsRefuses()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(bool, garde);

    SiteDeTest site;
    site.route("GET", "/api/version").temoin(setCookie).corps("{}");
    site.route("GET", "/api/etat").corps("{}");
    ClientDeTest client(site.adresse());
    // The order counts: this answer delivers the cookie, and the next request shows whether the
    // client sends it back.
    QVERIFY(attendre(client->version()).objet);
    QVERIFY(attendre(client->etat()).objet);

    QCOMPARE(site.requetes("/api/etat").size(), 1);
    const RequeteRecue suivante = site.requetes("/api/etat").first();
    if (garde) {
        // Every accepted row names its cookie "ok", which lets one comparison serve them all.
        QCOMPARE(nomsDesTemoins(client->entrepot()), QStringList{"ok"});
        QVERIFY(suivante.enTete("cookie").startsWith("ok="));
        // Saves are coalesced: the kept cookie reaches the file a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(client->entrepot().fichier()), 5000);
    } else {
        QVERIFY(client->entrepot().temoins().isEmpty());
        QVERIFY(!suivante.aEnTete("cookie"));
        // Saves are delayed, so a missing file alone would prove little; with no save pending
        // either, the file is not merely late.
        QVERIFY(!client->entrepot().sauvegardeEnAttente());
        QVERIFY(!QFile::exists(client->entrepot().fichier()));
    }
}

// A session file holding such cookies (written by hand, or before this rule) loads none of them;
// the sound one beside them loads and is sent.
void TestEchangesHostiles::temoinsRefusesAuChargement()
{
    QTemporaryDir repertoire;
    // The expiry is far in the future, so only the domain or the value can get an entry turned
    // away.
    const auto temoin = [](const char *nom, const QString &valeur, const char *domaine) {
        return QJsonObject{{"nom", nom}, {"valeur", valeur}, {"expire_le", "2999-01-01T00:00:00.000Z"},
                           {"domaine", domaine}, {"chemin", "/"}, {"securise", false}};
    };
    const QJsonArray temoins{
        temoin("ip", "1", "0.0.1"),
        temoin("ip2", "1", ".0.0.1"),
        temoin("court", "1", "127.1"),
        temoin("cr", QStringLiteral("a\rInjecte: oui"), "127.0.0.1"),
        temoin("lf", QStringLiteral("a\nb"), "127.0.0.1"),
        temoin("nul", QString(QStringLiteral("a")) + QChar(0) + u'b', "127.0.0.1"),
        temoin("c1", QString(QStringLiteral("a")) + QChar(0x85) + u'b', "127.0.0.1"),
        temoin("ok", "1", "127.0.0.1"),
        temoin("sansDomaine", "1", ""),
    };
    {
        // The inner block closes the file, and so flushes it, before the store reads it. JSON
        // writes the control characters as escapes, so they come back intact on parsing and reach
        // the store's own check.
        QFile fichier(repertoire.filePath(QStringLiteral("temoins.json")));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(QJsonDocument(QJsonObject{{"temoins", temoins}}).toJson());
    }
    Entrepot entrepot(repertoire.path());
    entrepot.charger();
    QCOMPARE(nomsDesTemoins(entrepot), (QStringList{"ok", "sansDomaine"}));
    // "sansDomaine" is loaded but not sent: with an empty domain it matches no host, so the header
    // holds "ok" alone.
    QCOMPARE(entrepot.enTeteCookie(QUrl(QStringLiteral("https://127.0.0.1:8443/api/etat")), true), QStringLiteral("ok=1"));
}

// ---- Redirects

void TestEchangesHostiles::redirectionAutrePort_data()
{
    QTest::addColumn<QByteArray>("methode");
    QTest::addColumn<int>("statut");
    QTest::newRow("GET, 302") << QByteArray("GET") << 302;
    QTest::newRow("POST with a code, 307") << QByteArray("POST") << 307;
    QTest::newRow("POST with a code, 308") << QByteArray("POST") << 308;
}

// Another port of the same host is another server: nothing reaches it, neither the cookies nor a
// body that a 307 would send again.
void TestEchangesHostiles::redirectionAutrePort()
{
    QFETCH(QByteArray, methode);
    QFETCH(int, statut);

    SiteDeTest site;
    SiteDeTest voisin;
    QVERIFY(site.port() != voisin.port());
    // This cookie is collected first, so that the client has something to lose when the redirect
    // comes.
    site.route("GET", "/api/version").temoin("appareil=a1; Max-Age=600").corps("{}");
    site.route(methode, "/api/carte/reveler").temoin("piege=1; Max-Age=60")
        .redirection(voisin.adresse() + QStringLiteral("/api/carte/reveler"), statut);
    site.route("GET", "/api/carte").temoin("piege=1; Max-Age=60")
        .redirection(voisin.adresse() + QStringLiteral("/api/carte/reveler"), statut);
    // The neighbour would answer properly, so a followed redirect would succeed and the error
    // expected below can only come from the client's refusal.
    voisin.route(methode, "/api/carte/reveler").corps("{}");
    ClientDeTest client(site.adresse());
    QVERIFY(attendre(client->version()).objet);

    // The GET row asks for /api/carte; the POST rows send the code in a body, which 307 and 308
    // require to be repeated at the new address.
    const Issue issue = attendre(methode == "GET" ? client->carte() : client->revelerCarte(TexteSecret(QStringLiteral("1234"))));
    QCOMPARE(issue.message(), messages::autreDomaine());
    QVERIFY(!issue.erreur->reessayable());
    // Counting connections is stricter than counting requests: even a TLS handshake with the
    // neighbour would fail the test.
    QCOMPARE(voisin.connexions(), 0);
    QCOMPARE(voisin.octetsRecus(), 0);
    // "piege" came with the refused redirect itself and must not be kept either; the earlier
    // cookie stays.
    QCOMPARE(nomsDesTemoins(client->entrepot()), QStringList{"appareil"});
}

void TestEchangesHostiles::portParDefaut_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("cible");
    QTest::addColumn<bool>("suivie");
    // PORT is a placeholder replaced in the test, because the site gets its port only when it is
    // created.
    QTest::newRow("the base's port written out") << QStringLiteral("%1") << QStringLiteral("https://127.0.0.1:PORT/api/fin")
                                                << true;
    QTest::newRow("to https's own port, left out") << QStringLiteral("%1") << QStringLiteral("https://127.0.0.1/api/fin")
                                                   << false;
    QTest::newRow("to https's own port, written out") << QStringLiteral("%1")
                                                      << QStringLiteral("https://127.0.0.1:443/api/fin") << false;
}

// A port left out is https's own, 443: the same as written out, and another one than the site's.
void TestEchangesHostiles::portParDefaut()
{
    QFETCH(QString, base);
    QFETCH(QString, cible);
    QFETCH(bool, suivie);

    SiteDeTest site;
    // Works on a copy, since replace() changes the string in place.
    site.route("GET", "/api/etat").redirection(QString(cible).replace(QStringLiteral("PORT"), QString::number(site.port())));
    site.route("GET", "/api/fin").corps(QJsonObject{{"arrive", true}});
    ClientDeTest client(base.arg(site.adresse()));
    const Issue issue = attendre(client->etat());
    if (suivie) {
        QVERIFY2(issue.objet, qPrintable(issue.message()));
        // Two requests: the one redirected, then /api/fin on the same site.
        QCOMPARE(site.requetes().size(), 2);
    } else {
        QCOMPARE(issue.message(), messages::autreDomaine());
        QCOMPARE(site.requetes().size(), 1);
    }
}

void TestEchangesHostiles::basePortImplicite_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("left out") << QStringLiteral("https://127.0.0.1");
    QTest::newRow("written out") << QStringLiteral("https://127.0.0.1:443/");
}

// A base on https's own port, written out or not, is its own host: its requests are let through
// (here to a port where nothing answers, or not as this site would), not refused as another address.
void TestEchangesHostiles::basePortImplicite()
{
    QFETCH(QString, base);
    ClientDeTest client(base);
    const Issue issue = attendre(client->etat());
    QVERIFY(issue.erreur);
    // What answers on port 443 depends on the machine, so the test fixes no exact error. It only
    // rules out the address refusal and, below, asks for an error that can be retried, as a
    // network failure is.
    QVERIFY2(!issue.message().startsWith(QStringLiteral("Adresse refusée")), qPrintable(issue.message()));
    QVERIFY2(issue.erreur->reessayable(), qPrintable(issue.message()));
}

// ---- Compressed answers

void TestEchangesHostiles::corpsCompresses_data()
{
    QTest::addColumn<QByteArray>("codage");
    QTest::addColumn<QByteArray>("corps");
    // Rows with a message expect the refusal; the others expect a parsed object.
    QTest::addColumn<QString>("message");   // empty: the answer is read whole

    const QByteArray petit = R"({"symbole":"VLE","prix":12.5})";
    // 64 MiB of zeros in some 64 KB: the bomb's ratio, past the 16 MiB an answer may hold.
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    // 12 MiB of one letter, as compressible, but within the limit.
    const QByteArray grandMaisPermis = texteJson(12 * 1024 * 1024);
    // Just past the limit once decoded.
    const QByteArray justeTropGrand = texteJson(tailleMaxCorps);
    const QString tropGros = messages::tropGros();

    QTest::newRow("deflate, small") << QByteArray("deflate") << deflate(petit) << QString();
    QTest::newRow("gzip, small") << QByteArray("gzip") << gzip(petit) << QString();
    QTest::newRow("deflate, bomb of zeros") << QByteArray("deflate") << deflate(zeros) << tropGros;
    QTest::newRow("gzip, bomb of zeros") << QByteArray("gzip") << gzip(zeros) << tropGros;
    // As compressible as the bombs but under the limit, so this row fails if the client judges by
    // compression ratio instead of decoded size.
    QTest::newRow("gzip, 12 MiB of text, within the limit") << QByteArray("gzip") << gzip(grandMaisPermis) << QString();
    QTest::newRow("gzip, one byte past the limit") << QByteArray("gzip") << gzip(justeTropGrand) << tropGros;
}

void TestEchangesHostiles::corpsCompresses()
{
    QFETCH(QByteArray, codage);
    QFETCH(QByteArray, corps);
    QFETCH(QString, message);

    SiteDeTest site;
    // The body is already encoded, and the header tells the client which decoding to apply.
    site.route("GET", "/api/marche").enTete("Content-Encoding", codage).enTete("Content-Type", "application/json")
        .corps(corps);
    ClientDeTest client(site.adresse(), DelaisClient{.connexion = 5000ms, .echelle = 1.0});

    const Issue issue = attendre(client->marche());
    if (message.isEmpty()) {
        QVERIFY2(issue.objet, qPrintable(issue.message()));
        // An empty object would mean that the body was lost in decoding without an error.
        QVERIFY(!issue.objet->isEmpty());
    } else {
        QCOMPARE(issue.message(), message);
        QVERIFY(!issue.erreur->reessayable());
    }
    // Holds for the refused rows too: the client does not fetch an oversized answer again on its
    // own.
    QCOMPARE(site.requetes().size(), 1);
}

// Not the guiless variant: the window test creates widgets, which need a QApplication.
QTEST_MAIN(TestEchangesHostiles)
#include "test_echanges_hostiles.moc"
