#include "commun/pave.h"
#include "ecran_de_test.h"
#include "touches_physiques.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using ecran::proche;
using ecran::sur;

using Champs = PaveNumerique::Champs;

const QStringList nomsDesTouches = {"touche1", "touche2", "touche3", "touche4", "touche5", "touche6",
                                    "touche7", "touche8", "touche9", "toucheEffacer", "touche0",
                                    "toucheValider"};

// Design points, in a key's own coordinates: the key is 74x60 with a 5-pixel margin around it.
const QPoint pointDuFond(11, 35);      // inside the key, left of any glyph
const QPoint coinHorsForme(6, 6);      // inside the key's square, outside its rounded corner
const QPoint pointLoinDuCoin(70, 55);  // inside, far from a press at (20, 20)

// The keypad on a plain host of a known background, shown offscreen so that pixels and
// animations are real.
struct Banc
{
    QWidget hote;
    PaveNumerique *pave;

    explicit Banc(const Champs &champs, QRgb fond = 0xFFFFFFFF)
    {
        QPalette palette = hote.palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(fond));
        hote.setPalette(palette);
        hote.setAutoFillBackground(true);
        auto *colonne = new QVBoxLayout(&hote);
        colonne->setContentsMargins(20, 20, 20, 20);
        pave = new PaveNumerique(champs, &hote);
        colonne->addWidget(pave);
        hote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hote));
    }

    QWidget *touche(const QString &nom) const { return pave->findChild<QWidget *>(nom); }
    PointsDuCode *points() const { return pave->findChild<PointsDuCode *>("pointsDuCode"); }

    QColor pixel(QWidget *w, QPoint p)
    {
        const QImage image = hote.grab().toImage();
        return image.pixelColor(w->mapTo(&hote, p));
    }

    void cliquer(const QString &nom) { QTest::mouseClick(touche(nom), Qt::LeftButton, {}, pointDuFond); }
};

// Every code the keypad hands over, as deep copies: what an owner leaves in it is scrubbed when
// the signal returns.
struct Changements
{
    QStringList codes;

    explicit Changements(PaveNumerique *pave)
    {
        QObject::connect(pave, &PaveNumerique::surChangement, pave, [this](TexteSecret &code) {
            codes << QString(code.texte().constData(), code.taille());
        });
    }
    qsizetype size() const { return codes.size(); }
    QString at(qsizetype i) const { return codes.at(i); }
};

bool toutAZero(const QString &texte)
{
    return std::all_of(texte.begin(), texte.end(), [](QChar c) { return c.unicode() == 0; });
}

// An owner as the screens are: it keeps the code and gives it back at every change.
struct Proprietaire
{
    Banc &banc;
    TexteSecret code;
    Champs champs;
    int validations = 0;

    Proprietaire(Banc &b, Champs c) : banc(b), champs(std::move(c))
    {
        QObject::connect(banc.pave, &PaveNumerique::surChangement, banc.pave, [this](TexteSecret &nouveau) {
            code = std::move(nouveau);
            champs.code = code.texte();
            banc.pave->definir(champs);
        });
        QObject::connect(banc.pave, &PaveNumerique::surValidation, banc.pave, [this] { ++validations; });
    }
};

QString decrire(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

QString texteAccessible(QWidget *w)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(w);
    return interface ? interface->text(QAccessible::Name) : QString();
}

} // namespace

class TestPave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { chargerPolices(); }

    void disposition();
    void touche_data();
    void touche();
    void etatDesTouches_data();
    void etatDesTouches();
    void saisieComplete();
    void chaqueTouchePartDuDernierCodeDonne();
    void codeLaisseEfface_data();
    void codeLaisseEfface();
    void paveInactifIgnoreTout();
    void chiffresDuClavier_data();
    void chiffresDuClavier();
    void entreeEtEffacementAuClavier();
    void clavierLaisseAuxAutres();
    void ondeDuClavier();
    void flechesSurLaGrille_data();
    void flechesSurLaGrille();
    void annoncesDesTouches();
    void ordreDeTabulation();
    void decompteDitParLaToucheFocalisee();
    void texteDesPoints_data();
    void texteDesPoints();
    void pointsDessines_data();
    void pointsDessines();
    void fondsDesTouches_data();
    void fondsDesTouches();
    void libelleLongDansLaTouche();
    void changementDeFondAnime();
    void ondeDansLaForme();
    void ondeSuitLaToucheEnfoncee_data();
    void ondeSuitLaToucheEnfoncee();
};

