#include "carte/revelation_carte.h"

#include "acces_serveur/api.h"
#include "carte/canal_hote.h"
#include "carte/tube.h"
#include "ecran_de_test.h"
#include "touches_physiques.h"
#include "hote_de_test.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

using ecran::proche;
using ecran::sur;

const QString numeroServi = QStringLiteral("4970 1234 5678 9012");
const QString refus = QStringLiteral("Code de carte incorrect. Il reste 2 essais.");
const QString sansNumero = QStringLiteral("Le serveur n’a pas rendu de numéro.");

enum class Issue { numero, rien, blanc, erreurApi, autreErreur };

// The server side of the reveal, scripted. It keeps shallow copies of the code it received and
// of the number it answered: they share the block's buffers, so they show whether those were
// scrubbed.
class ServeurDeTest : public QObject
{
    Q_OBJECT

public:
    Issue issue = Issue::numero;
    bool retenir = false;
    QStringList codesRecus; // deep copies
    QString copieCode;
    bool seulDetenteur = false; // no one but the operation held the code it was given
    QString copieNumero;
    int enCours = 0;

    BlocRevelationCarte::Reveler reveler()
    {
        return [this](TexteSecret code) { return repondre(std::move(code)); };
    }
    void repondreMaintenant() { emit reponse(); }

signals:
    void reponse();

private:
    QCoro::Task<std::optional<QString>> repondre(TexteSecret code)
    {
        codesRecus.append(QString(code.texte().constData(), code.taille()));
        seulDetenteur = code.texte().isDetached();
        copieCode = code.texte();
        ++enCours;
        if (retenir)
            co_await qCoro(this, &ServeurDeTest::reponse);
        --enCours;
        switch (issue) {
        case Issue::numero: {
            QString envoye(numeroServi.constData(), numeroServi.size()); // on the heap, like a reply
            copieNumero = envoye;
            co_return envoye;
        }
        case Issue::rien:
            co_return std::nullopt;
        case Issue::blanc:
            co_return QStringLiteral("  \t ");
        case Issue::erreurApi:
            throw ErreurApi(refus, false);
        case Issue::autreErreur:
            throw std::runtime_error("panne imprévue");
        }
        co_return std::nullopt;
    }
};

bool toutAZero(const QString &texte)
{
    return !texte.isEmpty() && std::all_of(texte.cbegin(), texte.cend(), [](QChar c) { return c.isNull(); });
}

// The block alone on a dark page 480 pixels wide, with its own channel and a short clock.
struct Banc
{
    CanalHote canal{CanalHote::nomApplication};
    HoteDeTest hote{canal};
    ServeurDeTest serveur;
    QWidget fenetre;
    QPointer<BlocRevelationCarte> bloc;

    explicit Banc(std::chrono::milliseconds duree = 300ms)
    {
        fenetre.setFixedWidth(480);
        QPalette palette = fenetre.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(Palette::marineProfond));
        fenetre.setPalette(palette);
        fenetre.setAutoFillBackground(true);
        auto *colonne = new QVBoxLayout(&fenetre);
        colonne->setContentsMargins(16, 16, 16, 16);
        bloc = new BlocRevelationCarte(serveur.reveler(), 4, {.duree = duree, .canal = &canal}, &fenetre);
        colonne->addWidget(bloc);
        colonne->addStretch(1);
        fenetre.resize(480, 760);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    }

    template<typename T = QWidget>
    T *enfant(const QString &nom) const
    {
        return bloc ? bloc->findChild<T *>(nom) : nullptr;
    }
    bool montre(const QString &nom) const
    {
        QWidget *w = enfant(nom);
        return w && w->isVisible();
    }
    // The keypad of the page shown (a page left is deleted only on the next pass of the loop).
    PaveNumerique *pave() const
    {
        for (PaveNumerique *pave : bloc->findChildren<PaveNumerique *>()) {
            if (pave->parentWidget()->isVisibleTo(bloc))
                return pave;
        }
        return nullptr;
    }

    void cliquer(const QString &nom)
    {
        QWidget *w = enfant(nom);
        QVERIFY2(w, qPrintable(nom));
        QTest::mouseClick(w, Qt::LeftButton);
    }
    void taper(const QString &chiffres)
    {
        for (QChar c : chiffres)
            QTest::mouseClick(pave()->findChild<QWidget *>(QStringLiteral("touche") + c), Qt::LeftButton);
    }
    // From the closed step to the validation of a full code.
    void saisirEtValider(const QString &code = QStringLiteral("4821"))
    {
        cliquer("boutonAfficherNumero");
        taper(code);
        QTest::mouseClick(pave()->findChild<QWidget *>("toucheValider"), Qt::LeftButton);
    }
    QString numeroAffiche() const
    {
        auto *libelle = enfant<QLabel>("numeroComplet");
        return libelle && libelle->isVisible() ? libelle->text() : QString();
    }
};

} // namespace

