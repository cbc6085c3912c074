/*
 * Sends calls through a CanalHote and checks what each kind of handler turns them into: an answer,
 * a refusal or an error. Most cases go through appeler, which blocks until the coroutine has
 * answered. Some use the program's own channel with the window's handler, others a local channel
 * with no handler, a throwing one or a HoteDeTest. The program's channel and the affinity witness
 * outlive a single test, so a test that replaces a handler or the witness has to put the earlier
 * one back. The last test compares the recorded calls with Qt's list of top-level windows.
 */
#include "carte/canal_hote.h"

#include "hote_de_test.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QTest>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

ReponseHote appeler(CanalHote &canal, const QString &methode, const QVariant &argument)
{
    return QCoro::waitFor(canal.appeler(methode, argument));
}

} // namespace

class TestCanalHote : public QObject
{
    Q_OBJECT

private slots:
    void gestionnaireDeLaFenetre_data();
    void gestionnaireDeLaFenetre();
    void sansGestionnaire();
    void gestionnaireQuiLeve();
    void appelsDansLOrdre();
    void gestionnaireRemplaceEtRendu();
    void affiniteDesFenetres_data();
    void affiniteDesFenetres();
};

void TestCanalHote::gestionnaireDeLaFenetre_data()
{
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QVariant>("argument");
    // The expected answer travels through the table as an int and is cast back to ReponseHote for
    // the comparison.
    QTest::addColumn<int>("attendue");
#ifdef Q_OS_WIN
    const ReponseHote capture = ReponseHote::ok;
#else
    const ReponseHote capture = ReponseHote::nonPrisEnCharge; // only Windows can exclude a window
#endif
    QTest::newRow("interdire") << "captureBloquee" << argumentCaptureBloquee(true) << int(capture);
    QTest::newRow("autoriser") << "captureBloquee" << argumentCaptureBloquee(false) << int(capture);
    QTest::newRow("méthode inconnue") << "vibrer" << QVariant() << int(ReponseHote::nonPrisEnCharge);
    // The argument has to be a map holding a boolean under "actif". A bare boolean, a map with
    // another key and the text "true" are answered with erreur, not converted; an unknown method
    // gets nonPrisEnCharge instead.
    QTest::newRow("booléen nu") << "captureBloquee" << QVariant(true) << int(ReponseHote::erreur);
    QTest::newRow("actif absent") << "captureBloquee" << QVariant(QVariantMap{{"bloquee", true}})
                                  << int(ReponseHote::erreur);
    QTest::newRow("actif en texte") << "captureBloquee" << QVariant(QVariantMap{{"actif", "true"}})
                                    << int(ReponseHote::erreur);
}

// The program's own channel, with the handler of the window's native code.
void TestCanalHote::gestionnaireDeLaFenetre()
{
    QFETCH(QString, methode);
    QFETCH(QVariant, argument);
    QFETCH(int, attendue);
    CanalHote &canal = CanalHote::application();
    QCOMPARE(canal.nom(), QStringLiteral("fr.velmarin/app"));
    QCOMPARE(appeler(canal, methode, argument), ReponseHote(attendue));
}

void TestCanalHote::sansGestionnaire()
{
    // It has the same name as the program's channel but no handler: the name alone does not lead
    // to the window's handler, and the call is answered instead of left waiting.
    CanalHote canal(QStringLiteral("fr.velmarin/app"));
    QCOMPARE(appeler(canal, "captureBloquee", argumentCaptureBloquee(true)), ReponseHote::nonPrisEnCharge);
}

void TestCanalHote::gestionnaireQuiLeve()
{
    // The lambda has no co_await or co_return, so it is an ordinary function: the exception leaves
    // the call itself, before any Task exists, and must still become erreur.
    CanalHote canal(QStringLiteral("fr.velmarin/app"),
                    [](AppelHote) -> QCoro::Task<ReponseHote> { throw std::runtime_error("pas de fenêtre"); });
    QCOMPARE(appeler(canal, "captureBloquee", argumentCaptureBloquee(true)), ReponseHote::erreur);
}

// Calls reach the host in the order they were made, also while an earlier one is unanswered.
void TestCanalHote::appelsDansLOrdre()
{
    CanalHote canal(QStringLiteral("fr.velmarin/app"));
    HoteDeTest hote(canal);
    hote.retenir = true;
    // The tasks are kept, not awaited: both calls must have reached the host by the time
    // captures() is read, with no turn of the event loop in between.
    auto premier = canal.appeler("captureBloquee", argumentCaptureBloquee(true));
    auto second = canal.appeler("captureBloquee", argumentCaptureBloquee(false));
    QCOMPARE(hote.captures(), (QList<bool>{true, false}));
    QCOMPARE(hote.enAttente(), 2);
    QCOMPARE(hote.appels().first().canal, QStringLiteral("fr.velmarin/app"));
    QCOMPARE(hote.appels().first().argument, QVariant(QVariantMap{{"actif", true}}));
    // The answer is chosen after the calls were made and before they are released, so both held
    // calls end with erreur.
    hote.reponse = ReponseHote::erreur;
    hote.retenir = false;
    hote.liberer();
    QCOMPARE(QCoro::waitFor(premier), ReponseHote::erreur);
    QCOMPARE(QCoro::waitFor(second), ReponseHote::erreur);
}

