#include "carte/garde_capture.h"

#include "carte/canal_hote.h"
#include "compteur_peintures.h"
#include "hote_de_test.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// A shown window with a guard on its own channel, capture already forbidden.
struct Banc
{
    CanalHote canal{CanalHote::nomApplication};
    HoteDeTest hote{canal};
    GardeCapture garde{canal};
    std::unique_ptr<QWidget> fenetre = std::make_unique<QWidget>();

    Banc()
    {
        fenetre->resize(200, 120);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        QCoro::waitFor(garde.interdire());
    }
};

} // namespace

class TestGardeCapture : public QObject
{
    Q_OBJECT

private slots:
    void autoriseApresLaRepeinte();
    void autoriseAussitotSansFenetreMontree_data();
    void autoriseAussitotSansFenetreMontree();
    void interdictionPendantLAttente_data();
    void interdictionPendantLAttente();
};

// The allow waits for the window to be repainted: until then the secret's pixels are on screen.
void TestGardeCapture::autoriseApresLaRepeinte()
{
    Banc banc;
    CompteurPeintures peintures(banc.fenetre.get());
    int peinturesALAutorisation = -1;
    banc.hote.surAppel = [&](const AppelHote &) { peinturesALAutorisation = peintures.nombre; };
    banc.garde.autoriser(banc.fenetre.get());
    QCOMPARE(banc.hote.captures(), QList<bool>{true});
    banc.fenetre->update();
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    QVERIFY(peinturesALAutorisation > 0);
}

void TestGardeCapture::autoriseAussitotSansFenetreMontree_data()
{
    QTest::addColumn<bool>("avecFenetre");
    QTest::newRow("sans fenêtre") << false;
    QTest::newRow("fenêtre cachée") << true;
}

// Nothing to wait for: no repaint would come.
void TestGardeCapture::autoriseAussitotSansFenetreMontree()
{
    QFETCH(bool, avecFenetre);
    Banc banc;
    banc.fenetre->hide();
    banc.garde.autoriser(avecFenetre ? banc.fenetre.get() : nullptr);
    QCOMPARE(banc.hote.captures(), (QList<bool>{true, false}));
}

void TestGardeCapture::interdictionPendantLAttente_data()
{
    QTest::addColumn<bool>("memeCanal");
    QTest::addColumn<QList<bool>>("capturesDuCanal");
    QTest::addColumn<QList<bool>>("capturesDeLAutre");
    // The newer forbid stays in force: the allow that was waiting would lift it.
    QTest::newRow("même canal") << true << QList<bool>{true, true} << QList<bool>{};
    // Another channel's forbid says nothing of this one: its allow goes out.
    QTest::newRow("autre canal") << false << QList<bool>{true, false} << QList<bool>{true};
}

// A forbid sent while an allow waits for its repaint; then the window goes, which sends or drops
// the allow there and then.
void TestGardeCapture::interdictionPendantLAttente()
{
    QFETCH(bool, memeCanal);
    QFETCH(QList<bool>, capturesDuCanal);
    QFETCH(QList<bool>, capturesDeLAutre);
    Banc banc;
    CanalHote autreCanal(CanalHote::nomApplication);
    HoteDeTest autreHote(autreCanal);
    const GardeCapture autreGarde(autreCanal);

    banc.garde.autoriser(banc.fenetre.get());
    QCOMPARE(banc.hote.captures(), QList<bool>{true});
    QCoro::waitFor((memeCanal ? banc.garde : autreGarde).interdire());
    banc.fenetre.reset();
    QCOMPARE(banc.hote.captures(), capturesDuCanal);
    QCOMPARE(autreHote.captures(), capturesDeLAutre);
}

QTEST_MAIN(TestGardeCapture)
#include "test_garde_capture.moc"