class TestRevelationCarte : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { chargerPolices(); }

    void etapes_data();
    void etapes();
    void numeroPuisVoile();
    void captureInterditeAvantLeNumero();
    void numeroAttendLaReponseDeLHote();
    void hotesQuiNeBloquentPas_data();
    void hotesQuiNeBloquentPas();
    void quitterPendantLAffichage();
    void quitterPendantLaRequete();
    void recommencerRemplitLeTube();
    void annulerEfface();
    void troisChiffresNeValidentPas();
    void codeAuClavier();
    void annonceLeNumero_data();
    void annonceLeNumero();
    void numeroNiSelectionnableNiCopiable();
    void cadreDuNumeroDessine();
};

void TestRevelationCarte::etapes_data()
{
    QTest::addColumn<int>("issue");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("sans numéro") << int(Issue::rien) << sansNumero;
    QTest::newRow("numéro blanc") << int(Issue::blanc) << sansNumero;
    QTest::newRow("code refusé") << int(Issue::erreurApi) << refus;
    QTest::newRow("autre erreur") << int(Issue::autreErreur) << QStringLiteral("panne imprévue");
}

// Every answer that is not a number: the keypad comes back empty with the message, and capture
// was never touched.
void TestRevelationCarte::etapes()
{
    QFETCH(int, issue);
    QFETCH(QString, erreur);
    Banc banc;
    banc.serveur.issue = Issue(issue);
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::ferme);
    QVERIFY(banc.montre("boutonAfficherNumero"));

    banc.saisirEtValider();
    QTRY_VERIFY(!banc.bloc->chargement());
    QCOMPARE(banc.serveur.codesRecus, QStringList{"4821"});
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::demandeCode);
    QCOMPARE(banc.bloc->erreur(), std::optional<QString>(erreur));
    QTRY_VERIFY(banc.montre("boiteErreurRevelation"));
    QCOMPARE(banc.enfant<Libelle>("texteErreurRevelation")->texte(), erreur);
    QVERIFY(banc.pave()->isVisible());
    QCOMPARE(banc.pave()->code(), QString());
    QVERIFY(!banc.montre("attenteRevelation"));
    QVERIFY(banc.enfant<QPushButton>("boutonAnnulerRevelation")->isEnabled());
    QVERIFY(!banc.bloc->numeroTenu());
    QVERIFY(banc.hote.appels().isEmpty());
    // The code sent was scrubbed once the request came back.
    QVERIFY2(toutAZero(banc.serveur.copieCode), qPrintable(banc.serveur.copieCode));
}

