#include "secrets/texte_secret.h"

#include "secrets/ecrasement.h"

#include <QTest>

#include <algorithm>

namespace {

bool toutAZero(const QString &texte)
{
    return !texte.isEmpty() && std::all_of(texte.cbegin(), texte.cend(), [](QChar c) { return c.isNull(); });
}

// A text on the heap, as typed digits or a server's answer are.
QString surLeTas(const char *texte)
{
    return QString::fromLatin1(texte);
}

// Who holds a body's bytes: the array alone, two arrays, or no one (raw data).
enum class Detenteurs { un, deux, aucun };

} // namespace

Q_DECLARE_METATYPE(Detenteurs)

class TestTexteSecret : public QObject
{
    Q_OBJECT

private slots:
    void copiesPartageesEcrasees();
    void placeLibreEcrasee();
    void litteralCopieSurLeTas();
    void remplacementEtDeplacement();
    void destructionEcrase();
    void octetsEcrasesParLeurSeulProprietaire_data();
    void octetsEcrasesParLeurSeulProprietaire();
    void dernierDetenteurEcrase();
    void agrandirSansTraceGardeLesOctets();
};

// Every implicitly shared copy sees the scrub: there is one allocation, written over in place.
void TestTexteSecret::copiesPartageesEcrasees()
{
    TexteSecret secret(surLeTas("4821"));
    const QString copie = secret.texte();
    QCOMPARE(copie, QStringLiteral("4821"));
    secret.effacer();
    QVERIFY(secret.estVide());
    QCOMPARE(copie.size(), 4);
    QVERIFY(toutAZero(copie));
}

// Characters left beyond the end by a shortening are scrubbed too.
void TestTexteSecret::placeLibreEcrasee()
{
    QString texte = surLeTas("4970123456789012");
    texte.truncate(4);
    const QChar *debut = texte.constData();
    const QString copie = texte;
    ecraserTexteEtSesCopies(texte);
    QVERIFY(toutAZero(copie));
    QVERIFY(std::all_of(debut, debut + 16, [](QChar c) { return c.isNull(); }));
}

void TestTexteSecret::litteralCopieSurLeTas()
{
    const QString litteral = QStringLiteral("1234");
    TexteSecret secret(litteral);
    const QString copie = secret.texte();
    secret.effacer();
    QCOMPARE(litteral, QStringLiteral("1234")); // read-only data left alone
    QVERIFY(toutAZero(copie));
    QString aussi = QStringLiteral("5678");
    ecraserTexteEtSesCopies(aussi); // a literal is only let go
    QVERIFY(aussi.isEmpty());
}

void TestTexteSecret::remplacementEtDeplacement()
{
    TexteSecret secret(surLeTas("12"));
    const QString ancien = secret.texte();
    secret.remplacer(surLeTas("123"));
    QVERIFY(toutAZero(ancien));
    QCOMPARE(secret.texte(), QStringLiteral("123"));

    TexteSecret autre(surLeTas("999"));
    const QString remplace = autre.texte();
    autre = std::move(secret);
    QVERIFY(toutAZero(remplace));
    QCOMPARE(autre.texte(), QStringLiteral("123"));
    QVERIFY(secret.estVide());
}

void TestTexteSecret::destructionEcrase()
{
    QString copie;
    {
        TexteSecret secret(surLeTas("4970 1234 5678 9012"));
        copie = secret.texte();
    }
    QCOMPARE(copie.size(), 19);
    QVERIFY(toutAZero(copie));
}

void TestTexteSecret::octetsEcrasesParLeurSeulProprietaire_data()
{
    QTest::addColumn<Detenteurs>("detenteurs");
    QTest::addColumn<bool>("ecrase");
    QTest::newRow("seul propriétaire") << Detenteurs::un << true;
    // Another array still reads them: they are that array's, in use.
    QTest::newRow("partagés") << Detenteurs::deux << false;
    // Raw data (a literal) has no allocation to write.
    QTest::newRow("données brutes") << Detenteurs::aucun << false;
}

// The bodies of the server client's requests and answers: an array scrubs its bytes only when it
// is their one owner, and then its whole allocation, the room left after the bytes included.
void TestTexteSecret::octetsEcrasesParLeurSeulProprietaire()
{
    QFETCH(Detenteurs, detenteurs);
    QFETCH(bool, ecrase);

    static const char brut[] = "{\"pin\":\"4821\"}";
    QByteArray corps = detenteurs == Detenteurs::aucun ? QByteArray::fromRawData(brut, sizeof brut - 1)
                                                       : QByteArray("{\"pin\":\"4821\"} et la suite");
    if (detenteurs != Detenteurs::aucun)
        corps.truncate(14); // "la suite" now lies in the room after the bytes
    const QByteArray autre = detenteurs == Detenteurs::deux ? corps : QByteArray();
    const char *debut = corps.constData();
    QCOMPARE(ecraserSiSeulProprietaire(corps), ecrase);
    QCOMPARE(corps.size(), 14);
    if (ecrase) {
        QVERIFY(std::all_of(debut, debut + 27, [](char c) { return c == 0; }));
    } else {
        QCOMPARE(QByteArray(debut, 14), QByteArray("{\"pin\":\"4821\"}"));
        if (detenteurs == Detenteurs::deux)
            QCOMPARE(autre, QByteArray("{\"pin\":\"4821\"}"));
    }
    ecraserOctets(corps);
    QVERIFY(corps.isEmpty());
}

// Of two holders the last one to let go scrubs: the first only lets go.
void TestTexteSecret::dernierDetenteurEcrase()
{
    QByteArray premier("4970 1234 5678 9012");
    QByteArray second = premier;
    const char *debut = premier.constData();
    ecraserOctets(premier);
    QCOMPARE(second, QByteArray("4970 1234 5678 9012"));
    QCOMPARE(second.constData(), debut);
    QVERIFY(ecraserSiSeulProprietaire(second));
    QVERIFY(std::all_of(debut, debut + 19, [](char c) { return c == 0; }));
}

void TestTexteSecret::agrandirSansTraceGardeLesOctets()
{
    QByteArray corps("{\"numero\":");
    agrandirSansTrace(corps, 64);
    QVERIFY(corps.capacity() >= 64);
    QCOMPARE(corps, QByteArray("{\"numero\":"));
    const char *debut = corps.constData();
    corps.append("\"4970 1234 5678 9012\"}");
    QCOMPARE(corps.constData(), debut); // within the room made: no reallocation
    agrandirSansTrace(corps, 16);       // already large enough: nothing moves
    QCOMPARE(corps.constData(), debut);
}

QTEST_APPLESS_MAIN(TestTexteSecret)
#include "test_texte_secret.moc"
