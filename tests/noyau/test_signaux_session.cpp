// The desktop session's lock signals on Linux, against python3-dbusmock: gnome_screensaver and a
// bare org.freedesktop.ScreenSaver on the session bus, the logind template on a second private bus
// given as the system bus (tests/support/session_dbus.sh --systeme), with real session paths. Each
// signal that means "the member is gone" locks the connected space; the others do nothing.

#include "banc_ouverture.h"
#include "simulacre_dbus.h"
#include "site_de_test.h"

#include "noyau/gardien_verrouillage.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace banc;
// Registers the enum with QVariant, so that the reason recorded by QSignalSpy can be read back
// with value<RaisonVerrouillage>().
Q_DECLARE_METATYPE(RaisonVerrouillage)

namespace {

// The first two address the mocked logind manager. The third is the control interface that
// python-dbusmock adds to its objects, through which the test adds sessions and methods, changes
// properties and emits signals.
const QString login1 = QStringLiteral("org.freedesktop.login1");
const QString racineLogin1 = QStringLiteral("/org/freedesktop/login1");
const QString interfaceMock = QStringLiteral("org.freedesktop.DBus.Mock");

} // namespace

// Each data row builds its own mocks, sessions, open space and guardian, then sends one trigger.
// Only the XDG_SESSION_ID environment variable outlives a row, so every row sets or clears it.
class TestSignauxSession : public QObject
{
    Q_OBJECT

private slots:
    // A failure here keeps Qt Test from running any row. The variable is checked before
    // systemBus() is first called, so a run outside the script stops before connecting to the
    // machine's own system bus.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(!qEnvironmentVariableIsEmpty("VELMARIN_BUS_SYSTEME"),
                 "run through tests/support/session_dbus.sh --systeme");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(QDBusConnection::systemBus().isConnected());
    }

    void signaux_data();
    void signaux();
};

void TestSignauxSession::signaux_data()
{
    // How our session is found: GetSessionByPID ("pid"), else GetSession of XDG_SESSION_ID ("xdg"), else
    // GetSession("auto"), which real logind answers with the session's own path ("auto").
    QTest::addColumn<QString>("recherche");
    QTest::addColumn<QString>("declencheur");
    // An int rather than the enum, so that -1 can sit beside the real reasons.
    QTest::addColumn<int>("raison");          // -1: nothing locks

    const std::pair<QString, QByteArray> recherches[] = {{"pid", "session du processus"},
                                                         {"xdg", "session de XDG_SESSION_ID"},
                                                         {"auto", "session choisie par logind"}};
    // These three triggers come from the session's own object, whose path depends on the lookup,
    // so each is repeated for all three lookups: nine rows.
    for (const auto &[recherche, quelle] : recherches) {
        QTest::newRow(quelle + ", verrou de la session") << recherche << "Lock" << int(RaisonVerrouillage::sessionVerrouillee);
        QTest::newRow(quelle + ", autre utilisateur") << recherche << "Active=false" << int(RaisonVerrouillage::autreUtilisateur);
        QTest::newRow(quelle + ", session reprise") << recherche << "Active=true" << -1;
    }
    // The sleep signal comes from the logind manager and the other two from the screensaver
    // services. Their paths do not depend on which session is ours, so one lookup is enough.
    const QString pid = QStringLiteral("pid");
    QTest::newRow("mise en veille") << pid << "PrepareForSleep=true" << int(RaisonVerrouillage::miseEnVeille);
    QTest::newRow("réveil") << pid << "PrepareForSleep=false" << -1;
    QTest::newRow("économiseur GNOME") << pid << "gnome=true" << int(RaisonVerrouillage::sessionVerrouillee);
    QTest::newRow("économiseur GNOME éteint") << pid << "gnome=false" << -1;
    QTest::newRow("économiseur freedesktop") << pid << "freedesktop=true" << int(RaisonVerrouillage::sessionVerrouillee);
    QTest::newRow("économiseur freedesktop éteint") << pid << "freedesktop=false" << -1;
}

