// The window's root: start after the first frame, the screen of each step, the verification
// screen's offer to continue, and the end of the window, against a real local HTTPS site.
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "client_de_test.h"
#include "commun/elements_communs.h"
#include "site_de_test.h"
#include "noyau/taches.h"
#include "commun/theme.h"
#include "ecran_de_test.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

// Lets the step travel as a column of a test table. The macro has to stand outside any namespace
// and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(EtapeOuverture)

namespace {

// The object name is the only link between these tests and the button: it serves to find it, to
// spot its Show event and to measure it.
const QString nomBouton = QStringLiteral("boutonContinuerSansAttendre");

// Calls its function for every event of the objects it watches.
class Espion : public QObject
{
public:
    explicit Espion(std::function<void(QObject *, QEvent *)> voir) : m_voir(std::move(voir)) {}

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override
    {
        m_voir(objet, evenement);
        // Returning false passes the event on to its target, so watching changes nothing in what
        // is watched.
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> m_voir;
};

QJsonObject typesDuSite()
{
    return QJsonObject{{"page", QJsonObject{{"types", QJsonArray{QJsonObject{{"cle", "familial"},
                                                                             {"libelle", "Famille"}}}}}}};
}

// A site that answers the version and the types at once, and a window talking to it.
struct Installation
{
    SiteDeTest site;
    QTemporaryDir repertoire;

    Installation()
    {
        // These are the default replies. A test that needs another one sets the same route again
        // before it creates the window.
        site.route("GET", "/api/version").corps(QJsonObject{{"version", "5.0.8"}});
        site.route("GET", "/api/acces/types").corps(typesDuSite());
    }

    ReglagesClient reglages(DelaisClient delais = delaisCourts()) const
    {
        return ReglagesClient{.base = site.adresse(), .autorites = SiteDeTest::autorites(),
                              .repertoire = repertoire.path(), .delais = delais};
    }

    // The two delays are unrelated: delai goes to the table of screens and sets when the offer to
    // continue appears, while delais holds the limits of the network client. The window talks to
    // this site, so the Installation must be declared before it and outlive it.
    std::unique_ptr<ApplicationVelmarin> fenetre(std::chrono::milliseconds delai, DelaisClient delais = delaisCourts())
    {
        auto application = std::make_unique<ApplicationVelmarin>(reglages(delais), tableDesEcrans(delai));
        application->resize(480, 820);
        return application;
    }
};

QPushButton *boutonContinuer(const QWidget *dans)
{
    // Null is accepted because callers poll through a QPointer that empties once the screen is
    // deleted. Null comes back as well while the button does not exist.
    return dans ? dans->findChild<QPushButton *>(nomBouton) : nullptr;
}

EcranDeVerification *verification(const ApplicationVelmarin &application)
{
    // Gives null as soon as the root shows a screen of another kind, which the tests use as a
    // check of its own.
    return qobject_cast<EcranDeVerification *>(application.racine().ecran());
}

// A screen with input of its own and a button that restarts the opening from inside its handler.
class EcranDeSaisie : public EcranOuverture
{
public:
    // Keeps a reference to the opening, which must therefore outlive the screen.
    explicit EcranDeSaisie(Ouverture &ouverture) : m_ouverture(ouverture)
    {
        auto *pile = new QVBoxLayout(this);
        saisie = new QLineEdit(this);
        saisie->setObjectName(QStringLiteral("saisie"));
        pile->addWidget(saisie);
        auto *relancer = new QPushButton(QStringLiteral("Relancer"), this);
        relancer->setObjectName(QStringLiteral("relancer"));
        pile->addWidget(relancer);
        connect(relancer, &QPushButton::clicked, this, [this] {
            // The start changes the step before this call returns, so the root replaces this very
            // screen while its handler is running. The lines below then write to its members,
            // which would touch freed memory if the root deleted it on the spot.
            lancerSansAttendre(m_ouverture.demarrer());
            // Still inside the handler when the root has already moved on: this must be alive.
            relances += 1;
            saisie->setPlaceholderText(QStringLiteral("relancé"));
        });
    }

    // Counts the notifications that reach the screen, which tells a refresh from a replacement.
    void rafraichir() override { ++rafraichissements; }