void TestPave::disposition()
{
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    const auto position = [&](const QString &nom) { return banc.touche(nom)->mapTo(banc.pave, QPoint(0, 0)); };
    // Each key is 74x60 inside 5 pixels of space: 84x70 apart across, plus 10 pixels between rows.
    for (const QString &nom : nomsDesTouches)
        QCOMPARE(banc.touche(nom)->size(), QSize(84, 70));
    const QPoint un = position("touche1");
    const int grille[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, 0, -2}};
    for (int ligne = 0; ligne < 4; ++ligne) {
        for (int colonne = 0; colonne < 3; ++colonne) {
            const int n = grille[ligne][colonne];
            const QString nom = n == -1 ? "toucheEffacer" : n == -2 ? "toucheValider" : "touche" + QString::number(n);
            QCOMPARE(position(nom), un + QPoint(84 * colonne, 80 * ligne));
        }
    }
    // The dots on top, then 18 pixels, then the keys; the grid centred; no height beyond the need.
    PointsDuCode *points = banc.points();
    QCOMPARE(points->mapTo(banc.pave, QPoint(0, 0)).y(), 0);
    QCOMPARE(un.y(), 16 + 18);
    QCOMPARE(banc.pave->height(), 16 + 18 + 3 * 80 + 70);
    QVERIFY(qAbs(un.x() + 126 - banc.pave->width() / 2) <= 1);
}

void TestPave::touche_data()
{
    QTest::addColumn<int>("longueur");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QStringList>("attendu");

    QTest::newRow("chiffre ajouté") << 4 << "123" << "touche4" << QStringList{"1234"};
    QTest::newRow("premier chiffre") << 4 << "" << "touche0" << QStringList{"0"};
    QTest::newRow("code complet: ignoré") << 4 << "1234" << "touche5" << QStringList{};
    QTest::newRow("longueur abaissée: ignoré") << 3 << "1234" << "touche5" << QStringList{};
    QTest::newRow("longueur relevée") << 6 << "1234" << "touche9" << QStringList{"12349"};
    QTest::newRow("effacer") << 4 << "123" << "toucheEffacer" << QStringList{"12"};
    QTest::newRow("effacer le seul chiffre") << 4 << "7" << "toucheEffacer" << QStringList{""};
    QTest::newRow("effacer un code vide") << 4 << "" << "toucheEffacer" << QStringList{};
    QTest::newRow("valider ne change pas le code") << 4 << "1234" << "toucheValider" << QStringList{};
}

void TestPave::touche()
{
    QFETCH(int, longueur);
    QFETCH(QString, code);
    QFETCH(QString, nom);
    QFETCH(QStringList, attendu);

    Banc banc({.longueur = longueur, .code = code, .actif = true, .libelleValidation = "OK"});
    Changements changements(banc.pave);
    banc.cliquer(nom);

    QCOMPARE(changements.codes, attendu);
    // Without the owner's refresh the keypad keeps showing what it was given.
    QCOMPARE(banc.pave->code(), code);
    QCOMPARE(banc.points()->saisis(), int(code.size()));
}

void TestPave::etatDesTouches_data()
{
    QTest::addColumn<int>("longueur");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("actif");
    QTest::addColumn<bool>("chiffres");
    QTest::addColumn<bool>("effacer");
    QTest::addColumn<bool>("valider");

    QTest::newRow("3 sur 4") << 4 << "123" << true << true << true << false;
    QTest::newRow("4 sur 4") << 4 << "1234" << true << true << true << true;
    QTest::newRow("vide") << 4 << "" << true << true << false << false;
    QTest::newRow("longueur abaissée sous la saisie") << 3 << "1234" << true << true << true << true;
    QTest::newRow("longueur relevée au-dessus") << 6 << "1234" << true << true << true << false;
    QTest::newRow("inactif et complet") << 4 << "1234" << false << false << false << false;
    QTest::newRow("inactif et vide") << 4 << "" << false << false << false << false;
}

void TestPave::etatDesTouches()
{
    QFETCH(int, longueur);
    QFETCH(QString, code);
    QFETCH(bool, actif);
    QFETCH(bool, chiffres);
    QFETCH(bool, effacer);
    QFETCH(bool, valider);

    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    // Given through a refresh, as owners do, not only at construction.
    banc.pave->definir({.longueur = longueur, .code = code, .actif = actif, .libelleValidation = "OK"});
    for (char c = '0'; c <= '9'; ++c)
        QCOMPARE(banc.touche(QStringLiteral("touche") + c)->isEnabled(), chiffres);
    QCOMPARE(banc.touche("toucheEffacer")->isEnabled(), effacer);
    QCOMPARE(banc.touche("toucheValider")->isEnabled(), valider);

    QSignalSpy validations(banc.pave, &PaveNumerique::surValidation);
    banc.cliquer("toucheValider");
    QCOMPARE(validations.size(), valider ? 1 : 0);

    const QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(banc.touche("toucheValider"));
    QVERIFY(interface);
    QCOMPARE(bool(interface->state().disabled), !valider);
}

void TestPave::saisieComplete()
{
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    Proprietaire proprietaire(banc, {.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});

    for (const char *nom : {"touche1", "touche2", "touche3"})
        banc.cliquer(nom);
    QVERIFY(!banc.touche("toucheValider")->isEnabled());
    banc.cliquer("touche4");
    QCOMPARE(proprietaire.champs.code, QString("1234"));
    QVERIFY(banc.touche("toucheValider")->isEnabled());
    QCOMPARE(banc.points()->saisis(), 4);

    banc.cliquer("touche5"); // one too many: ignored
    QCOMPARE(proprietaire.champs.code, QString("1234"));

    banc.cliquer("toucheValider");
    QCOMPARE(proprietaire.validations, 1);
    QCOMPARE(proprietaire.champs.code, QString("1234")); // the keypad never clears the code

    banc.cliquer("toucheEffacer");
    QCOMPARE(proprietaire.champs.code, QString("123"));
    QVERIFY(!banc.touche("toucheValider")->isEnabled());
}

