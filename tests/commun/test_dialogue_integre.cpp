// The dialog drawn inside the window: one box over a dimmed backdrop, centred on its window
// whatever its size, taking every input while it is open, and answering once.
#include "commun/dialogue_integre.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "ecran_de_test.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

Q_DECLARE_METATYPE(DialogueIntegre::Resultat)

namespace {

constexpr QRgb fond = 0xFFD4AF37; // a light background, so that the dimming shows plainly

// Counts the key presses that reach a widget.
class CompteurTouches : public QObject
{
public:
    int n = 0;

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        n += evenement->type() == QEvent::KeyPress ? 1 : 0;
        return false;
    }
};

// A window with a background of its own, a button and a field, and the window's F5 shortcut.
struct Fenetre
{
    QWidget fenetre;
    QPushButton *bouton;
    QLineEdit *champ;
    QWidget *ecran;
    int clics = 0;
    int raccourcis = 0;
    CompteurTouches touches;

    explicit Fenetre(QSize taille = {480, 820})
    {
        QPalette couleurs = fenetre.palette();
        couleurs.setColor(QPalette::Window, QColor::fromRgba(fond));
        fenetre.setPalette(couleurs);
        fenetre.setAutoFillBackground(true);
        ecran = new QWidget(&fenetre);
        auto *colonne = new QVBoxLayout(ecran);
        bouton = new QPushButton(QStringLiteral("Derrière"));
        champ = new QLineEdit;
        colonne->addWidget(bouton);
        colonne->addWidget(champ);
        colonne->addStretch(1);
        auto *disposition = new QVBoxLayout(&fenetre);
        disposition->setContentsMargins(0, 0, 0, 0);
        disposition->addWidget(ecran);
        QObject::connect(bouton, &QPushButton::clicked, [this] { ++clics; });
        auto *actualiser = new QShortcut(QKeySequence(Qt::Key_F5), &fenetre);
        QObject::connect(actualiser, &QShortcut::activated, [this] { ++raccourcis; });
        fenetre.resize(taille);
        fenetre.installEventFilter(&touches);
    }

    bool montrer()
    {
        fenetre.show();
        fenetre.activateWindow();
        if (!QTest::qWaitForWindowActive(&fenetre))
            return false;
        champ->setFocus();
        return champ->hasFocus();
    }

    // A dialog of two answers, "Non" first, with a line of text.
    DialogueIntegre *dialogue()
    {
        auto *d = new DialogueIntegre(QStringLiteral("Vraiment ?"), ecran);
        d->setObjectName(QStringLiteral("dialogueEssai"));
        d->contenu()->addWidget(new Libelle(QStringLiteral("Une phrase qui explique la question posée."), {}));
        QPushButton *non = d->ajouterBouton(QStringLiteral("Non"), QStringLiteral("boutonNon"));
        QPushButton *oui = d->ajouterBouton(QStringLiteral("Oui"), QStringLiteral("boutonOui"));
        QObject::connect(non, &QPushButton::clicked, d, &DialogueIntegre::rejeter);
        QObject::connect(oui, &QPushButton::clicked, d, &DialogueIntegre::accepter);
        return d;
    }
};

QPushButton *boutonDe(DialogueIntegre *dialogue, const char *nom)
{
    return dialogue->findChild<QPushButton *>(QLatin1String(nom));
}

QRgb pixelDeLaFenetre(QWidget *fenetre, QPoint point)
{
    return fenetre->grab().toImage().pixel(point);
}

} // namespace

class TestDialogueIntegre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uneBoiteDansLaFenetre_data();
    void uneBoiteDansLaFenetre();
    void rienDerriereNeRepond();
    void reponses_data();
    void reponses();
    void accessibilite();
    void partAvecSonProprietaire();
    void resteAuDessus();
};