void TestRevelationCarte::numeroPuisVoile()
{
    Banc banc;
    banc.saisirEtValider();
    // Server and host answer at once: the number is up when the click returns.
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::affiche);
    QCOMPARE(banc.numeroAffiche(), numeroServi);
    QVERIFY(banc.montre("cadreNumero"));
    auto *tube = banc.enfant<TubeQuiSeVide>("tubeRevelation");
    QVERIFY(tube && tube->isVisible());
    QCOMPARE(tube->niveau(), 1.0);
    QVERIFY(!banc.montre("boutonAnnulerRevelation"));
    QVERIFY2(toutAZero(banc.serveur.copieCode), "code kept after the request");

    QTRY_VERIFY(tube->niveau() < 1.0);
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::voile);
    QVERIFY(!banc.bloc->numeroTenu());
    QVERIFY2(toutAZero(banc.serveur.copieNumero), "number kept after the veil");
    QTRY_VERIFY(banc.montre("boiteVoile"));
    QCOMPARE(banc.numeroAffiche(), QString());
    const QList<Libelle *> textes = banc.enfant("boiteVoile")->findChildren<Libelle *>();
    QCOMPARE(textes.size(), 2);
    QCOMPARE(textes[0]->texte(), QStringLiteral("Le numéro est de nouveau masqué."));
    QVERIFY(textes[1]->texte().startsWith(QStringLiteral("Un code bancaire — celui de ton compte")));
    QCOMPARE(banc.enfant<QPushButton>("boutonRecommencer")->text(), QStringLiteral("Recommencer le parcours"));
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    QCOMPARE(banc.hote.appels().first().canal, QStringLiteral("fr.velmarin/app"));
}

// The channel's calls in order, against what the screen shows at each of them: capture is
// forbidden before the number is shown, and allowed again only after the window has been
// repainted without it.
void TestRevelationCarte::captureInterditeAvantLeNumero()
{
    Banc banc;
    QStringList journal;
    banc.hote.surAppel = [&](const AppelHote &appel) {
        const bool actif = appel.argument.toMap().value("actif").toBool();
        journal.append(actif ? "interdire" : "autoriser");
        if (!banc.numeroAffiche().isEmpty())
            journal.append("numéro à l’écran");
    };
    struct Espion : QObject
    {
        QStringList &journal;
        bool cache = false;
        explicit Espion(QStringList &j) : journal(j) {}
        bool eventFilter(QObject *objet, QEvent *evenement) override
        {
            const bool numero = objet->objectName() == "numeroComplet";
            if (numero && evenement->type() == QEvent::Show)
                journal.append("numéro montré");
            if (numero && evenement->type() == QEvent::Hide) {
                journal.append("numéro caché");
                cache = true;
            }
            if (cache && evenement->type() == QEvent::UpdateRequest && objet->isWidgetType()
                && static_cast<QWidget *>(objet)->isWindow()) {
                journal.append("fenêtre repeinte");
                cache = false;
            }
            return false;
        }
    } espion(journal);
    qApp->installEventFilter(&espion);
    banc.saisirEtValider();
    QTRY_COMPARE(banc.hote.captures().size(), 2);
    qApp->removeEventFilter(&espion);
    banc.hote.surAppel = {};
    QCOMPARE(journal, (QStringList{"interdire", "numéro montré", "numéro caché", "fenêtre repeinte", "autoriser"}));
}

// The clock starts, and the number shows, only once the host has answered the forbid.
void TestRevelationCarte::numeroAttendLaReponseDeLHote()
{
    Banc banc(150ms);
    banc.hote.retenir = true;
    banc.saisirEtValider();
    QTRY_COMPARE(banc.hote.enAttente(), 1);
    QCOMPARE(banc.hote.captures(), QList<bool>{true});
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::demandeCode);
    QVERIFY(banc.bloc->chargement());
    QVERIFY(banc.montre("attenteRevelation"));
    QVERIFY(!banc.pave()->isVisible());
    QVERIFY(!banc.enfant<QPushButton>("boutonAnnulerRevelation")->isEnabled());
    QCOMPARE(banc.numeroAffiche(), QString());
    QCoreApplication::processEvents(); // still held, still nothing shown
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::demandeCode);

    QVERIFY(!banc.enfant("tubeRevelation"));

    banc.hote.retenir = false;
    banc.hote.liberer();
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::affiche);
    QCOMPARE(banc.numeroAffiche(), numeroServi);
    QVERIFY(banc.montre("tubeRevelation"));
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::voile);
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
}