void TestPave::chaqueTouchePartDuDernierCodeDonne()
{
    Banc banc({.longueur = 4, .code = "9", .actif = true, .libelleValidation = "OK"});
    Changements changements(banc.pave);
    banc.cliquer("touche1");
    banc.cliquer("touche2");
    QCOMPARE(changements.size(), 2);
    QCOMPARE(changements.at(0), QString("91"));
    QCOMPARE(changements.at(1), QString("92"));
}

void TestPave::codeLaisseEfface_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("pris");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("chiffre pris") << "touche4" << true << "1234";
    QTest::newRow("chiffre laissé") << "touche4" << false << "1234";
    QTest::newRow("effacement pris") << "toucheEffacer" << true << "12";
    QTest::newRow("effacement laissé") << "toucheEffacer" << false << "12";
}

// The code a key makes is handed over as a secret: an owner that takes it holds it whole; one
// that leaves it (a block busy with a request ignores a change) leaves only zeros behind.
void TestPave::codeLaisseEfface()
{
    QFETCH(QString, nom);
    QFETCH(bool, pris);
    QFETCH(QString, attendu);

    Banc banc({.longueur = 4, .code = "123", .actif = true, .libelleValidation = "OK"});
    TexteSecret garde;
    QString vue; // shares the allocation handed over
    QObject::connect(banc.pave, &PaveNumerique::surChangement, banc.pave, [&](TexteSecret &code) {
        QCOMPARE(code.texte(), attendu);
        vue = code.texte();
        if (pris)
            garde = std::move(code);
    });
    banc.cliquer(nom);
    QCOMPARE(vue.size(), attendu.size());
    if (pris)
        QCOMPARE(vue, attendu);
    else
        QVERIFY2(toutAZero(vue), qPrintable(vue));
    QCOMPARE(garde.texte(), pris ? attendu : QString());
}

void TestPave::paveInactifIgnoreTout()
{
    Banc banc({.longueur = 4, .code = "12", .actif = false, .libelleValidation = "OK"});
    Changements changements(banc.pave);
    QSignalSpy validations(banc.pave, &PaveNumerique::surValidation);
    for (const QString &nom : nomsDesTouches) {
        banc.cliquer(nom);
        QTest::keyClick(banc.touche(nom), Qt::Key_Space);
    }
    QCOMPARE(changements.size(), 0);
    QCOMPARE(validations.size(), 0);

    // Even a full code cannot be validated while inactive.
    banc.pave->definir({.longueur = 4, .code = "1234", .actif = false, .libelleValidation = "OK"});
    banc.cliquer("toucheValider");
    QCOMPARE(validations.size(), 0);
}

namespace {

using clavier::codeLettreA;
using clavier::codePave5;
using clavier::codeRangee;
using clavier::taper;

// Counts the key presses that reach a widget itself.
class AppuisRecus : public QObject
{
public:
    int appuis = 0;
    int entrees = 0;

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::KeyPress) {
            const int cle = static_cast<QKeyEvent *>(evenement)->key();
            ++appuis;
            entrees += cle == Qt::Key_Return || cle == Qt::Key_Enter;
        }
        return false;
    }
};

// The keypad in a window where another button has the focus, as a screen's back button may.
struct BancClavier
{
    Banc banc;
    Proprietaire proprietaire;
    QPushButton *ailleurs;
    AppuisRecus recusAilleurs;

    explicit BancClavier(const QString &code)
        : banc({.longueur = 4, .code = code, .actif = true, .libelleValidation = "OK"}),
          proprietaire(banc, {.longueur = 4, .code = code, .actif = true, .libelleValidation = "OK"}),
          ailleurs(new QPushButton("Ailleurs", &banc.hote))
    {
        banc.hote.layout()->addWidget(ailleurs);
        ailleurs->show();
        ailleurs->installEventFilter(&recusAilleurs);
        banc.hote.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&banc.hote));
        ailleurs->setFocus(Qt::OtherFocusReason);
    }
};

} // namespace

