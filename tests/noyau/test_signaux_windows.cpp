// The session and power messages on Windows (under Wine here): the program's window registers for
// its session's change messages, again when Qt recreates its native window, and the messages posted
// to it lock the space or not.

#include "noyau/gardien_verrouillage.h"
#include "noyau/signaux_session_windows.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <windows.h>

Q_DECLARE_METATYPE(RaisonVerrouillage)

namespace {

// A window whose native window can be made again, as Qt does on some changes (of screen, of flags).
class Fenetre : public QWidget
{
public:
    void recreer()
    {
        destroy();
        create();
    }
};

} // namespace

class TestSignauxWindows : public QObject
{
    Q_OBJECT

private slots:
    void inscription();
    void messages_data();
    void messages();
};

void TestSignauxWindows::inscription()
{
    Fenetre fenetre;
    fenetre.resize(200, 100);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    const qsizetype avant = sessionwindows::inscriptions().size();
    const auto source = signauxDeLaPlateforme(&fenetre);
    QList<sessionwindows::Inscription> faites = sessionwindows::inscriptions().mid(avant);
    QCOMPARE(faites.size(), 1);
    QCOMPARE(faites.first().fenetre, quintptr(fenetre.winId()));
    QVERIFY(faites.first().reussie);

    // Qt destroys the native window and creates another: the new one registers again.
    const WId premiere = fenetre.winId();
    fenetre.recreer();
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QVERIFY(fenetre.winId() != premiere);
    faites = sessionwindows::inscriptions().mid(avant);
    QCOMPARE(faites.size(), 2);
    QCOMPARE(faites.last().fenetre, quintptr(fenetre.winId()));
    QVERIFY(faites.last().reussie);
}

void TestSignauxWindows::messages_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<qulonglong>("parametre");
    QTest::addColumn<int>("raison"); // -1: nothing

    QTest::newRow("session verrouillée") << uint(WM_WTSSESSION_CHANGE) << qulonglong(WTS_SESSION_LOCK)
                                         << int(RaisonVerrouillage::sessionVerrouillee);
    QTest::newRow("console déconnectée") << uint(WM_WTSSESSION_CHANGE) << qulonglong(WTS_CONSOLE_DISCONNECT)
                                         << int(RaisonVerrouillage::autreUtilisateur);
    QTest::newRow("session distante déconnectée") << uint(WM_WTSSESSION_CHANGE) << qulonglong(WTS_REMOTE_DISCONNECT)
                                                  << int(RaisonVerrouillage::autreUtilisateur);
    QTest::newRow("mise en veille") << uint(WM_POWERBROADCAST) << qulonglong(PBT_APMSUSPEND)
                                    << int(RaisonVerrouillage::miseEnVeille);
    QTest::newRow("session déverrouillée") << uint(WM_WTSSESSION_CHANGE) << qulonglong(WTS_SESSION_UNLOCK) << -1;
    QTest::newRow("réveil") << uint(WM_POWERBROADCAST) << qulonglong(PBT_APMRESUMESUSPEND) << -1;
}

void TestSignauxWindows::messages()
{
    QFETCH(uint, message);
    QFETCH(qulonglong, parametre);
    QFETCH(int, raison);

    QWidget fenetre;
    fenetre.resize(200, 100);
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    const auto source = signauxDeLaPlateforme(&fenetre);
    QSignalSpy verrous(source.get(), &SignauxSession::verrouillage);
    const HWND hwnd = reinterpret_cast<HWND>(fenetre.winId());
    QVERIFY(PostMessageW(hwnd, message, WPARAM(parametre), 0));
    // A message that locks, posted after: everything reported up to it must be its own reason.
    QVERIFY(PostMessageW(hwnd, WM_POWERBROADCAST, PBT_APMSUSPEND, 0));
    QTRY_VERIFY(!verrous.isEmpty() && verrous.last().first().value<RaisonVerrouillage>() == RaisonVerrouillage::miseEnVeille);
    QList<RaisonVerrouillage> vues;
    for (const QList<QVariant> &v : verrous)
        vues.append(v.first().value<RaisonVerrouillage>());
    if (raison >= 0)
        QCOMPARE(vues.first(), RaisonVerrouillage(raison));
    else
        QVERIFY(std::all_of(vues.begin(), vues.end(), [](RaisonVerrouillage r) { return r == RaisonVerrouillage::miseEnVeille; }));
}

QTEST_MAIN(TestSignauxWindows)
#include "test_signaux_windows.moc"