void TestCanalHote::gestionnaireRemplaceEtRendu()
{
    CanalHote &canal = CanalHote::application();
    {
        // Built without a channel, the host takes over the program's own until the end of this
        // block. "vibrer" tells the two handlers apart: the host answers ok, the window's handler
        // does not know it.
        HoteDeTest hote;
        QCOMPARE(appeler(canal, "vibrer", QVariant()), ReponseHote::ok);
        QCOMPARE(hote.appels().size(), 1);
    }
    // The window's handler is back.
    QCOMPARE(appeler(canal, "vibrer", QVariant()), ReponseHote::nonPrisEnCharge);
}

void TestCanalHote::affiniteDesFenetres_data()
{
    QTest::addColumn<bool>("actif");
    QTest::newRow("interdire") << true;
    QTest::newRow("autoriser") << false;
}

// What the window's handler asks of Windows: every top-level window that has a native window, each
// once, with the exclusion (or, refused, the black capture) or with no protection; the answer says
// whether Windows accepted all of it, and a refusal is only that answer. Elsewhere no call at all.
void TestCanalHote::affiniteDesFenetres()
{
    QFETCH(bool, actif);
    QWidget principale;
    principale.resize(240, 120);
    principale.show();
    QWidget dialogue(nullptr, Qt::Dialog);
    dialogue.resize(120, 60);
    dialogue.show();
    QWindow sansNatif; // a top-level window never created: nothing to change, nothing to create
    QVERIFY(QTest::qWaitForWindowExposed(&principale));
    QVERIFY(QTest::qWaitForWindowExposed(&dialogue));

    QList<AppelAffinite> appels;
    // The earlier witness is put back before the first check: a failing QVERIFY returns at once
    // and would leave behind a lambda that refers to the destroyed list.
    const TemoinAffinite precedent = definirTemoinAffinite([&appels](const AppelAffinite &appel) { appels.append(appel); });
    const ReponseHote reponse = appeler(CanalHote::application(), "captureBloquee", argumentCaptureBloquee(actif));
    definirTemoinAffinite(precedent);
    QVERIFY(!sansNatif.handle());

#ifndef Q_OS_WIN
    QCOMPARE(reponse, ReponseHote::nonPrisEnCharge);
    QVERIFY(appels.isEmpty());
#else
    const bool fenetresNatives = QGuiApplication::platformName() == QLatin1String("windows");
    QSet<quintptr> attendues;
    // winId() would create a missing native window, so handle() is tested first.
    for (QWindow *fenetre : QGuiApplication::topLevelWindows())
        if (fenetre->handle())
            attendues.insert(fenetre->winId());
    QVERIFY(attendues.contains(principale.windowHandle()->winId()));
    QVERIFY(attendues.contains(dialogue.windowHandle()->winId()));

    QSet<quintptr> vues;
    bool toutAccepte = true;
    // The index moves by hand because a refused exclusion uses up two records: two windows both
    // refused give four records, read as pairs 0-1 and 2-3.
    for (qsizetype i = 0; i < appels.size(); ++i) {
        const AppelAffinite &appel = appels.at(i);
        QVERIFY2(attendues.contains(appel.fenetre) && !vues.contains(appel.fenetre),
                 qPrintable(QString::number(appel.fenetre, 16)));
        vues.insert(appel.fenetre);
        if (fenetresNatives)
            QVERIFY(IsWindow(reinterpret_cast<HWND>(appel.fenetre)));
        if (!actif) {
            QCOMPARE(appel.valeur, quint32(WDA_NONE));
            toutAccepte = toutAccepte && appel.reussi;
            continue;
        }
        QCOMPARE(appel.valeur, quint32(0x11)); // WDA_EXCLUDEFROMCAPTURE
        if (appel.reussi)
            continue;
        // Refused (Windows before 10 version 2004, or Wine): the same window, captured black.
        QVERIFY(i + 1 < appels.size());
        const AppelAffinite &repli = appels.at(++i);
        QCOMPARE(repli.fenetre, appel.fenetre);
        QCOMPARE(repli.valeur, quint32(WDA_MONITOR));
        // A refused exclusion does not count against the answer by itself; a refused fallback
        // does.
        toutAccepte = toutAccepte && repli.reussi;
    }
    // The loop has ruled out unknown and repeated windows; this finds one that was left out.
    QCOMPARE(vues, attendues);
    QCOMPARE(reponse, toutAccepte ? ReponseHote::ok : ReponseHote::erreur);
    // Windows' own record of each accepted call: only real Windows gets here, Wine refuses them all.
    for (const AppelAffinite &appel : std::as_const(appels)) {
        DWORD valeur = 0xFFFF;
        if (appel.reussi && fenetresNatives) {
            QVERIFY(GetWindowDisplayAffinity(reinterpret_cast<HWND>(appel.fenetre), &valeur));
            QCOMPARE(quint32(valeur), appel.valeur);
        }
    }
#endif
}

QTEST_MAIN(TestCanalHote)
#include "test_canal_hote.moc"