void TestPave::chiffresDuClavier_data()
{
    QTest::addColumn<int>("cle");
    QTest::addColumn<int>("modificateurs");
    QTest::addColumn<quint32>("codeNatif");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");

    const int maj = Qt::ShiftModifier;
    // A French AZERTY row: the characters without Shift, the digits with it; the key counts.
    QTest::newRow("AZERTY 1 sans Maj (&)") << int(Qt::Key_Ampersand) << 0 << codeRangee[1] << "&" << "1";
    QTest::newRow("AZERTY 1 avec Maj") << int(Qt::Key_1) << maj << codeRangee[1] << "1" << "1";
    QTest::newRow("AZERTY 2 sans Maj (é)") << int(Qt::Key_Eacute) << 0 << codeRangee[2] << "é" << "2";
    QTest::newRow("AZERTY 7 sans Maj (è)") << int(Qt::Key_Egrave) << 0 << codeRangee[7] << "è" << "7";
    QTest::newRow("AZERTY 9 sans Maj (ç)") << int(Qt::Key_Ccedilla) << 0 << codeRangee[9] << "ç" << "9";
    QTest::newRow("AZERTY 0 sans Maj (à)") << int(Qt::Key_Agrave) << 0 << codeRangee[0] << "à" << "0";
    // On QWERTY the « & » is Shift+7: it is the 7 key, never a 1.
    QTest::newRow("QWERTY Maj+7 (&)") << int(Qt::Key_Ampersand) << maj << codeRangee[7] << "&" << "7";
    QTest::newRow("QWERTY 4") << int(Qt::Key_4) << 0 << codeRangee[4] << "4" << "4";
    QTest::newRow("pavé numérique 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << codePave5 << "5" << "5";
    QTest::newRow("chiffre sans touche physique") << int(Qt::Key_3) << 0 << quint32(0) << "3" << "3";
    // Not digits: the pad without Num Lock, shortcuts, AltGr's characters, letters.
    QTest::newRow("pavé sans Verr. num.") << int(Qt::Key_Clear) << int(Qt::KeypadModifier) << codePave5 << ""
                                          << "";
    QTest::newRow("Ctrl+1") << int(Qt::Key_1) << int(Qt::ControlModifier) << codeRangee[1] << "" << "";
    QTest::newRow("Alt+2") << int(Qt::Key_Eacute) << int(Qt::AltModifier) << codeRangee[2] << "" << "";
    QTest::newRow("AltGr+0 (@)") << int(Qt::Key_At) << int(Qt::ControlModifier | Qt::AltModifier) << codeRangee[0]
                                 << "@" << "";
    QTest::newRow("lettre") << int(Qt::Key_A) << 0 << codeLettreA << "a" << "";
}

// Digits typed on the keyboard reach the keypad while another control of its window has the focus.
void TestPave::chiffresDuClavier()
{
    QFETCH(int, cle);
    QFETCH(int, modificateurs);
    QFETCH(quint32, codeNatif);
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    BancClavier banc("12");
    Changements changements(banc.banc.pave);

    taper(cle, Qt::KeyboardModifiers(modificateurs), codeNatif, texte);
    QCOMPARE(banc.proprietaire.champs.code, "12" + attendu);
    QCOMPARE(changements.size(), attendu.isEmpty() ? 0 : 1);
    QVERIFY(banc.ailleurs->hasFocus());
    // What the keypad takes goes no further; the rest reaches the focused control as before.
    QCOMPARE(banc.recusAilleurs.appuis, attendu.isEmpty() ? 1 : 0);
}

// 2580 typed and sent with Enter, with a key of the keypad focused: Enter is the validation key's,
// never the focused key's; only a complete code is sent; Backspace erases.
void TestPave::entreeEtEffacementAuClavier()
{
    BancClavier banc("");
    // Keys are reached with Tab, never taken by a click; Space presses the focused one.
    QCOMPARE(banc.banc.touche("touche5")->focusPolicy(), Qt::TabFocus);
    banc.banc.touche("touche2")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(banc.banc.touche("touche2"), Qt::Key_Space);
    QCOMPARE(banc.proprietaire.champs.code, QString("2"));
    taper(Qt::Key_Backspace, {}, clavier::codeRetourArriere, "\b");
    banc.banc.touche("touche5")->setFocus(Qt::TabFocusReason);
    for (int chiffre : {2, 5, 8})
        taper(Qt::Key_0 + chiffre, {}, codeRangee[chiffre], QString::number(chiffre));
    QCOMPARE(banc.proprietaire.champs.code, QString("258"));
    taper(Qt::Key_Return, {}, clavier::codeEntree, "\r");
    QCOMPARE(banc.proprietaire.validations, 0);
    QCOMPARE(banc.proprietaire.champs.code, QString("258"));

    taper(Qt::Key_Agrave, {}, codeRangee[0], "à");
    taper(Qt::Key_Enter, Qt::KeypadModifier, clavier::codeEntreePave, "\r");
    QCOMPARE(banc.proprietaire.validations, 1);
    // Held down, Enter does not send the code again.
    taper(Qt::Key_Return, {}, clavier::codeEntree, "\r", true);
    QCOMPARE(banc.proprietaire.validations, 1);
    QCOMPARE(banc.proprietaire.champs.code, QString("2580"));

    taper(Qt::Key_Backspace, {}, clavier::codeRetourArriere, "\b");
    taper(Qt::Key_Backspace, {}, clavier::codeRetourArriere, "\b", true);
    QCOMPARE(banc.proprietaire.champs.code, QString("25"));
    QVERIFY(banc.banc.touche("touche5")->hasFocus());

    // Another button keeps its own Enter; digits and Backspace still reach the keypad.
    banc.ailleurs->setFocus(Qt::TabFocusReason);
    taper(Qt::Key_Return, {}, clavier::codeEntree, "\r");
    QCOMPARE(banc.recusAilleurs.entrees, 1);
    taper(Qt::Key_Backspace, {}, clavier::codeRetourArriere, "\b");
    QCOMPARE(banc.proprietaire.champs.code, QString("2"));
    QCOMPARE(banc.proprietaire.validations, 1);
}

// Where the keyboard does not type on the keypad: a text field of its window, another window, a
// keypad hidden or inactive.
void TestPave::clavierLaisseAuxAutres()
{
    BancClavier banc("");
    auto *champ = new QLineEdit(&banc.banc.hote);
    banc.banc.hote.layout()->addWidget(champ);
    champ->show();
    champ->setFocus(Qt::OtherFocusReason);
    taper(Qt::Key_4, {}, codeRangee[4], "4");
    QCOMPARE(champ->text(), QString("4"));
    QCOMPARE(banc.proprietaire.champs.code, QString());

    QWidget autre;
    auto *bouton = new QPushButton("Autre fenêtre", &autre);
    autre.show();
    autre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&autre));
    bouton->setFocus(Qt::OtherFocusReason);
    taper(Qt::Key_4, {}, codeRangee[4], "4");
    QCOMPARE(banc.proprietaire.champs.code, QString());
    autre.hide();

    banc.banc.hote.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&banc.banc.hote));
    banc.ailleurs->setFocus(Qt::OtherFocusReason);
    banc.banc.pave->hide();
    taper(Qt::Key_4, {}, codeRangee[4], "4");
    QCOMPARE(banc.proprietaire.champs.code, QString());

    banc.banc.pave->show();
    banc.proprietaire.champs.actif = false;
    banc.banc.pave->definir(banc.proprietaire.champs);
    taper(Qt::Key_4, {}, codeRangee[4], "4");
    QCOMPARE(banc.proprietaire.champs.code, QString());
    banc.proprietaire.champs.actif = true;
    banc.banc.pave->definir(banc.proprietaire.champs);
    taper(Qt::Key_4, {}, codeRangee[4], "4");
    QCOMPARE(banc.proprietaire.champs.code, QString("4"));
}