    QLineEdit *saisie;
    int rafraichissements = 0;
    int relances = 0;

private:
    Ouverture &m_ouverture;
};

} // namespace

class TestApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demarreApresLaPremiereImage();
    void ecranSelonLaVersion_data();
    void ecranSelonLaVersion();
    void versionATempsSansOffre();
    void versionLenteOffreDeContinuer();
    void memeEtapeGardeLEcranEtSaSaisie();
    void dispositionDeLaVerification();
    void fermerPendantUneRequete_data();
    void fermerPendantUneRequete();
};

void TestApplication::initTestCase()
{
    // Sends the standard paths to test locations, so a run does not touch the real settings or
    // data of the user.
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    // Fonts and theme come before any window, since the layout test measures pixels and compares
    // colours.
    themeVelmarin().appliquer(*qApp);
    // An exception escaping a started task is a failure here, not a line on stderr.
    definirGestionnaireEchappee([](std::exception_ptr) { QFAIL("exception escaped a started task"); });
}

void TestApplication::demarreApresLaPremiereImage()
{
    Installation installation;
    auto application = installation.fenetre(5s);
    QCOMPARE(application->windowTitle(), QStringLiteral("VELMARIN"));

    int notifications = 0;
    connect(&application->ouverture(), &Ouverture::change, application.get(), [&] { ++notifications; });
    // Never shown, never painted: nothing starts however long the loop runs.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Checked before show() so that a start made by the constructor, or by a timer it set, would
    // be caught here.
    QCOMPARE(notifications, 0);
    QVERIFY(installation.site.requetes().isEmpty());

    bool peinte = false;
    // Stays at -1 until a frame is painted, so the later comparison with 0 also fails if none ever
    // was.
    int notificationsALaPremiereImage = -1;
    bool verificationVisible = false;
    Espion espion([&](QObject *, QEvent *evenement) {
        // Only the first Paint event counts. The filter runs before the window handles the event,
        // so the count taken is the one from before any reaction to that frame.
        if (evenement->type() != QEvent::Paint || peinte)
            return;
        peinte = true;
        notificationsALaPremiereImage = notifications;
        const EcranDeVerification *ecran = verification(*application);
        verificationVisible = ecran && ecran->isVisible();
    });
    application->installEventFilter(&espion);
    application->show();
    QVERIFY(QTest::qWaitForWindowExposed(application.get()));

    QTRY_VERIFY(notifications > 0);
    QVERIFY(peinte);
    QCOMPARE(notificationsALaPremiereImage, 0);
    // The first frame already shows the verification screen and not an empty window.
    QVERIFY(verificationVisible);

    QTRY_COMPARE(application->racine().etapeAffichee(), EtapeOuverture::codeEspace);
    // Later frames do not start the sequence again.
    application->resize(500, 700);
    application->repaint();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Exactly one request each: a second start would have asked for the version again.
    QCOMPARE(installation.site.requetes("/api/version").size(), 1);
    QCOMPARE(installation.site.requetes("/api/acces/types").size(), 1);
}

void TestApplication::ecranSelonLaVersion_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QJsonObject>("politique");
    QTest::addColumn<EtapeOuverture>("etape");
    // How often the types must be asked for: once when the opening goes on, and not at all when it
    // is blocked.
    QTest::addColumn<int>("demandesDeTypes");

    QTest::newRow("à jour") << 200 << QJsonObject{{"version", "5.0.8"}} << EtapeOuverture::codeEspace << 1;
    // An update of this nature does not hold the user back: the opening goes on as if the version
    // were current.
    QTest::newRow("mise à jour proposée")
        << 200 << QJsonObject{{"mise_a_jour", QJsonObject{{"nature", "fonctionnelle"}}}}
        << EtapeOuverture::codeEspace << 1;
    // A failed check does not block either, so a server error on this route cannot lock users out.
    QTest::newRow("version échouée") << 500 << QJsonObject{} << EtapeOuverture::codeEspace << 1;
    // The installed version is 5.0.8, below the required 9.0.0, so the opening stops before it
    // asks for the types.
    QTest::newRow("minimum au-dessus")
        << 200 << QJsonObject{{"version_minimale_securite", "9.0.0"}} << EtapeOuverture::bloque << 0;
    QTest::newRow("sessions fermées")
        << 200 << QJsonObject{{"mise_a_jour", QJsonObject{{"nature", "securite"}, {"peut_fermer_session", true}}}}
        << EtapeOuverture::bloque << 0;
}

