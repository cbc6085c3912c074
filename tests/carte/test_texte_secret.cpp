#include "carte/texte_secret.h"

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

} // namespace

class TestTexteSecret : public QObject
{
    Q_OBJECT

private slots:
    void copiesPartageesEcrasees();
    void placeLibreEcrasee();
    void litteralCopieSurLeTas();
    void remplacementEtDeplacement();
    void destructionEcrase();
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
    ecraser(texte);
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
    ecraser(aussi); // a literal is only let go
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

QTEST_APPLESS_MAIN(TestTexteSecret)
#include "test_texte_secret.moc"