// The key typed on the keyboard ripples as if it had been pressed on screen; the others do not.
void TestPave::ondeDuClavier()
{
    BancClavier banc("");
    QWidget *huit = banc.banc.touche("touche8");
    QWidget *cinq = banc.banc.touche("touche5");
    const QColor fond = QColor::fromRgb(Palette::marineClair);
    QVERIFY(proche(banc.banc.pixel(huit, pointLoinDuCoin), fond, 2));
    taper(Qt::Key_8, {}, codeRangee[8], "8");
    QCOMPARE(banc.proprietaire.champs.code, QString("8"));
    QTRY_VERIFY(!proche(banc.banc.pixel(huit, pointLoinDuCoin), fond, 6));
    QVERIFY(proche(banc.banc.pixel(cinq, pointLoinDuCoin), fond, 2));
    // And it fades by itself.
    QTRY_VERIFY(proche(banc.banc.pixel(huit, pointLoinDuCoin), fond, 2));
}

void TestPave::flechesSurLaGrille_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("depart");
    QTest::addColumn<int>("fleche");
    QTest::addColumn<QString>("arrivee");

    QTest::newRow("3 vers le bas: 6") << "" << "touche3" << int(Qt::Key_Down) << "touche6";
    QTest::newRow("5 vers le haut: 2") << "" << "touche5" << int(Qt::Key_Up) << "touche2";
    QTest::newRow("4 vers la droite: 5") << "" << "touche4" << int(Qt::Key_Right) << "touche5";
    QTest::newRow("6 vers la gauche: 5") << "" << "touche6" << int(Qt::Key_Left) << "touche5";
    QTest::newRow("8 vers le bas: 0") << "" << "touche8" << int(Qt::Key_Down) << "touche0";
    QTest::newRow("bord droit: reste") << "" << "touche3" << int(Qt::Key_Right) << "touche3";
    QTest::newRow("bord haut: reste") << "" << "touche2" << int(Qt::Key_Up) << "touche2";
    QTest::newRow("bord bas: reste") << "" << "touche0" << int(Qt::Key_Down) << "touche0";
    // Erase and validation take the focus only when enabled.
    QTest::newRow("7 vers le bas, rien tapé: reste") << "" << "touche7" << int(Qt::Key_Down) << "touche7";
    QTest::newRow("7 vers le bas, un chiffre: effacer") << "1" << "touche7" << int(Qt::Key_Down) << "toucheEffacer";
    QTest::newRow("0 vers la droite, code court: reste") << "12" << "touche0" << int(Qt::Key_Right) << "touche0";
    QTest::newRow("0 vers la droite, code complet: OK") << "1234" << "touche0" << int(Qt::Key_Right)
                                                        << "toucheValider";
    QTest::newRow("OK vers le haut: 9") << "1234" << "toucheValider" << int(Qt::Key_Up) << "touche9";
    QTest::newRow("effacer vers la droite: 0") << "1" << "toucheEffacer" << int(Qt::Key_Right) << "touche0";
}