void TestDialogueIntegre::initTestCase()
{
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

void TestDialogueIntegre::uneBoiteDansLaFenetre_data()
{
    QTest::addColumn<QSize>("taille");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QSize>("ensuite");

    // 400 wide where there is room, 24 pixels clear of the sides, never under 280.
    QTest::newRow("fenêtre par défaut") << QSize(480, 820) << 400 << QSize(1366, 690);
    QTest::newRow("portable") << QSize(1366, 690) << 400 << QSize(1024, 768);
    QTest::newRow("étroite") << QSize(400, 600) << 352 << QSize(480, 820);
    QTest::newRow("très étroite") << QSize(300, 500) << 280 << QSize(480, 820);
}

void TestDialogueIntegre::uneBoiteDansLaFenetre()
{
    QFETCH(QSize, taille);
    QFETCH(int, largeur);
    QFETCH(QSize, ensuite);

    Fenetre f(taille);
    QVERIFY(f.montrer());
    const QRgb avant = pixelDeLaFenetre(&f.fenetre, {3, f.fenetre.height() - 4});
    QVERIFY(ecran::proche(avant, fond, 2));
    const QWidgetList fenetresAvant = QApplication::topLevelWidgets();

    DialogueIntegre *dialogue = f.dialogue();
    dialogue->ouvrir();
    // No window of its own, so no frame, no title bar and no window buttons: its heading is its
    // one title.
    QVERIFY(!dialogue->isWindow());
    QCOMPARE(dialogue->window(), &f.fenetre);
    QCOMPARE(QApplication::topLevelWidgets(), fenetresAvant);
    QCOMPARE(ecran::texte(dialogue, QStringLiteral("titreDialogue")), QStringLiteral("Vraiment ?"));

    const auto verifierPlace = [&](QSize fenetre, int attendue) {
        QCOMPARE(dialogue->geometry(), QRect(QPoint(0, 0), fenetre));
        const QRect boite = dialogue->boite()->geometry();
        QCOMPARE(boite.width(), attendue);
        QVERIFY(qAbs(boite.center().x() - QRect(QPoint(0, 0), fenetre).center().x()) <= 1);
        QVERIFY(qAbs(boite.center().y() - QRect(QPoint(0, 0), fenetre).center().y()) <= 1);
        // Tall enough for its wrapped text and its buttons.
        for (const Libelle *texte : dialogue->boite()->findChildren<Libelle *>())
            QVERIFY(texte->height() >= texte->heightForWidth(texte->width()));
        QVERIFY(boutonDe(dialogue, "boutonOui")->geometry().bottom() < boite.height());
    };
    // A platform may fit a first window to its screen (Windows does, under a 1280-pixel screen): the
    // box follows the size the window really got.
    verifierPlace(f.fenetre.size(), f.fenetre.width() == taille.width() ? largeur
                                                                       : DialogueIntegre::largeurPour(f.fenetre.width(), 400));

    // What shows: the window dimmed all round, the navy box, and the window through its
    // rounded corners.
    const QImage image = f.fenetre.grab().toImage();
    const QRect boite = dialogue->boite()->geometry();
    QVERIFY2(ecran::proche(image.pixel(3, f.fenetre.height() - 4), ecran::sur(0xFF000000, 0.6, avant), 3),
             ecran::decrire(image.pixel(3, f.fenetre.height() - 4), ecran::sur(0xFF000000, 0.6, avant)));
    const QPoint dedans(boite.center().x(), boite.top() + 8);
    QVERIFY2(ecran::proche(image.pixel(dedans), Palette::marine, 2), ecran::decrire(image.pixel(dedans), Palette::marine));
    QVERIFY2(!ecran::proche(image.pixel(boite.topLeft()), Palette::marine, 6),
             ecran::decrire(image.pixel(boite.topLeft()), Palette::marine));

    // A resized window keeps it in the middle.
    const QSize avantRedimension = f.fenetre.size();
    f.fenetre.resize(ensuite);
    QTRY_VERIFY(f.fenetre.size() != avantRedimension);
    QTRY_COMPARE(dialogue->geometry(), f.fenetre.rect());
    verifierPlace(f.fenetre.size(), DialogueIntegre::largeurPour(f.fenetre.width(), 400));
}

void TestDialogueIntegre::rienDerriereNeRepond()
{
    Fenetre f;
    QVERIFY(f.montrer());
    QTest::keyClick(f.champ, Qt::Key_F5);
    QCOMPARE(f.raccourcis, 1);

    QPointer<DialogueIntegre> dialogue = f.dialogue();
    dialogue->ouvrir();
    QTRY_VERIFY(boutonDe(dialogue, "boutonNon")->hasFocus());

    // A click on the button behind, through the window as the window system delivers it, lands
    // on the backdrop.
    const QPoint surLeBouton = f.bouton->mapTo(&f.fenetre, f.bouton->rect().center());
    QCOMPARE(f.fenetre.childAt(surLeBouton), dialogue.data());
    QTest::mouseClick(f.fenetre.windowHandle(), Qt::LeftButton, {}, surLeBouton);
    QCOMPARE(f.clics, 0);
    QVERIFY(boutonDe(dialogue, "boutonNon")->hasFocus());

    // Tab and Shift+Tab go round the two buttons and never reach the field behind.
    QStringList parcours;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        parcours << QApplication::focusWidget()->objectName();
    }
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        parcours << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(parcours, QStringList({"boutonOui", "boutonNon", "boutonOui", "boutonNon", "boutonOui", "boutonNon",
                                    "boutonOui"}));

    // Neither the window's shortcuts nor the keys the box's controls leave reach the window.
    f.touches.n = 0;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("48"));
    QCOMPARE(f.raccourcis, 1);
    QCOMPARE(f.touches.n, 0);
    QVERIFY(dialogue && dialogue->isVisible());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(dialogue.isNull());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(f.raccourcis, 2);
    QTest::mouseClick(f.fenetre.windowHandle(), Qt::LeftButton, {}, surLeBouton);
    QCOMPARE(f.clics, 1);
}