void TestRevelationCarte::hotesQuiNeBloquentPas_data()
{
    QTest::addColumn<int>("reponse");
    QTest::addColumn<bool>("lever");
    QTest::newRow("non pris en charge") << int(ReponseHote::nonPrisEnCharge) << false;
    QTest::newRow("erreur") << int(ReponseHote::erreur) << false;
    QTest::newRow("exception") << int(ReponseHote::ok) << true;
}

// Whatever the host answers, the number is shown and veiled on time, with no message.
void TestRevelationCarte::hotesQuiNeBloquentPas()
{
    QFETCH(int, reponse);
    QFETCH(bool, lever);
    Banc banc(150ms);
    banc.hote.reponse = ReponseHote(reponse);
    banc.hote.lever = lever;
    banc.saisirEtValider();
    QCOMPARE(banc.numeroAffiche(), numeroServi);
    QVERIFY(!banc.bloc->erreur());
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::voile);
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
}

void TestRevelationCarte::quitterPendantLAffichage()
{
    Banc banc(10s);
    banc.saisirEtValider();
    QCOMPARE(banc.numeroAffiche(), numeroServi);
    delete banc.bloc;
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    QVERIFY2(toutAZero(banc.serveur.copieNumero), "number kept after the block went");

    // Coming back builds a new block: closed, nothing shown.
    BlocRevelationCarte retour(banc.serveur.reveler(), 4, {.canal = &banc.canal});
    QCOMPARE(retour.etape(), EtapeRevelation::ferme);
    QVERIFY(!retour.numeroTenu());
    QVERIFY(!retour.findChild<QLabel *>("numeroComplet"));
}

// The answer arrives after the block went: nothing happens, and capture is never forbidden.
void TestRevelationCarte::quitterPendantLaRequete()
{
    Banc banc;
    banc.serveur.retenir = true;
    banc.saisirEtValider();
    QTRY_COMPARE(banc.serveur.enCours, 1);
    // While the request waits the code is the operation's alone (the client scrubs it once its
    // body is written): neither the block nor its keypad kept a share of it.
    QVERIFY2(banc.serveur.seulDetenteur, "the block kept a share of the code it sent");
    delete banc.bloc;
    QTRY_COMPARE(banc.hote.captures(), QList<bool>{false});
    banc.serveur.repondreMaintenant();
    // The block's task has run to its end once the late number is scrubbed.
    QTRY_VERIFY2(toutAZero(banc.serveur.copieNumero), "late number kept");
    QVERIFY2(toutAZero(banc.serveur.copieCode), "code kept after the request");
    QCOMPARE(banc.serveur.enCours, 0);
    QCOMPARE(banc.hote.captures(), QList<bool>{false});
}

void TestRevelationCarte::recommencerRemplitLeTube()
{
    Banc banc(150ms);
    banc.saisirEtValider();
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::voile);
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false}));
    QVERIFY(banc.montre("boutonRecommencer"));
    banc.cliquer("boutonRecommencer");
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::ferme);
    banc.saisirEtValider("1590");
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::affiche);
    QCOMPARE(banc.enfant<TubeQuiSeVide>("tubeRevelation")->niveau(), 1.0);
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::voile);
    QCOMPARE(banc.serveur.codesRecus, (QStringList{"4821", "1590"}));
    QTRY_COMPARE(banc.hote.captures(), (QList<bool>{true, false, true, false}));
}

void TestRevelationCarte::annulerEfface()
{
    Banc banc;
    banc.serveur.issue = Issue::erreurApi;
    banc.saisirEtValider();
    QTRY_VERIFY(banc.bloc->erreur());
    banc.taper("12");
    QCOMPARE(banc.pave()->code(), QStringLiteral("12"));
    banc.cliquer("boutonAnnulerRevelation");
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::ferme);
    QVERIFY(!banc.bloc->erreur());
    banc.cliquer("boutonAfficherNumero");
    QCOMPARE(banc.pave()->code(), QString());
    QTRY_VERIFY(!banc.montre("boiteErreurRevelation"));
    QCOMPARE(banc.serveur.codesRecus.size(), 1);
}