void TestApplication::ecranSelonLaVersion()
{
    QFETCH(int, statut);
    QFETCH(QJsonObject, politique);
    QFETCH(EtapeOuverture, etape);
    QFETCH(int, demandesDeTypes);

    Installation installation;
    installation.site.route("GET", "/api/version").statut(statut).corps(politique);
    auto application = installation.fenetre(5s);
    // The verification screen exists as soon as the window is built, before show(). The weak
    // pointer lets the test see its deletion later.
    const QPointer<EcranDeVerification> premier = verification(*application);
    QVERIFY(premier);
    application->show();

    QTRY_COMPARE(application->racine().etapeAffichee(), etape);
    QVERIFY(application->racine().ecran()->isVisible());
    // The old screen is deleted some time after the new one is in place, hence the wait.
    QTRY_VERIFY(premier.isNull());
    QCOMPARE(installation.site.requetes("/api/acces/types").size(), demandesDeTypes);
    if (etape == EtapeOuverture::bloque) {
        // The verdict is read in the blocked cases only, where the state must hold the result of
        // the check.
        QCOMPARE(application->ouverture().etat().miseAJour->verdict, VerdictMiseAJour::imposer);
        QCOMPARE(application->ouverture().versionInstallee, QStringLiteral("5.0.8"));
    }
}

void TestApplication::versionATempsSansOffre()
{
    // Long enough for two HTTPS exchanges on a busy machine, short enough to wait past.
    const auto delai = 1000ms;
    Installation installation;
    bool boutonMontre = false;
    // Watching Show events catches a button that appears briefly and vanishes with its screen,
    // which a look at the end would miss.
    Espion espion([&](QObject *objet, QEvent *evenement) {
        if (evenement->type() == QEvent::Show && objet->objectName() == nomBouton)
            boutonMontre = true;
    });
    // Installed on the application object, the filter sees the events of every widget, including
    // those created later. It goes in before the window so that none escapes it.
    qApp->installEventFilter(&espion);
    auto application = installation.fenetre(delai);
    QElapsedTimer horloge;
    horloge.start();
    application->show();

    QTRY_COMPARE(application->racine().etapeAffichee(), EtapeOuverture::codeEspace);
    // Waits until 2000 ms have passed, twice the delay, so a timer left running by the first
    // screen would have fired by then.
    QTRY_VERIFY(horloge.elapsed() > 2 * delai.count());
    qApp->removeEventFilter(&espion);
    QVERIFY(!boutonMontre);
    QVERIFY(!boutonContinuer(application.get()));
}

void TestApplication::versionLenteOffreDeContinuer()
{
    Installation installation;
    // The request arrives but gets no answer, which keeps the opening at the version step.
    installation.site.route("GET", "/api/version").muette();
    // Production limits: the silent version check cannot end by itself during the test.
    auto application = installation.fenetre(300ms, DelaisClient{});
    QPointer<EcranDeVerification> premier = verification(*application);
    application->show();
    QVERIFY(!boutonContinuer(premier));
    // Makes sure the check is really under way, so the offer appears during a pending request and
    // not before it.
    QTRY_COMPARE(installation.site.requetes("/api/version").size(), 1);

    QTRY_VERIFY(boutonContinuer(premier) && boutonContinuer(premier)->isVisible());
    QVERIFY(premier->offreDeContinuer());
    QCOMPARE(boutonContinuer(premier)->text(), QStringLiteral("Continuer sans attendre"));
    QCOMPARE(application->racine().etapeAffichee(), EtapeOuverture::verifierVersion);

    QTest::mouseClick(boutonContinuer(premier), Qt::LeftButton);
    QTRY_COMPARE(application->racine().etapeAffichee(), EtapeOuverture::codeEspace);
    QCOMPARE(installation.site.requetes("/api/acces/types").size(), 1);
    // The version check is still waiting: the button, not a failure, moved the opening on.
    QVERIFY(!application->ouverture().etat().message);
    QTRY_VERIFY(premier.isNull());

    // A retry: a new screen with a new delay, whatever the first one had reached.
    lancerSansAttendre(application->ouverture().demarrer());
    // Compared without waiting: the step must have changed by the time the start returns.
    QCOMPARE(application->racine().etapeAffichee(), EtapeOuverture::verifierVersion);
    const QPointer<EcranDeVerification> second = verification(*application);
    QVERIFY(second);
    QVERIFY(second->isVisible());
    // The offer was reached on the first screen. The second one must count its own 300 ms from the
    // beginning.
    QVERIFY(!second->offreDeContinuer());
    QVERIFY(!boutonContinuer(second));
    QTRY_VERIFY(boutonContinuer(second) && boutonContinuer(second)->isVisible());
    // The offer was added to the same screen, without replacing it.
    QCOMPARE(verification(*application), second.data());
    // Two version checks are still in flight when the window goes.
}