void TestPave::flechesSurLaGrille()
{
    QFETCH(QString, code);
    QFETCH(QString, depart);
    QFETCH(int, fleche);
    QFETCH(QString, arrivee);
    BancClavier banc(code);
    banc.banc.touche(depart)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(banc.banc.touche(depart), Qt::Key(fleche));
    QCOMPARE(QApplication::focusWidget()->objectName(), arrivee);
    // Moving types nothing.
    QCOMPARE(banc.proprietaire.champs.code, code);
}

void TestPave::annoncesDesTouches()
{
    Banc banc({.longueur = 4, .code = "1234", .actif = true, .libelleValidation = "Afficher"});
    for (const QString &nom : nomsDesTouches) {
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(banc.touche(nom));
        QVERIFY2(interface, qPrintable(nom));
        QCOMPARE(interface->role(), QAccessible::Button);
    }
    QCOMPARE(texteAccessible(banc.touche("toucheEffacer")), QString("Effacer le dernier chiffre"));
    QCOMPARE(texteAccessible(banc.touche("toucheValider")), QString("Valider le code"));
    QCOMPARE(texteAccessible(banc.touche("touche7")), QString("7"));
    QCOMPARE(texteAccessible(banc.touche("touche0")), QString("0"));
}

// Tab follows the keys as they are read, wherever the keypad is placed (the card's reveal sets
// no order of its own).
void TestPave::ordreDeTabulation()
{
    Banc banc({.longueur = 4, .code = "12", .actif = true, .libelleValidation = "OK"});
    QStringList ordre;
    QWidget *widget = banc.touche("touche1");
    for (int i = 0; i < 12; ++i, widget = widget->nextInFocusChain()) {
        while (widget->focusPolicy() == Qt::NoFocus)
            widget = widget->nextInFocusChain();
        ordre << widget->objectName();
    }
    QCOMPARE(ordre, QStringList({"touche1", "touche2", "touche3", "touche4", "touche5", "touche6", "touche7",
                                 "touche8", "touche9", "toucheEffacer", "touche0", "toucheValider"}));
}