void TestRevelationCarte::troisChiffresNeValidentPas()
{
    Banc banc;
    banc.cliquer("boutonAfficherNumero");
    banc.taper("482");
    QTest::mouseClick(banc.pave()->findChild<QWidget *>("toucheValider"), Qt::LeftButton);
    QCOMPARE(banc.bloc->etape(), EtapeRevelation::demandeCode);
    QVERIFY(!banc.bloc->chargement());
    QVERIFY(banc.serveur.codesRecus.isEmpty());
    QCOMPARE(banc.pave()->code(), QStringLiteral("482"));
}

// The card's code typed on the keyboard, the focus on « Annuler » then on a key: each digit
// goes in, Enter on a short code sends nothing, Enter on the full one sends it.
void TestRevelationCarte::codeAuClavier()
{
    Banc banc;
    banc.fenetre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&banc.fenetre));
    banc.cliquer("boutonAfficherNumero");
    banc.enfant("boutonAnnulerRevelation")->setFocus(Qt::TabFocusReason);
    clavier::taperSurAzerty(QStringLiteral("4829"));
    clavier::retourArriere();
    QCOMPARE(banc.pave()->code(), QStringLiteral("482"));
    banc.pave()->premiereTouche()->setFocus(Qt::TabFocusReason);
    clavier::entree();
    QVERIFY(!banc.bloc->chargement());
    clavier::taper(Qt::Key_1, Qt::KeypadModifier, 87, QStringLiteral("1"));
    clavier::entree();
    QTRY_COMPARE(banc.serveur.codesRecus, QStringList{QStringLiteral("4821")});
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::affiche);
}

void TestRevelationCarte::annonceLeNumero_data()
{
    QTest::addColumn<bool>("focusDansLeBloc");
    QTest::newRow("focus dans le bloc") << true;
    QTest::newRow("focus ailleurs") << false;
}

// The panel is announced, never the number: with the focus in the block the panel takes it and
// its name is the announcement; with the focus elsewhere it stays there and the announcement
// appears beside the number, with nothing inside it. Either way the number is one Tab from the
// panel, read when the user goes to it, and a label of its own: the focus does not make Qt copy
// it into a text document. The veil is announced the same way, beside the button that takes
// the focus.
void TestRevelationCarte::annonceLeNumero()
{
    QFETCH(bool, focusDansLeBloc);
    const QString annonceAttendue =
        QStringLiteral("Numéro complet affiché. Il se voilera automatiquement au bout de dix secondes.");
    Banc banc(10s);
    auto *ailleurs = new QPushButton(QStringLiteral("Ailleurs"), &banc.fenetre);
    banc.fenetre.layout()->addWidget(ailleurs);
    ailleurs->show();
    banc.serveur.retenir = true;
    banc.saisirEtValider();
    QTRY_COMPARE(banc.serveur.enCours, 1);
    if (!focusDansLeBloc)
        ailleurs->setFocus(Qt::TabFocusReason);
    banc.serveur.repondreMaintenant();
    QTRY_COMPARE(banc.bloc->etape(), EtapeRevelation::affiche);

    const auto notificationAutourDe = [](QWidget *widget) {
        for (QAccessibleInterface *n = QAccessible::queryAccessibleInterface(widget)->parent(); n; n = n->parent()) {
            if (n->role() == QAccessible::Notification)
                return true;
        }
        return false;
    };
    const QString chiffres = QStringLiteral("9012");
    QWidget *cadre = banc.enfant("cadreNumero");
    QAccessibleInterface *noeudCadre = QAccessible::queryAccessibleInterface(cadre);
    QCOMPARE(noeudCadre->text(QAccessible::Name), annonceAttendue);
    QWidget *annonce = banc.enfant("annonceNumero");
    QVERIFY(annonce);
    QCOMPARE(QAccessible::queryAccessibleInterface(annonce)->role(), QAccessible::Notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(annonce)->text(QAccessible::Name), annonceAttendue);
    QCOMPARE(QAccessible::queryAccessibleInterface(annonce)->childCount(), 0);
    QWidget *focus = banc.fenetre.focusWidget();
    QCOMPARE(focus, focusDansLeBloc ? cadre : ailleurs);
    // Said once: by the panel that takes the focus, or by the announcement.
    QCOMPARE(annonce->isVisible(), !focusDansLeBloc);
    QAccessibleInterface *noeudFocus = QAccessible::queryAccessibleInterface(focus);
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        QVERIFY(!noeudFocus->text(t).contains(chiffres));
    QVERIFY(!notificationAutourDe(focus));

    auto *numero = banc.enfant<QLabel>("numeroComplet");
    if (!focusDansLeBloc)
        cadre->setFocus(Qt::BacktabFocusReason);
    QTest::keyClick(banc.fenetre.focusWidget(), Qt::Key_Tab);
    QCOMPARE(banc.fenetre.focusWidget(), numero);
    QAccessibleInterface *noeudNumero = QAccessible::queryAccessibleInterface(numero);
    QCOMPARE(noeudNumero->text(QAccessible::Name), numeroServi);
    QCOMPARE(noeudNumero->role(), QAccessible::Paragraph);
    QVERIFY(!notificationAutourDe(numero));
    banc.fenetre.grab(); // painted with the focus, as a focused label builds its document
    QVERIFY(!numero->findChild<QTextDocument *>());

    // The ten seconds, run to their end at once.
    auto *horloge = banc.bloc->findChild<QVariantAnimation *>();
    QVERIFY(horloge);
    horloge->setCurrentTime(horloge->duration());
    QTRY_VERIFY(banc.montre("boiteVoile"));
    QWidget *voile = banc.enfant("annonceVoile");
    QVERIFY(voile && voile->isVisible());
    QCOMPARE(QAccessible::queryAccessibleInterface(voile)->role(), QAccessible::Notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(voile)->text(QAccessible::Name),
             QStringLiteral("Le numéro est de nouveau masqué."));
    QWidget *recommencer = banc.enfant("boutonRecommencer");
    QCOMPARE(banc.fenetre.focusWidget(), recommencer);
    QVERIFY(!notificationAutourDe(recommencer));
}