void TestSignauxSession::signaux()
{
    QFETCH(QString, recherche);
    QFETCH(QString, declencheur);
    QFETCH(int, raison);

    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusConnection systeme = QDBusConnection::systemBus();
    // All three services are set up before the signal source is created, since it looks for its
    // session on them. GNOME and logind use ready templates; the freedesktop one is given only a
    // bus name, an object path and an interface.
    SimulacreDbus gnome({"--template", "gnome_screensaver"}, session, QStringLiteral("org.gnome.ScreenSaver"));
    SimulacreDbus freedesktop({"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"},
                          session, QStringLiteral("org.freedesktop.ScreenSaver"));
    SimulacreDbus logind({"--system", "--template", "logind"}, systeme, login1);

    // Sessions with the paths real logind gives: ours, and one that is not ours, which must not count.
    const QString notre = recherche == QStringLiteral("pid") ? QStringLiteral("c4")
        : recherche == QStringLiteral("xdg")                 ? QStringLiteral("c3")
                                                             : QStringLiteral("c5");
    // The last argument makes every session start active, so a later Active=false is a real
    // change. The user id is cast to quint32 because D-Bus types are strict and a plain int would
    // travel as a signed one.
    for (const QString &id : {QStringLiteral("c3"), QStringLiteral("c4"), QStringLiteral("c5"), QStringLiteral("c9")}) {
        const QDBusMessage ajout = appelerDbus(systeme, login1, racineLogin1, interfaceMock, QStringLiteral("AddSession"),
                                           {id, QStringLiteral("seat0"), quint32(1000), QStringLiteral("famille"), true});
        QCOMPARE(ajout.type(), QDBusMessage::ReplyMessage);
    }
    // The added method ignores the PID and always answers c4. XDG_SESSION_ID still names c3 in
    // this row, so following c4 proves that the PID lookup is preferred to the environment.
    if (recherche == QStringLiteral("pid")) {
        const QDBusMessage methode = appelerDbus(
            systeme, login1, racineLogin1, interfaceMock, QStringLiteral("AddMethod"),
            {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"), QStringLiteral("u"),
             QStringLiteral("o"), QStringLiteral("ret = '/org/freedesktop/login1/session/c4'")});
        QCOMPARE(methode.type(), QDBusMessage::ReplyMessage);
    }
    if (recherche == QStringLiteral("auto")) {
        // As real logind: "auto" is the user's session, answered with that session's own path.
        const QDBusMessage methode = appelerDbus(
            systeme, login1, racineLogin1, interfaceMock, QStringLiteral("AddMethod"),
            {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSession"), QStringLiteral("s"),
             QStringLiteral("o"),
             QStringLiteral("ret = '/org/freedesktop/login1/session/' + ('c5' if args[0] == 'auto' else args[0])")});
        QCOMPARE(methode.type(), QDBusMessage::ReplyMessage);
        // Cleared because an earlier row may have left c3 there, and the lookup would then stop at
        // the environment instead of reaching "auto".
        qunsetenv("XDG_SESSION_ID");
    } else {
        // Without GetSessionByPID, the environment names the session.
        qputenv("XDG_SESSION_ID", "c3");
    }

    Banc banc;
    // The space has to be open before the guardian listens, otherwise there would be nothing to
    // lock.
    banc.allerA(EtapeOuverture::ouvert);
    GardienVerrouillage gardien(banc.ouverture, nullptr);
    std::unique_ptr<SignauxSession> source = signauxDeLaPlateforme(nullptr);
    // Ownership moves into the guardian at ecouter(), so the plain pointer is taken first. Both
    // spies are attached before that call too, so that nothing emitted during it is missed.
    SignauxSession *signaux = source.get();
    // The string form finds the signal by name at run time on the actual object, so it compiles
    // even if SignauxSession itself does not declare it.
    QSignalSpy suivie(signaux, SIGNAL(suivie(QString)));
    QSignalSpy verrous(signaux, &SignauxSession::verrouillage);
    gardien.ecouter(std::move(source));
    // Nothing may be sent before the source reports which session it follows, as a signal emitted
    // earlier could be lost. The path then tells which lookup won: c4 for "pid", c3 for "xdg", c5
    // for "auto".
    QTRY_COMPARE(suivie.size(), 1);
    QCOMPARE(suivie.first().first().toString(), QStringLiteral("/org/freedesktop/login1/session/") + notre);

    const QString cheminSession = QStringLiteral("/org/freedesktop/login1/session/") + notre;
    const QString autreSession = QStringLiteral("/org/freedesktop/login1/session/c9");
    // What another session does never locks ours: sent first, on the same bus, so it arrives first.
    appelerDbus(systeme, login1, autreSession, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
    // If c9 were counted, its signals would add to verrous, where exactly one entry is expected.
    appelerDbus(systeme, login1, autreSession, interfaceMock, QStringLiteral("UpdateProperties"),
            {QStringLiteral("org.freedesktop.login1.Session"), QVariantMap{{QStringLiteral("Active"), false}}});

    // Both screensavers announce themselves with ActiveChanged and one boolean, so only the names
    // differ. The mock takes the signal's signature and its arguments as a list.
    const auto economiseur = [&](const QString &service, const QString &chemin, const QString &interface, bool actif) {
        appelerDbus(session, service, chemin, interfaceMock, QStringLiteral("EmitSignal"),
                {interface, QStringLiteral("ActiveChanged"), QStringLiteral("b"), QVariantList{actif}});
    };
    // The text before "=" picks the sender and the signal, the ending gives the boolean.
    // "PrepareForSleep=false", for example, has the manager emit PrepareForSleep with false.
    // "Lock" has no value: it calls the session's Lock method.
    const auto envoyer = [&](const QString &quoi) {
        if (quoi == "Lock")
            appelerDbus(systeme, login1, cheminSession, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"));
        else if (quoi.startsWith("Active="))
            appelerDbus(systeme, login1, cheminSession, interfaceMock, QStringLiteral("UpdateProperties"),
                    {QStringLiteral("org.freedesktop.login1.Session"),
                     QVariantMap{{QStringLiteral("Active"), quoi.endsWith("true")}}});
        else if (quoi.startsWith("PrepareForSleep="))
            appelerDbus(systeme, login1, racineLogin1, interfaceMock, QStringLiteral("EmitSignal"),
                    {QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                     QStringLiteral("b"), QVariantList{quoi.endsWith("true")}});
        else if (quoi.startsWith("gnome="))
            economiseur(QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("/org/gnome/ScreenSaver"),
                        QStringLiteral("org.gnome.ScreenSaver"), quoi.endsWith("true"));
        else if (quoi.startsWith("freedesktop="))
            economiseur(QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
                        QStringLiteral("org.freedesktop.ScreenSaver"), quoi.endsWith("true"));
    };
    // Sent after the two signals of c9, on the session path the source has just reported.
    envoyer(declencheur);

    // "gnome=false" is followed by "gnome=true", and "PrepareForSleep=false" by
    // "PrepareForSleep=true". "Active=true" needs its own case, because adding "=true" to its name
    // would only repeat the harmless trigger; "Lock" from the same session takes its place.
    if (raison < 0) {
        // A signal that means nothing is followed, from the same sender, by the one of the same kind that
        // locks: only that one counts.
        const QString suivant = declencheur.section(QLatin1Char('='), 0, 0) == QStringLiteral("Active")
            ? QStringLiteral("Lock")
            : declencheur.section(QLatin1Char('='), 0, 0) + QStringLiteral("=true");
        envoyer(suivant);
        QTRY_COMPARE(verrous.size(), 1);
        // Of the possible follow-ups, only the sleep signal has its own reason; Lock and both
        // screensavers give sessionVerrouillee.
        QCOMPARE(verrous.first().first().value<RaisonVerrouillage>(),
                 suivant.startsWith("PrepareForSleep") ? RaisonVerrouillage::miseEnVeille
                                                       : RaisonVerrouillage::sessionVerrouillee);
        return;
    }
    QTRY_COMPARE(verrous.size(), 1);
    // The spy sees what the source reports; the checks after this one see what the guardian did
    // with it. They do not wait, so the space must already be locked once the signal has been
    // counted.
    QCOMPARE(int(verrous.first().first().value<RaisonVerrouillage>()), raison);
    // The space went back to the member choice with the reason on its banner.
    QCOMPARE(banc.etat().etape, EtapeOuverture::choixMembre);
    QCOMPARE(banc.etat().message, texteVerrouillage(RaisonVerrouillage(raison)));
    // Locking is local: going back to the member choice has sent no request to the site.
    QCOMPARE(banc.site.requetes().size(), 0);
}

// No GUI is needed, but the macro still creates a QCoreApplication, whose event loop delivers the
// D-Bus signals while QTRY_COMPARE waits.
QTEST_GUILESS_MAIN(TestSignauxSession)
#include "test_signaux_session.moc"