void TestApplication::memeEtapeGardeLEcranEtSaSaisie()
{
    Installation installation;
    ClientDeTest client(installation.site.adresse());
    Ouverture ouverture(*client);
    // Runs the opening to its end before the root exists, so the root begins directly on the step
    // whose screen is swapped below.
    QCoro::waitFor(ouverture.demarrer());
    QCOMPARE(ouverture.etat().etape, EtapeOuverture::codeEspace);

    TableDesEcrans table = tableDesEcrans(5s);
    // The table is indexed by step, so this replaces one screen and leaves the others as in
    // production.
    table[std::size_t(EtapeOuverture::codeEspace)] = [](Ouverture &o) { return new EcranDeSaisie(o); };
    Racine racine(ouverture, table);
    racine.resize(480, 820);
    racine.show();
    // EcranDeSaisie has no Q_OBJECT macro, so qobject_cast cannot single it out and dynamic_cast
    // is needed.
    QPointer<EcranDeSaisie> ecran = dynamic_cast<EcranDeSaisie *>(racine.ecran());
    QVERIFY(ecran);
    QTest::keyClicks(ecran->saisie, QStringLiteral("48151623"));

    // Two notifications (loading, then loaded) without a change of step.
    lancerSansAttendre(ouverture.chargerTypes());
    // The first refresh comes during the call itself and the second once the reply is in, hence
    // one plain comparison and one that waits.
    QCOMPARE(ecran->rafraichissements, 1);
    QTRY_COMPARE(ecran->rafraichissements, 2);
    QCOMPARE(racine.ecran(), ecran.data());
    QCOMPARE(ecran->saisie->text(), QStringLiteral("48151623"));

    // The step changes from inside the screen's own handler: the screen outlives the handler,
    // leaves the view at once and is deleted afterwards.
    QTest::mouseClick(ecran->findChild<QPushButton *>(QStringLiteral("relancer")), Qt::LeftButton);
    QCOMPARE(racine.etapeAffichee(), EtapeOuverture::verifierVersion);
    QVERIFY(qobject_cast<EcranDeVerification *>(racine.ecran()));
    // A count of 1 proves that the handler ran past the restart, and the weak pointer that the
    // screen still existed after it.
    QVERIFY(ecran && ecran->relances == 1);
    QVERIFY(ecran->isHidden());
    // Deletion needs a turn of the event loop, which the waiting macro provides.
    QTRY_VERIFY(ecran.isNull());

    // Back to the same step: a new screen, and the input went with the old one.
    QTRY_COMPARE(racine.etapeAffichee(), EtapeOuverture::codeEspace);
    const auto *nouveau = dynamic_cast<EcranDeSaisie *>(racine.ecran());
    QVERIFY(nouveau);
    QVERIFY(nouveau->saisie->text().isEmpty());
}