// The dots change while the focus stays on a key: the count is every key's description, whose
// change on the focused key a screen reader speaks (the window's journey checks the event).
void TestPave::decompteDitParLaToucheFocalisee()
{
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    QCOMPARE(QAccessible::queryAccessibleInterface(banc.touche("touche5"))->text(QAccessible::Description),
             QString("0 chiffre sur 4 saisi"));
    banc.pave->definir({.longueur = 4, .code = "12", .actif = true, .libelleValidation = "OK"});
    for (const QString &nom : nomsDesTouches)
        QCOMPARE(QAccessible::queryAccessibleInterface(banc.touche(nom))->text(QAccessible::Description),
                 QString("2 chiffres sur 4 saisis"));

    // Each key press that changes the count makes a notification with the count appear; a code the
    // owner sets or clears by itself does not.
    auto *annonce = banc.pave->findChild<QWidget *>("annonceDecompte");
    QVERIFY(annonce);
    QVERIFY(annonce->isHidden());
    TexteSecret code;
    QObject::connect(banc.pave, &PaveNumerique::surChangement, banc.pave, [&banc, &code](TexteSecret &nouveau) {
        code = std::move(nouveau);
        banc.pave->definir({.longueur = 4, .code = code.texte(), .actif = true, .libelleValidation = "OK"});
    });
    const struct
    {
        const char *touche;
        const char *annonce;
    } pressions[] = {{"touche7", "3 chiffres sur 4 saisis"}, {"toucheEffacer", "2 chiffres sur 4 saisis"},
                     {"toucheEffacer", "1 chiffre sur 4 saisi"}};
    for (const auto &pression : pressions) {
        QTest::mouseClick(banc.touche(pression.touche), Qt::LeftButton);
        QVERIFY(annonce->isVisible());
        QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(annonce);
        QCOMPARE(noeud->role(), QAccessible::Notification);
        QCOMPARE(noeud->text(QAccessible::Name), QString(pression.annonce));
    }
    banc.pave->definir({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    QCOMPARE(annonce->accessibleName(), QString("1 chiffre sur 4 saisi"));
    // Hidden while a code is checked, the keypad comes back without its old count.
    banc.pave->hide();
    banc.pave->show();
    QVERIFY(!annonce->isVisible());
}

void TestPave::texteDesPoints_data()
{
    QTest::addColumn<int>("longueur");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("0 sur 4") << 4 << "" << "0 chiffre sur 4 saisi";
    QTest::newRow("1 sur 4") << 4 << "1" << "1 chiffre sur 4 saisi";
    QTest::newRow("2 sur 6") << 6 << "12" << "2 chiffres sur 6 saisis";
    QTest::newRow("3 sur 4") << 4 << "123" << "3 chiffres sur 4 saisis";
    QTest::newRow("plus que la longueur") << 3 << "1234" << "4 chiffres sur 3 saisis";
}

void TestPave::texteDesPoints()
{
    QFETCH(int, longueur);
    QFETCH(QString, code);
    QFETCH(QString, attendu);

    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    banc.pave->definir({.longueur = longueur, .code = code, .actif = true, .libelleValidation = "OK"});
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(banc.points());
    QVERIFY(interface);
    QCOMPARE(interface->text(QAccessible::Name), attendu);
    QCOMPARE(interface->role(), QAccessible::StaticText);
    QCOMPARE(interface->childCount(), 0); // read as one text, not dot by dot
}

void TestPave::pointsDessines_data()
{
    QTest::addColumn<int>("longueur");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("pleins");

    QTest::newRow("2 sur 4") << 4 << "12" << 2;
    QTest::newRow("aucun") << 4 << "" << 0;
    QTest::newRow("6 points") << 6 << "1" << 1;
    QTest::newRow("longueur abaissée: tous pleins") << 3 << "1234" << 3;
}

void TestPave::pointsDessines()
{
    QFETCH(int, longueur);
    QFETCH(QString, code);
    QFETCH(int, pleins);

    const QRgb fond = 0xFFFFFFFF;
    Banc banc({.longueur = longueur, .code = code, .actif = true, .libelleValidation = "OK"}, fond);
    PointsDuCode *points = banc.points();
    // 16-pixel discs with 7 pixels on each side, the row centred over the keys.
    QCOMPARE(points->size(), QSize(longueur * 30, 16));
    const QPoint centrePave = banc.pave->rect().center();
    QVERIFY(qAbs(points->mapTo(banc.pave, points->rect().center()).x() - centrePave.x()) <= 1);

    const QImage image = banc.hote.grab().toImage();
    const auto pixel = [&](int x, int y) { return image.pixelColor(points->mapTo(&banc.hote, QPoint(x, y))); };
    for (int i = 0; i < longueur; ++i) {
        const int gauche = i * 30 + 7;
        const QColor centre = pixel(gauche + 8, 8);
        const QColor bord = pixel(gauche + 1, 7); // within the 2-pixel border
        if (i < pleins) {
            QVERIFY2(proche(centre, QColor::fromRgb(Palette::or_), 2), qPrintable(decrire(centre)));
            QVERIFY2(proche(bord, QColor::fromRgb(Palette::or_), 2), qPrintable(decrire(bord)));
        } else {
            QVERIFY2(proche(centre, QColor::fromRgb(fond), 2), qPrintable(decrire(centre)));
            QVERIFY2(proche(bord, QColor::fromRgb(Palette::grisBleuAttenue), 2), qPrintable(decrire(bord)));
        }
        // The 7-pixel gaps stay empty.
        QVERIFY(proche(pixel(gauche - 3, 8), QColor::fromRgb(fond), 2));
    }
}

void TestPave::fondsDesTouches_data()
{
    QTest::addColumn<bool>("actif");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("principale");
    QTest::addColumn<double>("alpha");

    QTest::newRow("chiffre actif") << true << "" << "touche5" << false << 1.0;
    QTest::newRow("effacer sans code") << true << "" << "toucheEffacer" << false << 0.35;
    QTest::newRow("effacer avec code") << true << "1" << "toucheEffacer" << false << 1.0;
    QTest::newRow("valider incomplet") << true << "123" << "toucheValider" << true << 0.35;
    QTest::newRow("valider complet") << true << "1234" << "toucheValider" << true << 1.0;
    QTest::newRow("chiffre inactif") << false << "1234" << "touche5" << false << 0.35;
    QTest::newRow("valider inactif") << false << "1234" << "toucheValider" << true << 0.35;
}

void TestPave::fondsDesTouches()
{
    QFETCH(bool, actif);
    QFETCH(QString, code);
    QFETCH(QString, nom);
    QFETCH(bool, principale);
    QFETCH(double, alpha);

    const QRgb fond = 0xFFFFFFFF;
    Banc banc({.longueur = 4, .code = code, .actif = actif, .libelleValidation = "OK"}, fond);
    const QColor attendu = sur(principale ? Palette::or_ : Palette::marineClair, alpha, fond);
    const QColor lu = banc.pixel(banc.touche(nom), pointDuFond);
    QVERIFY2(proche(lu, attendu, 2), qPrintable(decrire(lu) + " != " + decrire(attendu)));
    // The key's margin and the outside of its rounded corner show the host.
    QVERIFY(proche(banc.pixel(banc.touche(nom), QPoint(2, 35)), QColor::fromRgb(fond), 2));
    QVERIFY(proche(banc.pixel(banc.touche(nom), coinHorsForme), QColor::fromRgb(fond), 2));
}

void TestPave::libelleLongDansLaTouche()
{
    const QRgb fond = 0xFFFFFFFF;
    Banc banc({.longueur = 4, .code = "1234", .actif = true, .libelleValidation = "Afficher"}, fond);
    QWidget *valider = banc.touche("toucheValider");
    const QImage image = banc.hote.grab().toImage();
    const auto pixel = [&](int x, int y) { return image.pixelColor(valider->mapTo(&banc.hote, QPoint(x, y))); };
    // The label is drawn whole: dark pixels in the middle of the gold key, none against its
    // sides, where a label too wide for the key would be cut.
    int milieu = 0, bords = 0;
    for (int y = 20; y < 50; ++y) {
        for (int x = 5; x < 79; ++x) {
            const bool sombre = pixel(x, y).lightness() < 100;
            (x < 9 || x >= 75 ? bords : milieu) += sombre;
        }
    }
    QVERIFY(milieu > 20);
    QCOMPARE(bords, 0);
}

void TestPave::changementDeFondAnime()
{
    const QRgb fond = 0xFFFFFFFF;
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"}, fond);
    QWidget *effacer = banc.touche("toucheEffacer");
    const QColor pale = sur(Palette::marineClair, 0.35, fond);
    const QColor plein = QColor::fromRgb(Palette::marineClair);
    QVERIFY(proche(banc.pixel(effacer, pointDuFond), pale, 2));

    banc.pave->definir({.longueur = 4, .code = "1", .actif = true, .libelleValidation = "OK"});
    QVERIFY(effacer->isEnabled());
    // The new background is reached through the animation, not at once.
    QVERIFY(proche(banc.pixel(effacer, pointDuFond), pale, 2));
    QTRY_VERIFY(proche(banc.pixel(effacer, pointDuFond), plein, 2));

    banc.pave->definir({.longueur = 4, .code = "1", .actif = false, .libelleValidation = "OK"});
    QTRY_VERIFY(proche(banc.pixel(effacer, pointDuFond), pale, 2));
}

void TestPave::ondeDansLaForme()
{
    const QRgb fond = 0xFFFFFFFF;
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"}, fond);
    QWidget *touche = banc.touche("touche8");

    QTest::mousePress(touche, Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(!proche(banc.pixel(touche, pointLoinDuCoin), QColor::fromRgb(Palette::marineClair), 8));
    const QColor pendant = banc.pixel(touche, pointLoinDuCoin);
    // The ink stays inside the rounded key.
    QVERIFY(proche(banc.pixel(touche, coinHorsForme), QColor::fromRgb(fond), 2));
    QVERIFY(proche(banc.pixel(touche, QPoint(2, 35)), QColor::fromRgb(fond), 2));

    QTest::mouseRelease(touche, Qt::LeftButton, {}, QPoint(20, 20));
    // The ink fades once released (a hover tint alone may remain).
    QTRY_VERIFY(!proche(banc.pixel(touche, pointLoinDuCoin), pendant, 8));
    QTRY_VERIFY(proche(banc.pixel(touche, pointLoinDuCoin), QColor::fromRgb(Palette::marineClair), 16));
}

using Geste = std::function<void(QWidget *)>;

void TestPave::ondeSuitLaToucheEnfoncee_data()
{
    QTest::addColumn<Geste>("enfoncer");
    QTest::addColumn<Geste>("relever");
    QTest::addColumn<bool>("sourisTenue");
    // A key ripples while it is down, however it went down, and fades as soon as it comes up.
    QTest::newRow("Espace") << Geste([](QWidget *t) { QTest::keyPress(t, Qt::Key_Space); })
                            << Geste([](QWidget *t) { QTest::keyRelease(t, Qt::Key_Space); }) << false;
    // Dragged off its rounded shape, the key comes up while the button is still held.
    QTest::newRow("souris glissée hors de la touche")
        << Geste([](QWidget *t) { QTest::mousePress(t, Qt::LeftButton, {}, QPoint(20, 20)); })
        << Geste([](QWidget *t) { QTest::mouseMove(t, coinHorsForme); }) << true;
}

void TestPave::ondeSuitLaToucheEnfoncee()
{
    QFETCH(Geste, enfoncer);
    QFETCH(Geste, relever);
    QFETCH(bool, sourisTenue);
    Banc banc({.longueur = 4, .code = "", .actif = true, .libelleValidation = "OK"});
    QWidget *touche = banc.touche("touche8");
    const QColor fond = QColor::fromRgb(Palette::marineClair);

    enfoncer(touche);
    QTRY_VERIFY(!proche(banc.pixel(touche, pointLoinDuCoin), fond, 8));
    const QColor pendant = banc.pixel(touche, pointLoinDuCoin);
    relever(touche);
    QTRY_VERIFY(!proche(banc.pixel(touche, pointLoinDuCoin), pendant, 8));
    QTRY_VERIFY(proche(banc.pixel(touche, pointLoinDuCoin), fond, 16));
    if (sourisTenue)
        QTest::mouseRelease(touche, Qt::LeftButton, {}, coinHorsForme);
}

QTEST_MAIN(TestPave)
#include "test_pave.moc"