void TestRevelationCarte::numeroNiSelectionnableNiCopiable()
{
    Banc banc(10s);
    QApplication::clipboard()->setText(QStringLiteral("avant"));
    banc.saisirEtValider();
    auto *numero = banc.enfant<QLabel>("numeroComplet");
    QVERIFY(numero);
    QCOMPARE(numero->textInteractionFlags(), Qt::NoTextInteraction);
    QCOMPARE(numero->contextMenuPolicy(), Qt::NoContextMenu);
    QTest::mouseDClick(numero, Qt::LeftButton);
    QTest::keyClick(numero, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(numero, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(!numero->hasSelectedText());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("avant"));
}

void TestRevelationCarte::cadreDuNumeroDessine()
{
    Banc banc(10s);
    banc.saisirEtValider();
    QWidget *cadre = banc.enfant("cadreNumero");
    QTRY_VERIFY(cadre->height() > 0);
    const QImage image = banc.fenetre.grab().toImage();
    const QPoint origine = cadre->mapTo(&banc.fenetre, QPoint(0, 0));
    const int milieu = cadre->height() / 2;
    // The 2-pixel border, gold at 0.7 over the page; inside it the panel's navy.
    const QColor bord = image.pixelColor(origine + QPoint(1, milieu));
    QVERIFY2(proche(bord, sur(Palette::or_, 0.7, Palette::marine), 3), qPrintable(bord.name()));
    const QColor fond = image.pixelColor(origine + QPoint(8, milieu));
    QVERIFY2(proche(fond, QColor::fromRgb(Palette::marine), 3), qPrintable(fond.name()));
    // The tube, full: its liquid is gold near its bottom.
    auto *tube = banc.enfant<TubeQuiSeVide>("tubeRevelation");
    const QColor liquide = image.pixelColor(tube->mapTo(&banc.fenetre, QPoint(13, 80)));
    QVERIFY2(proche(liquide, QColor(214, 177, 60), 8), qPrintable(liquide.name()));
}

QTEST_MAIN(TestRevelationCarte)
#include "test_revelation_carte.moc"