void TestDialogueIntegre::reponses_data()
{
    QTest::addColumn<QString>("geste");
    QTest::addColumn<DialogueIntegre::Resultat>("attendue");

    QTest::newRow("Échap") << "Échap" << DialogueIntegre::rejete;
    QTest::newRow("fermé") << "fermer" << DialogueIntegre::rejete;
    QTest::newRow("Entrée sur le premier bouton") << "Entrée" << DialogueIntegre::rejete;
    QTest::newRow("clic sur Non") << "boutonNon" << DialogueIntegre::rejete;
    QTest::newRow("clic sur Oui") << "boutonOui" << DialogueIntegre::accepte;
    QTest::newRow("Tab puis Espace") << "Tab Espace" << DialogueIntegre::accepte;
}

void TestDialogueIntegre::reponses()
{
    QFETCH(QString, geste);
    QFETCH(DialogueIntegre::Resultat, attendue);

    Fenetre f;
    QVERIFY(f.montrer());
    QPointer<DialogueIntegre> dialogue = f.dialogue();
    QSignalSpy fini(dialogue.data(), &DialogueIntegre::fini);
    dialogue->ouvrir();
    QVERIFY(boutonDe(dialogue, "boutonNon")->hasFocus());

    QWidget *focus = QApplication::focusWidget();
    if (geste == u"Échap")
        QTest::keyClick(focus, Qt::Key_Escape);
    else if (geste == u"fermer")
        dialogue->close();
    else if (geste == u"Entrée")
        QTest::keyClick(focus, Qt::Key_Return);
    else if (geste == u"Tab Espace") {
        QTest::keyClick(focus, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    } else
        QTest::mouseClick(boutonDe(dialogue, qPrintable(geste)), Qt::LeftButton);

    QCOMPARE(fini.size(), 1);
    QCOMPARE(fini.first().first().value<DialogueIntegre::Resultat>(), attendue);
    QVERIFY(!dialogue->isVisible());
    // Answered once: a second answer changes nothing.
    dialogue->accepter();
    dialogue->rejeter();
    QCOMPARE(fini.size(), 1);
    // The field behind has the keyboard back, and the dialog goes.
    QVERIFY(f.champ->hasFocus());
    QTRY_VERIFY(dialogue.isNull());
    QCOMPARE(DialogueIntegre::ouvertSur(f.ecran), nullptr);
}

void TestDialogueIntegre::accessibilite()
{
    Fenetre f;
    QVERIFY(f.montrer());
    DialogueIntegre *dialogue = f.dialogue();
    QCOMPARE(DialogueIntegre::ouvertSur(f.ecran), nullptr);
    dialogue->ouvrir();
    QCOMPARE(DialogueIntegre::ouvertSur(f.bouton), dialogue);

    // The box is a dialog named after its title, and the first button it holds has the focus:
    // a screen reader says the dialog as the focus enters it.
    QAccessibleInterface *boite = QAccessible::queryAccessibleInterface(dialogue->boite());
    QVERIFY(boite);
    QCOMPARE(boite->role(), QAccessible::Dialog);
    QCOMPARE(boite->text(QAccessible::Name), QStringLiteral("Vraiment ?"));
    QAccessibleInterface *focus = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    QCOMPARE(focus->text(QAccessible::Name), QStringLiteral("Non"));
    QAccessibleInterface *ancetre = focus->parent();
    while (ancetre && ancetre->role() != QAccessible::Dialog)
        ancetre = ancetre->parent();
    QVERIFY(ancetre);
    QCOMPARE(ancetre->object(), dialogue->boite());
    // The backdrop is never a stop of its own.
    QCOMPARE(dialogue->focusPolicy(), Qt::NoFocus);
}

void TestDialogueIntegre::partAvecSonProprietaire()
{
    Fenetre f;
    QVERIFY(f.montrer());
    QPointer<DialogueIntegre> dialogue = f.dialogue();
    QSignalSpy fini(dialogue.data(), &DialogueIntegre::fini);
    dialogue->ouvrir();
    QCOMPARE(dialogue->parentWidget(), &f.fenetre);

    // The screen that asked goes: its dialog goes with it, unanswered.
    delete f.ecran;
    QVERIFY(dialogue.isNull());
    QCOMPARE(fini.size(), 0);
}

void TestDialogueIntegre::resteAuDessus()
{
    Fenetre f;
    QVERIFY(f.montrer());
    DialogueIntegre *dialogue = f.dialogue();
    dialogue->ouvrir();

    // A screen put on the window after the dialog opened does not cover it.
    auto *autre = new QWidget(&f.fenetre);
    autre->setGeometry(f.fenetre.rect());
    autre->show();
    const QPoint centre = dialogue->boite()->geometry().center();
    QTRY_VERIFY(dialogue->isAncestorOf(f.fenetre.childAt(centre)));
}

QTEST_MAIN(TestDialogueIntegre)
#include "test_dialogue_integre.moc"