void TestApplication::dispositionDeLaVerification()
{
    // Nothing listens on this port and the opening is not started, so the screen is laid out
    // without any server.
    ClientDeTest client(QStringLiteral("https://127.0.0.1:%1").arg(portFerme()));
    Ouverture ouverture(*client);
    EcranDeVerification ecran(ouverture, 50ms);
    ecran.resize(480, 820);
    ecran.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ecran));
    QTRY_VERIFY(boutonContinuer(&ecran) && boutonContinuer(&ecran)->isVisible());

    // Gives the rectangle of a child in the coordinates of the screen, whatever its nesting. A
    // missing child gives an empty rectangle, which fails the comparisons below instead of
    // crashing.
    const auto cadre = [&](const char *nom) {
        const auto *enfant = ecran.findChild<QWidget *>(QLatin1String(nom));
        return enfant ? QRect(enfant->mapTo(&ecran, QPoint(0, 0)), enfant->size()) : QRect();
    };
    const QRect marque = cadre("marque"), anneau = cadre("anneauVerification"), texte = cadre("texteVerification"),
                note = cadre("noteVerification"), bouton = cadre(nomBouton.toLatin1().constData());
    QCOMPARE(anneau.size(), QSize(26, 26));
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. If the mark ends on
    // row 99 and the ring starts on row 134, the gap is 134 - 99 - 1 = 34.
    QCOMPARE(anneau.top() - marque.bottom() - 1, 34);
    QCOMPARE(texte.top() - anneau.bottom() - 1, 14);
    QCOMPARE(note.top() - texte.bottom() - 1, 6);
    QCOMPARE(bouton.top() - note.bottom() - 1, 16);
    // Centred both ways, 28 pixels clear of each side.
    QVERIFY(qAbs(anneau.center().x() - ecran.width() / 2) <= 1);
    QVERIFY(qAbs(bouton.center().x() - ecran.width() / 2) <= 1);
    // The block from mark to button is centred as a whole. One pixel of slack absorbs the rounding
    // of the halves.
    QVERIFY(qAbs((marque.top() + bouton.bottom()) / 2 - ecran.height() / 2) <= 1);
    QCOMPARE(note.left(), 28);
    // right() is inclusive too: at a width of 480 the note must end on column 451, as 479 - 451 =
    // 28.
    QCOMPARE(ecran.width() - 1 - note.right(), 28);
    QCOMPARE(boutonContinuer(&ecran)->iconSize(), QSize(18, 18));

    const auto *libelleTexte = ecran.findChild<Libelle *>(QStringLiteral("texteVerification"));
    const auto *libelleNote = ecran.findChild<Libelle *>(QStringLiteral("noteVerification"));
    QCOMPARE(libelleTexte->texte(), QStringLiteral("Vérification de la version…"));
    QCOMPARE(libelleNote->texte(),
             QStringLiteral("La première demande réveille le serveur : elle peut prendre quelques secondes."));
    QCOMPARE(libelleTexte->palette().color(QPalette::WindowText).rgba(), Palette::grisBleu);
    QCOMPARE(libelleNote->palette().color(QPalette::WindowText).rgba(), Palette::grisBleuAttenue);

    // The ring is drawn in gold on the window's navy.
    const QImage image = ecran.grab(anneau).toImage().convertToFormat(QImage::Format_RGB32);
    // Counts pixels close to the gold within a tolerance, as smoothed edges blend with the
    // background. A threshold is enough to show that the ring is drawn, whatever its angle.
    const int pixelsDOr = ecran::compter(image, Palette::or_, ecran::toleranceProcesseur);
    QVERIFY2(pixelsDOr > 10, QByteArray::number(pixelsDOr).constData());
    // The middle of the ring is hollow, so the background must show through there.
    VERIFIER_COULEUR(image.pixel(image.rect().center()), Palette::marineProfond, ecran::toleranceProcesseur);
}

void TestApplication::fermerPendantUneRequete_data()
{
    // Chooses the server the client talks to: one that accepts a connection without completing the
    // handshake, or one that receives the request and does not answer.
    QTest::addColumn<bool>("silencieux");
    QTest::newRow("poignée de main sans fin") << true;
    QTest::newRow("version sans réponse") << false;
}

void TestApplication::fermerPendantUneRequete()
{
    QFETCH(bool, silencieux);
    QTemporaryDir repertoire;
    SiteSilencieux muet;
    SiteDeTest site;
    site.route("GET", "/api/version").muette();
    site.route("GET", "/api/acces/types").corps(typesDuSite());
    // The default limits are too long to expire during the test, so only the closing of the window
    // can end the call.
    ReglagesClient reglages{.base = silencieux ? muet.adresse() : site.adresse(), .autorites = SiteDeTest::autorites(),
                            .repertoire = repertoire.path(), .delais = DelaisClient{}};
    auto application = std::make_unique<ApplicationVelmarin>(reglages, tableDesEcrans(5s));
    application->show();
    // Closing must strike while the call is in progress, so the test first waits for the
    // connection or the request to reach the server.
    if (silencieux)
        QTRY_VERIFY(muet.connexions() > 0);
    else
        QTRY_COMPARE(site.requetes("/api/version").size(), 1);

    // The window is closed but not yet destroyed, so its state can still be read below.
    application->close();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Closing cut the call: the start sequence ended at once (no other request could leave the
    // closed client), and the screens no longer follow it.
    QCOMPARE(application->ouverture().etat().etape, EtapeOuverture::codeEspace);
    QVERIFY(!application->ouverture().etat().chargement);
    QCOMPARE(application->racine().etapeAffichee(), EtapeOuverture::verifierVersion);
    QVERIFY(site.requetes("/api/acces/types").isEmpty());
    // Destroys the window, then turns the loop again so that a callback or deletion still queued
    // would run now, within this test.
    application.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Widgets need a full QApplication, which this main creates, unlike the guiless one.
QTEST_MAIN(TestApplication)
#include "test_application.moc"
