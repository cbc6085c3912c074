// Inputs the fuzz targets of fuzz/ found, replayed through the real client and the scripted HTTPS
// site. Each one is also in its target's seed corpus (fuzz/corpus/<target>/regression_*).

#include "client_de_test.h"
#include "site_de_test.h"

#include <QtTest>

namespace {

// A literal with its NUL bytes, all but the terminating one.
template <std::size_t N>
QByteArray octets(const char (&texte)[N])
{
    return QByteArray(texte, N - 1);
}

} // namespace

class TestTrouvaillesFuzz : public QObject
{
    Q_OBJECT

private slots:
    void reponse_data();
    void reponse();
};

void TestTrouvaillesFuzz::reponse_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<QString>("message");

    const QString malEncode = QStringLiteral("Réponse illisible du serveur (texte mal encodé).");
    // The stateful UTF-8 decoder kept a trailing partial character for a next chunk and reported
    // nothing: the answer was read without its last bytes.
    QTest::newRow("motif puis caractère coupé")
        << 500 << octets("{\"motif\":null,\"message\":\" \x10\0CCCCCCC=\",\"e\":\"e\"}\xe9") << malEncode;
    QTest::newRow("objet puis caractère coupé") << 200 << QByteArray("{\"a\":1}\xc3") << malEncode;
    QTest::newRow("emoji coupé") << 200 << QByteArray("\"\xf0\x9f\x98") << malEncode;
    QTest::newRow("caractère entier") << 200 << QByteArray("{\"a\":\"\xc3\xa9\"}") << QString();
}

void TestTrouvaillesFuzz::reponse()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, corps);
    QFETCH(QString, message);

    SiteDeTest site;
    site.route("GET", "/api/etat").statut(statut).corps(corps);
    ClientDeTest client(site.adresse());

    const Issue issue = attendre(client->etat());
    QCOMPARE(issue.message(), message);
    QCOMPARE(issue.objet.has_value(), message.isEmpty());
}

QTEST_GUILESS_MAIN(TestTrouvaillesFuzz)
#include "test_trouvailles_fuzz.moc"
