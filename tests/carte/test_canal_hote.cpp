#include "carte/canal_hote.h"

#include "hote_de_test.h"

#include <QCoreApplication>
#include <QTest>
#include <QVariantMap>

#include <stdexcept>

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
};

void TestCanalHote::gestionnaireDeLaFenetre_data()
{
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<int>("attendue");
#ifdef Q_OS_WIN
    const ReponseHote capture = ReponseHote::ok;
#else
    const ReponseHote capture = ReponseHote::nonPrisEnCharge; // only Windows can exclude a window
#endif
    QTest::newRow("interdire") << "captureBloquee" << argumentCaptureBloquee(true) << int(capture);
    QTest::newRow("autoriser") << "captureBloquee" << argumentCaptureBloquee(false) << int(capture);
    QTest::newRow("méthode inconnue") << "vibrer" << QVariant() << int(ReponseHote::nonPrisEnCharge);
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
    CanalHote canal(QStringLiteral("fr.velmarin/app"));
    QCOMPARE(appeler(canal, "captureBloquee", argumentCaptureBloquee(true)), ReponseHote::nonPrisEnCharge);
}

void TestCanalHote::gestionnaireQuiLeve()
{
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
    auto premier = canal.appeler("captureBloquee", argumentCaptureBloquee(true));
    auto second = canal.appeler("captureBloquee", argumentCaptureBloquee(false));
    QCOMPARE(hote.captures(), (QList<bool>{true, false}));
    QCOMPARE(hote.enAttente(), 2);
    QCOMPARE(hote.appels().first().canal, QStringLiteral("fr.velmarin/app"));
    QCOMPARE(hote.appels().first().argument, QVariant(QVariantMap{{"actif", true}}));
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
        HoteDeTest hote;
        QCOMPARE(appeler(canal, "vibrer", QVariant()), ReponseHote::ok);
        QCOMPARE(hote.appels().size(), 1);
    }
    // The window's handler is back.
    QCOMPARE(appeler(canal, "vibrer", QVariant()), ReponseHote::nonPrisEnCharge);
}

QTEST_MAIN(TestCanalHote)
#include "test_canal_hote.moc"
