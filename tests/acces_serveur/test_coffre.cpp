// The platform's secret store, for real: on Linux the Secret Service of gnome-keyring-daemon on a
// private bus (or a bus with no store at all), started by tests/support/session_dbus.sh; on Windows
// the Credential Manager, under Wine.

#include "acces_serveur/coffre.h"
#ifdef Q_OS_WIN
#include "acces_serveur/identifiants_windows.h"
#endif

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <QCoro/QCoroTask>

#ifndef Q_OS_WIN
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#endif

namespace {

LectureCoffre lire(Coffre &coffre)
{
    return QCoro::waitFor(coffre.lire());
}

bool garder(Coffre &coffre, const QString &code)
{
    return QCoro::waitFor(coffre.garder(code));
}

void oublier(Coffre &coffre)
{
    QCoro::waitFor(coffre.oublier());
}

// Whether a store answers on this run: always on Windows; on Linux as the wrapper says.
bool storePresent()
{
#ifdef Q_OS_WIN
    return true;
#else
    return qEnvironmentVariable("VELMARIN_TROUSSEAU") == QStringLiteral("present");
#endif
}

// Files under the folder holding the code as UTF-8 or UTF-16 bytes.
QStringList fichiersAvec(const QString &dossier, const QString &code)
{
    const QByteArray utf8 = code.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char *>(code.utf16()), code.size() * 2);
    QStringList trouves;
    // Links are not followed: under Wine the profile's folders lead to the whole Unix home.
    QDirIterator parcours(dossier, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                          QDirIterator::Subdirectories);
    while (parcours.hasNext()) {
        QFile fichier(parcours.next());
        if (!fichier.open(QIODevice::ReadOnly))
            continue;
        const QByteArray contenu = fichier.readAll();
        if (contenu.contains(utf8) || contenu.contains(utf16))
            trouves.append(fichier.fileName());
    }
    return trouves;
}

} // namespace

class TestCoffre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        const QString mode = qEnvironmentVariable("VELMARIN_TROUSSEAU");
        if (mode != QStringLiteral("present") && mode != QStringLiteral("absent"))
            QFAIL("run through tests/support/session_dbus.sh, which says whether a store is present");
        QVERIFY(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
#endif
    }

    void entreeParSite_data();
    void entreeParSite();
    void allerRetour();
    void sitesSepares();
    void rienEnClair();
#ifdef Q_OS_WIN
    void persistanceLocale();
#else
    void trousseauVerrouille();
#endif
};

void TestCoffre::entreeParSite_data()
{
    QTest::addColumn<QString>("adresse");
    QTest::addColumn<QString>("entree");
    QTest::newRow("port") << "https://127.0.0.1:8443" << "VELMARIN/code-espace/127.0.0.1:8443";
    QTest::newRow("sans port") << "https://velmarin.example" << "VELMARIN/code-espace/velmarin.example";
    QTest::newRow("chemin ignoré") << "https://velmarin.example/api/" << "VELMARIN/code-espace/velmarin.example";
}

void TestCoffre::entreeParSite()
{
    QFETCH(QString, adresse);
    QFETCH(QString, entree);
    QCOMPARE(entreeDuCoffre(adresse), entree);
}

void TestCoffre::allerRetour()
{
    const auto coffre = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4001"));
    oublier(*coffre);
    if (!storePresent()) {
        // No store on this bus: nothing kept, nothing read, and the answer comes at once.
        QVERIFY(!garder(*coffre, QStringLiteral("12345678")));
        QCOMPARE(lire(*coffre).issue, LectureCoffre::Issue::indisponible);
        return;
    }
    QCOMPARE(lire(*coffre).issue, LectureCoffre::Issue::aucun);
    QVERIFY(garder(*coffre, QStringLiteral("12345678")));
    LectureCoffre lu = lire(*coffre);
    QCOMPARE(lu.issue, LectureCoffre::Issue::code);
    QCOMPARE(lu.code, std::optional<QString>(QStringLiteral("12345678")));
    // Another space opened later replaces the code, it does not add one.
    QVERIFY(garder(*coffre, QStringLiteral("87654321")));
    lu = lire(*coffre);
    QCOMPARE(lu.code, std::optional<QString>(QStringLiteral("87654321")));
    // A second store object finds it too: it outlives the program that kept it.
    lu = lire(*coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4001")));
    QCOMPARE(lu.code, std::optional<QString>(QStringLiteral("87654321")));
    oublier(*coffre);
    QCOMPARE(lire(*coffre).issue, LectureCoffre::Issue::aucun);
    oublier(*coffre); // forgetting nothing is no failure
    QCOMPARE(lire(*coffre).issue, LectureCoffre::Issue::aucun);
}

void TestCoffre::sitesSepares()
{
    if (!storePresent())
        QSKIP("needs a store");
    const auto premier = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4002"));
    const auto second = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4003"));
    QVERIFY(garder(*premier, QStringLiteral("11112222")));
    oublier(*second);
    QCOMPARE(lire(*second).issue, LectureCoffre::Issue::aucun);
    QCOMPARE(lire(*premier).code, std::optional<QString>(QStringLiteral("11112222")));
    oublier(*premier);
}

void TestCoffre::rienEnClair()
{
    const QString code = QStringLiteral("73915046");
    const auto coffre = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4004"));
    QCOMPARE(garder(*coffre, code), storePresent());
    // The keyring writes its collection to disk encrypted with the login password; nothing of ours
    // writes the code anywhere.
#ifdef Q_OS_WIN
    for (const char *variable : {"APPDATA"}) {
        const QString dossier = qEnvironmentVariable(variable);
        QVERIFY(!dossier.isEmpty());
        QCOMPARE(fichiersAvec(dossier, code), QStringList());
    }
#else
    const QString home = QDir::homePath();
    QVERIFY(!home.isEmpty());
    QCOMPARE(fichiersAvec(home, code), QStringList());
#endif
    oublier(*coffre);
}

#ifdef Q_OS_WIN
void TestCoffre::persistanceLocale()
{
    const QString entree = entreeDuCoffre(QStringLiteral("https://127.0.0.1:4005"));
    const auto coffre = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4005"));
    QVERIFY(garder(*coffre, QStringLiteral("24681357")));
    identifiants::Identifiant lu;
    QCOMPARE(identifiants::lire(entree, lu), identifiants::Lecture::trouve);
    QCOMPARE(lu.octets, QByteArray("24681357"));
    // This device only: never the roaming profile's enterprise persistence, nor only this logon session.
    QCOMPARE(lu.persistance, identifiants::persistanceLocale());
    QCOMPARE(lu.persistance, 2ul);
    oublier(*coffre);
    QCOMPARE(identifiants::lire(entree, lu), identifiants::Lecture::absent);
}
#else
void TestCoffre::trousseauVerrouille()
{
    if (!storePresent())
        QSKIP("needs a store");
    const auto coffre = coffreDeLaPlateforme(QStringLiteral("https://127.0.0.1:4006"));
    QVERIFY(garder(*coffre, QStringLiteral("13572468")));

    // Lock the login collection as a screen locker would; no prompter answers on this bus, so an
    // unlock prompt fails as one the user dismissed.
    QDBusMessage verrou = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    verrou << QVariant::fromValue(QList<QDBusObjectPath>{
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage reponse = QDBusConnection::sessionBus().call(verrou);
    QCOMPARE(reponse.type(), QDBusMessage::ReplyMessage);

    // Locked: nothing kept this time, nothing read, and the code kept earlier is still there (locked
    // away, not forgotten).
    QVERIFY(!garder(*coffre, QStringLiteral("99990000")));
    QCOMPARE_NE(lire(*coffre).issue, LectureCoffre::Issue::code);
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage recherche = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    recherche << QVariant::fromValue(QMap<QString, QString>{
        {QStringLiteral("user"), entreeDuCoffre(QStringLiteral("https://127.0.0.1:4006"))},
        {QStringLiteral("server"), QStringLiteral("VELMARIN")}});
    const QDBusMessage trouves = QDBusConnection::sessionBus().call(recherche);
    QCOMPARE(trouves.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(trouves.arguments().size(), 2);
    const auto chemins = [](const QVariant &valeur) {
        QList<QDBusObjectPath> liste;
        if (valeur.canConvert<QDBusArgument>())
            valeur.value<QDBusArgument>() >> liste;
        else
            liste = valeur.value<QList<QDBusObjectPath>>();
        return liste;
    };
    QCOMPARE(chemins(trouves.arguments().at(0)).size(), 0);
    QCOMPARE(chemins(trouves.arguments().at(1)).size(), 1);
}
#endif

QTEST_GUILESS_MAIN(TestCoffre)
#include "test_coffre.moc"
