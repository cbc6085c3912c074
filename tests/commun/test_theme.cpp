// The window's look and the opening screens' frame, checked on real widgets and real pixels.
#include "commun/anneau_progression.h"
#include "commun/bouton_icone.h"
#include "commun/cadre_ouverture.h"
#include "commun/controles_choix.h"
#include "commun/pave.h"
#include "ecran_de_test.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <memory>

static void initialiserAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace {

using ecran::contraste;
using ecran::decrire;
using ecran::image;
using ecran::proche;
using ecran::anneauAutour;
using ecran::pixelsDuFocus;
using ecran::sur;
using ecran::tabulerJusqua;
using ecran::traitsChanges;

using TexteOptionnel = std::optional<QString>;

// A window holding the widgets one under the other, shown and laid out.
struct Fenetre {
    std::unique_ptr<QWidget> hote = std::make_unique<QWidget>();
    QVBoxLayout *pile = new QVBoxLayout(hote.get());

    Fenetre()
    {
        pile->setContentsMargins(0, 0, 0, 0);
        pile->setSpacing(0);
    }
    template <typename W> W *ajouter(W *widget) { pile->addWidget(widget); return widget; }
    bool montrer(QSize taille = {520, 400})
    {
        pile->addStretch(1);
        hote->resize(taille);
        hote->show();
        return QTest::qWaitForWindowExposed(hote.get());
    }
};

// Pixels are drawn in these tones; the highest "tone-likeness" found in a zone tells which.
QRgb pixelLePlusProche(const QImage &img, QRect zone, QRgb cible)
{
    QRgb meilleur = 0;
    int ecartMinimal = INT_MAX;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int ecart = qAbs(qRed(p) - qRed(cible)) + qAbs(qGreen(p) - qGreen(cible)) + qAbs(qBlue(p) - qBlue(cible));
            if (ecart < ecartMinimal) {
                ecartMinimal = ecart;
                meilleur = p;
            }
        }
    return meilleur;
}

// Wrapped texts got the height they need at the column's width, not at the window's.
bool textesEntiers(const QWidget *colonne)
{
    for (const Libelle *libelle : colonne->findChildren<Libelle *>()) {
        if (libelle->height() < libelle->heightForWidth(libelle->width())) {
            qWarning() << "cut short:" << libelle->texte() << libelle->height();
            return false;
        }
    }
    return true;
}

// Content as a screen gives it: banners whose texts wrap, then a block of fixed height.
QWidget *contenuDeTest()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuTest"));
    auto *pile = new QVBoxLayout(contenu);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->addWidget(new BandeauErreur(
        QStringLiteral("Le serveur ne répond pas. Vérifiez la connexion puis réessayez dans un instant."),
        std::nullopt, [] {}));
    pile->addWidget(new BandeauErreur(
        std::nullopt, QStringLiteral("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.")));
    auto *bloc = new QWidget;
    bloc->setFixedHeight(120);
    pile->addWidget(bloc);
    return contenu;
}

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void bandeau_data();
    void bandeau();
    void bandeauVideNePrendAucunePlace();
    void libelleCoupeLesMotsTropLongs_data();
    void libelleCoupeLesMotsTropLongs();
    void bandeauRelanceAppelleLAction();

    void coquilleColonne_data();
    void coquilleColonne();
    void coquilleDefileSurFenetreBasse();
    void ecartIconeEtLibelle_data();
    void ecartIconeEtLibelle();
    void focusPlaceParLeProgrammeMisEnVue_data();
    void focusPlaceParLeProgrammeMisEnVue();
    void coquilleCompacteSurFenetreCourte_data();
    void coquilleCompacteSurFenetreCourte();
    void coquilleElementsFacultatifs_data();
    void coquilleElementsFacultatifs();

    void marque();
    void embleme();
    void emblemePrepareAilleurs();
    void anneauAnnonceLesAttentesQuiDurent();

    void boutons_data();
    void boutons();
    void champDeTexte();
    void caseACocher_data();
    void caseACocher();
    void iconesNettesEtInactives();

    void anneauDeFocus_data();
    void anneauDeFocus();
    void anneauSeulementAuClavier_data();
    void anneauSeulementAuClavier();
    void anneauFermeAuBordDeLaFenetre();
    void entreePresseLeBouton_data();
    void entreePresseLeBouton();
    void famillesDeWindows_data();
    void famillesDeWindows();
};

void TestTheme::initTestCase()
{
    initialiserAssets();
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
}

void TestTheme::bandeau_data()
{
    QTest::addColumn<TexteOptionnel>("erreur");
    QTest::addColumn<TexteOptionnel>("message");
    QTest::addColumn<bool>("relanceDonnee");
    QTest::addColumn<QString>("texteAttendu");
    QTest::addColumn<QString>("iconeAttendue");
    QTest::addColumn<QRgb>("ton");
    QTest::addColumn<bool>("relanceAttendue");

    const QString erreur = QStringLiteral("Le serveur ne répond pas.");
    const QString info = QStringLiteral("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.");
    QTest::newRow("error wins over information, retry offered")
        << TexteOptionnel(erreur) << TexteOptionnel(info) << true << erreur << "error_outline" << Palette::rouge << true;
    QTest::newRow("error without a retry action")
        << TexteOptionnel(erreur) << TexteOptionnel() << false << erreur << "error_outline" << Palette::rouge << false;
    QTest::newRow("information never offers a retry")
        << TexteOptionnel() << TexteOptionnel(info) << true << info << "lightbulb_outline" << Palette::cyan << false;
}

void TestTheme::bandeau()
{
    QFETCH(TexteOptionnel, erreur);
    QFETCH(TexteOptionnel, message);
    QFETCH(bool, relanceDonnee);
    QFETCH(QString, texteAttendu);
    QFETCH(QString, iconeAttendue);
    QFETCH(QRgb, ton);
    QFETCH(bool, relanceAttendue);

    Fenetre fenetre;
    auto *bandeau = fenetre.ajouter(new BandeauErreur(erreur, message, relanceDonnee ? [] {} : std::function<void()>()));
    QVERIFY(fenetre.montrer());
    QVERIFY(bandeau->isVisible());
    QCOMPARE(bandeau->findChild<Libelle *>(QStringLiteral("texteBandeau"))->texte(), texteAttendu);
    QCOMPARE(bandeau->findChild<QLabel *>(QStringLiteral("iconeBandeau"))->text(), iconeAttendue);
    // For a screen reader: a notification that says the text as it appears, whose icon is an
    // image named by its meaning rather than by the glyph's ligature.
    QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(bandeau);
    QCOMPARE(noeud->role(), QAccessible::Notification);
    QCOMPARE(noeud->text(QAccessible::Name), texteAttendu);
    QAccessibleInterface *icone =
        QAccessible::queryAccessibleInterface(bandeau->findChild<QLabel *>(QStringLiteral("iconeBandeau")));
    QCOMPARE(icone->role(), QAccessible::Graphic);
    QCOMPARE(icone->text(QAccessible::Name), ton == Palette::rouge ? QStringLiteral("Erreur") : QStringLiteral("Information"));
    auto *relance = bandeau->findChild<QPushButton *>(QStringLiteral("boutonReessayer"));
    QCOMPARE(relance != nullptr, relanceAttendue);
    if (relance)
        QCOMPARE(relance->text(), QStringLiteral("Réessayer"));

    // The box: the tone at 13 % inside, its border at 50 % over that, the tone itself in the text.
    auto *boite = bandeau->findChild<QWidget *>(QStringLiteral("boiteBandeau"));
    const QImage pixels = image(boite);
    const QRgb fond = sur(ton, 0.13);
    VERIFIER_COULEUR(pixels.pixel(boite->width() / 2, boite->height() - 4), fond, 3);
    VERIFIER_COULEUR(pixels.pixel(boite->width() / 2, 0), sur(ton, 0.5, fond), 3);
    auto *texte = bandeau->findChild<QWidget *>(QStringLiteral("texteBandeau"));
    VERIFIER_COULEUR(pixelLePlusProche(pixels, texte->geometry(), ton), ton, 40);
    QCOMPARE(bandeau->height(), boite->height() + 16);
}

void TestTheme::libelleCoupeLesMotsTropLongs_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("motLong");
    QTest::addColumn<qreal>("hauteurLigne");
    QTest::addColumn<int>("alignement");

    const QString jeton(60, u'W');
    QTest::newRow("mot seul, interligne 1,4") << jeton << jeton << 1.4 << int(Qt::AlignLeft);
    QTest::newRow("mot seul, interligne de la police") << jeton << jeton << 0.0 << int(Qt::AlignLeft);
    QTest::newRow("phrase centrée, interligne 1,45") << QStringLiteral("Refus ") + jeton << jeton << 1.45
                                                     << int(Qt::AlignHCenter);
}

// A word longer than the line breaks anywhere, line after line at the style's line height, and
// the label asks for the height those lines take; its name for a screen reader is its text.
void TestTheme::libelleCoupeLesMotsTropLongs()
{
    QFETCH(QString, texte);
    QFETCH(QString, motLong);
    QFETCH(qreal, hauteurLigne);
    QFETCH(int, alignement);

    constexpr int largeur = 200;
    Fenetre fenetre;
    auto *libelle = fenetre.ajouter(new Libelle(
        texte, {.taille = 14, .hauteurLigne = hauteurLigne, .alignement = Qt::Alignment(alignement)}));
    libelle->setFixedWidth(largeur);
    QVERIFY(fenetre.montrer());
    QCOMPARE(libelle->texte(), texte);
    QCOMPARE(libelle->accessibleName(), texte);
    const QFontMetricsF mesures(libelle->font());
    // Natural width as the size hint, and no floor at the long word's width.
    QVERIFY(libelle->sizeHint().width() >= mesures.horizontalAdvance(texte));
    QVERIFY(libelle->minimumSizeHint().width() < largeur / 4);
    QTRY_COMPARE(libelle->height(), libelle->heightForWidth(largeur));

    // The lines on the pixels: bands of rows holding ink, the text being light on navy.
    const QImage pixels = image(libelle);
    struct Bande { int haut; int bas; int gauche; int droite; };
    QList<Bande> bandes;
    bool dansBande = false;
    for (int y = 0; y < pixels.height(); ++y) {
        int gauche = INT_MAX, droite = -1;
        for (int x = 0; x < pixels.width(); ++x)
            if (qRed(pixels.pixel(x, y)) > 150) {
                gauche = qMin(gauche, x);
                droite = qMax(droite, x);
            }
        if (droite < 0) {
            dansBande = false;
            continue;
        }
        if (!dansBande)
            bandes.append({y, y, gauche, droite});
        bandes.last().gauche = qMin(bandes.last().gauche, gauche);
        bandes.last().droite = qMax(bandes.last().droite, droite);
        bandes.last().bas = y;
        dansBande = true;
    }
    const qreal pas = hauteurLigne > 0 ? hauteurLigne * 14 : mesures.height() + mesures.leading();
    QVERIFY2(bandes.size() >= qCeil(mesures.horizontalAdvance(motLong) / largeur),
             qPrintable(QString::number(bandes.size())));
    QCOMPARE(bandes.size(), qRound(libelle->height() / pas));
    // From baseline to baseline (these texts have no descenders), one line height.
    for (qsizetype i = 1; i < bandes.size(); ++i)
        QVERIFY2(qAbs(bandes[i].bas - bandes[i - 1].bas - pas) <= 1.0,
                 qPrintable(QStringLiteral("line %1 at %2, the one before at %3").arg(i).arg(bandes[i].bas).arg(bandes[i - 1].bas)));
    const Bande &premiere = bandes.first();
    if (alignement == Qt::AlignHCenter)
        QVERIFY2(qAbs((premiere.gauche + premiere.droite) / 2.0 - largeur / 2.0) <= 3,
                 qPrintable(QStringLiteral("%1..%2").arg(premiere.gauche).arg(premiere.droite)));
    else
        QVERIFY2(premiere.gauche <= 2 && premiere.droite > largeur * 3 / 4,
                 qPrintable(QStringLiteral("%1..%2").arg(premiere.gauche).arg(premiere.droite)));
}

void TestTheme::bandeauVideNePrendAucunePlace()
{
    Fenetre fenetre;
    auto *bandeau = fenetre.ajouter(new BandeauErreur(std::nullopt, std::nullopt, [] {}));
    auto *suivant = fenetre.ajouter(new QLabel(QStringLiteral("contenu")));
    QVERIFY(fenetre.montrer());
    QVERIFY(bandeau->isHidden());
    QCOMPARE(bandeau->height(), 0);
    QCOMPARE(suivant->y(), 0);
    QVERIFY(!bandeau->findChild<QPushButton *>());
}

void TestTheme::bandeauRelanceAppelleLAction()
{
    int relances = 0;
    Fenetre fenetre;
    auto *bandeau = fenetre.ajouter(new BandeauErreur(QStringLiteral("Échec"), std::nullopt, [&] { ++relances; }));
    QVERIFY(fenetre.montrer());
    QTest::mouseClick(bandeau->findChild<QPushButton *>(QStringLiteral("boutonReessayer")), Qt::LeftButton);
    QCOMPARE(relances, 1);
}

void TestTheme::coquilleColonne_data()
{
    QTest::addColumn<QSize>("fenetre");
    QTest::addColumn<int>("largeurAttendue");

    QTest::newRow("wide window: 520 and centred") << QSize(1400, 1100) << 520;
    QTest::newRow("just wide enough for 520 and margins") << QSize(564, 1100) << 520;
    QTest::newRow("narrow window: margins kept") << QSize(420, 1400) << 420 - 44;
}

void TestTheme::coquilleColonne()
{
    QFETCH(QSize, fenetre);
    QFETCH(int, largeurAttendue);

    Coquille coquille(contenuDeTest(), QStringLiteral("Ouvrir mon espace"),
                      QStringLiteral("Choisissez le type de compte, puis saisissez le code de votre espace. "
                                     "C’est le code que vous avez reçu à la création."));
    coquille.resize(fenetre);
    coquille.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coquille));
    auto *defilement = coquille.findChild<QScrollArea *>(QStringLiteral("defilementCoquille"));
    QVERIFY2(!defilement->findChild<QScrollBar *>(QStringLiteral("barreFlottante"))->isVisible(),
             "the window is tall enough: nothing to scroll");
    auto *colonne = coquille.findChild<QWidget *>(QStringLiteral("colonneCoquille"));
    QCOMPARE(colonne->width(), largeurAttendue);
    const QRect place(colonne->mapTo(&coquille, QPoint(0, 0)), colonne->size());
    QVERIFY(qAbs(place.center().x() - coquille.rect().center().x()) <= 1);
    QVERIFY(qAbs((place.top()) - (coquille.height() - place.bottom() - 1)) <= 1); // centred vertically
    QVERIFY(place.left() >= 22);
    // The column stretches its elements to its width.
    QCOMPARE(coquille.findChild<QWidget *>(QStringLiteral("contenuTest"))->width(), largeurAttendue);
    QCOMPARE(coquille.findChild<QWidget *>(QStringLiteral("titreCoquille"))->width(), largeurAttendue);
    QVERIFY(textesEntiers(colonne));
}

void TestTheme::coquilleDefileSurFenetreBasse()
{
    Coquille coquille(contenuDeTest(), QStringLiteral("Qui se connecte ?"),
                      QStringLiteral("Saisissez votre code personnel. Personne ne le voit, pas même le parent : "
                                     "il se réinitialise, il ne se lit pas."),
                      [] {});
    coquille.resize(1024, 300);
    coquille.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coquille));
    auto *defilement = coquille.findChild<QScrollArea *>(QStringLiteral("defilementCoquille"));
    QScrollBar *barre = defilement->verticalScrollBar();
    QTRY_VERIFY(defilement->findChild<QScrollBar *>(QStringLiteral("barreFlottante"))->isVisible());
    QVERIFY(barre->maximum() > 0);
    // Top margin first (a short window's, 12 pixels), then the back button and the brand mark
    // scroll away with the rest.
    auto *retour = coquille.findChild<QWidget *>(QStringLiteral("boutonRetour"));
    auto *marque = coquille.findChild<QWidget *>(QStringLiteral("marque"));
    auto *contenu = coquille.findChild<QWidget *>(QStringLiteral("contenuTest"));
    QCOMPARE(retour->mapTo(defilement->viewport(), QPoint(0, 0)).y(), 12);
    barre->setValue(barre->maximum());
    QVERIFY(marque->mapTo(defilement->viewport(), QPoint(0, 0)).y() < 0);
    const int basContenu = contenu->mapTo(defilement->viewport(), QPoint(0, contenu->height())).y();
    QCOMPARE(defilement->viewport()->height() - basContenu, 12);
    QVERIFY(textesEntiers(coquille.findChild<QWidget *>(QStringLiteral("colonneCoquille"))));

    // Tab stops on the frame's controls, never on its scroll area, and the page follows them.
    coquille.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&coquille));
    if (!QApplication::focusWidget())
        QTest::keyClick(&coquille, Qt::Key_Tab);
    const QList<QWidget *> arrets = ecran::tourDeTabulation();
    QCOMPARE(arrets.size(), 2); // back, and the banner's "Réessayer"
    for (QWidget *arret : arrets)
        QVERIFY2(qobject_cast<QAbstractButton *>(arret), arret->metaObject()->className());
    QVERIFY(arrets.contains(retour));
    // Off the back button, the page scrolled to its end: Tab back to it brings it into view.
    if (retour->hasFocus())
        QTest::keyClick(retour, Qt::Key_Tab);
    barre->setValue(barre->maximum());
    QVERIFY(retour->mapTo(defilement->viewport(), QPoint(0, 0)).y() < 0);
    QVERIFY(tabulerJusqua(retour));
    QTRY_VERIFY(retour->mapTo(defilement->viewport(), QPoint(0, 0)).y() >= 0);
}

void TestTheme::ecartIconeEtLibelle_data()
{
    QTest::addColumn<QString>("variante");
    QTest::addColumn<QRgb>("encre");
    QTest::addColumn<int>("hauteur");
    QTest::newRow("rempli (Télécharger la nouvelle version)") << "rempli" << Palette::marineProfond << 52;
    QTest::newRow("contour (Se déconnecter, Ouvrir …)") << "contour" << Palette::orClair << 48;
    QTest::newRow("texte (Retour)") << "texte" << Palette::or_ << 0;
}

// 8 pixels between the icon's box and its label, on the button's real pixels, whatever its look,
// its label whole, the pair centred.
void TestTheme::ecartIconeEtLibelle()
{
    QFETCH(QString, variante);
    QFETCH(QRgb, encre);
    QFETCH(int, hauteur);
    constexpr int cote = 18;
    ecran::Fenetre fenetre;
    auto *hote = new QWidget;
    auto *ligne = new QHBoxLayout(hote);
    auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("download"), encre), QStringLiteral("Télécharger"));
    bouton->setProperty("variante", variante);
    bouton->setIconSize(QSize(cote, cote));
    if (hauteur > 0)
        bouton->setMinimumHeight(hauteur);
    ligne->addWidget(bouton, 0, Qt::AlignLeft);
    ligne->addStretch(1);
    QVERIFY(fenetre.montrer(hote, QSize(480, 120)));

    // Which columns of the button carry ink (the icon's or the label's colour), along its middle
    // rows (its rounded corners show the window behind).
    const QImage pixels = ecran::image(bouton);
    const auto encree = [&](int x) {
        for (int y = pixels.height() / 4; y < pixels.height() * 3 / 4; ++y)
            if (ecran::proche(pixels.pixel(x, y), encre, 60))
                return true;
        return false;
    };
    QList<int> colonnes;
    for (int x = 0; x < pixels.width(); ++x)
        if (encree(x))
            colonnes << x;
    QVERIFY(!colonnes.isEmpty());
    // The glyph's own margin inside its box, drawn alone.
    const QImage seule = iconePolice(QStringLiteral("download"), encre).pixmap(cote, cote).toImage();
    int margeGauche = -1;
    for (int x = 0; x < seule.width() && margeGauche < 0; ++x)
        for (int y = 0; y < seule.height(); ++y)
            if (qAlpha(seule.pixel(x, y)) > 128) {
                margeGauche = x;
                break;
            }
    QVERIFY(margeGauche >= 0);
    // The icon's run of columns, then the first of the label's.
    int finIcone = colonnes.first();
    int i = 0;
    while (i + 1 < colonnes.size() && colonnes.at(i + 1) == colonnes.at(i) + 1)
        ++i;
    finIcone = colonnes.at(i);
    QVERIFY(i + 1 < colonnes.size());
    const int debutTexte = colonnes.at(i + 1);
    const int boiteIcone = colonnes.first() - margeGauche;
    const int ecart = debutTexte - (boiteIcone + cote);
    // The label's first letter may start a pixel or two inside its own box.
    QVERIFY2(ecart >= 8 && ecart <= 10, qPrintable(QStringLiteral("%1 pixels").arg(ecart)));
    QVERIFY(finIcone < boiteIcone + cote);
    // Nothing cut: the label ends inside the button, the pair is centred.
    const int marges = colonnes.first() + (pixels.width() - 1 - colonnes.last());
    QVERIFY2(qAbs(colonnes.first() - (pixels.width() - 1 - colonnes.last())) <= 4 + margeGauche,
             qPrintable(QStringLiteral("left %1, right %2").arg(colonnes.first()).arg(pixels.width() - 1 - colonnes.last())));
    QVERIFY(marges >= 16);
}

void TestTheme::focusPlaceParLeProgrammeMisEnVue_data()
{
    QTest::addColumn<bool>("enBas");
    QTest::newRow("a control below the fold") << true;
    QTest::newRow("the back button, the page scrolled to its end") << false;
}

// Focus placed by the program (a screen's first control on arrival, a control that comes back after
// a wait) scrolls the page to it, as Tab does.
void TestTheme::focusPlaceParLeProgrammeMisEnVue()
{
    QFETCH(bool, enBas);
    QWidget *contenu = contenuDeTest();
    auto *bouton = new QPushButton(QStringLiteral("Continuer"));
    contenu->layout()->addWidget(bouton);
    Coquille coquille(contenu, QStringLiteral("Qui se connecte ?"), std::nullopt, [] {});
    coquille.resize(480, 320);
    coquille.show();
    coquille.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&coquille));
    auto *defilement = coquille.findChild<QScrollArea *>(QStringLiteral("defilementCoquille"));
    QWidget *retour = coquille.findChild<QWidget *>(QStringLiteral("boutonRetour"));
    QWidget *cible = enBas ? static_cast<QWidget *>(bouton) : retour;
    QScrollBar *barre = defilement->verticalScrollBar();
    QTRY_VERIFY(barre->maximum() > 0);
    barre->setValue(enBas ? 0 : barre->maximum());
    const auto enVue = [&] {
        const QRect place(cible->mapTo(defilement->viewport(), QPoint(0, 0)), cible->size());
        return defilement->viewport()->rect().contains(place);
    };
    QVERIFY(!enVue());
    cible->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(enVue());
}

void TestTheme::coquilleCompacteSurFenetreCourte_data()
{
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<bool>("compacte");
    QTest::newRow("820: the design's measures") << 820 << false;
    QTest::newRow("760: still the design's") << 760 << false;
    QTest::newRow("759: short") << 759 << true;
    QTest::newRow("690: a laptop's window") << 690 << true;
}

// Only a short window tightens the frame: a smaller emblem, tighter gaps and margins; the texts
// keep their sizes and the column its width. Back to a tall window, the design's measures return.
void TestTheme::coquilleCompacteSurFenetreCourte()
{
    QFETCH(int, hauteur);
    QFETCH(bool, compacte);
    Coquille coquille(contenuDeTest(), QStringLiteral("Qui se connecte ?"), QStringLiteral("Espace « Famille Martin »"),
                      [] {});
    for (int tour = 0; tour < 2; ++tour) {
        const int h = tour == 0 ? hauteur : 820;
        const bool attendue = tour == 0 && compacte;
        coquille.resize(480, h);
        coquille.show();
        QVERIFY(QTest::qWaitForWindowExposed(&coquille));
        QTRY_COMPARE(coquille.compacte(), attendue);
        QApplication::processEvents();
        auto *colonne = coquille.findChild<QWidget *>(QStringLiteral("colonneCoquille"));
        const auto haut = [&](const char *nom) { return colonne->findChild<QWidget *>(QLatin1String(nom))->mapTo(colonne, QPoint(0, 0)).y(); };
        const auto bas = [&](const char *nom) {
            const QWidget *w = colonne->findChild<QWidget *>(QLatin1String(nom));
            return w->mapTo(colonne, QPoint(0, w->height())).y();
        };
        QCOMPARE(colonne->findChild<QWidget *>(QStringLiteral("disqueEmbleme"))->size(),
                 attendue ? QSize(56, 56) : QSize(84, 84));
        QCOMPARE(haut("motMarque") - bas("disqueEmbleme"), attendue ? 6 : 12);
        QCOMPARE(haut("avisSimulateur") - bas("sloganMarque"), attendue ? 6 : 10);
        QCOMPARE(haut("titreCoquille") - bas("marque"), attendue ? 14 : 26);
        QCOMPARE(haut("sousTitreCoquille") - bas("titreCoquille"), 8);
        QCOMPARE(haut("contenuTest") - bas("sousTitreCoquille"), attendue ? 14 : 22);
        QCOMPARE(colonne->width(), 480 - 44);
        // The texts keep the design's sizes.
        QCOMPARE(colonne->findChild<QLabel *>(QStringLiteral("motMarque"))->font().pixelSize(), 27);
        QCOMPARE(colonne->findChild<QLabel *>(QStringLiteral("titreCoquille"))->font().pixelSize(), 25);
        // The emblem is drawn whole in its smaller disc: the gold border at its left edge.
        const QImage disque = ecran::image(colonne->findChild<QWidget *>(QStringLiteral("disqueEmbleme")));
        QVERIFY(ecran::proche(disque.pixel(1, disque.height() / 2), Palette::or_, 40));
    }
}

void TestTheme::coquilleElementsFacultatifs_data()
{
    QTest::addColumn<bool>("avecSousTitre");
    QTest::addColumn<bool>("avecRetour");
    QTest::newRow("neither") << false << false;
    QTest::newRow("subtitle only") << true << false;
    QTest::newRow("back only") << false << true;
    QTest::newRow("both") << true << true;
}

void TestTheme::coquilleElementsFacultatifs()
{
    QFETCH(bool, avecSousTitre);
    QFETCH(bool, avecRetour);

    int retours = 0;
    const QString sousTitre = QStringLiteral("Espace « Famille Martin »");
    Coquille coquille(contenuDeTest(), QStringLiteral("Qui se connecte ?"),
                      avecSousTitre ? TexteOptionnel(sousTitre) : std::nullopt,
                      avecRetour ? std::function<void()>([&] { ++retours; }) : std::function<void()>());
    coquille.resize(800, 1000);
    coquille.show();
    QVERIFY(QTest::qWaitForWindowExposed(&coquille));
    auto *colonne = coquille.findChild<QWidget *>(QStringLiteral("colonneCoquille"));
    const auto haut = [&](const char *nom) { return colonne->findChild<QWidget *>(QLatin1String(nom))->y(); };
    const auto bas = [&](const char *nom) {
        const QWidget *w = colonne->findChild<QWidget *>(QLatin1String(nom));
        return w->y() + w->height();
    };

    auto *retour = colonne->findChild<QPushButton *>(QStringLiteral("boutonRetour"));
    QCOMPARE(retour != nullptr, avecRetour);
    if (avecRetour) {
        QCOMPARE(retour->text(), QStringLiteral("Retour"));
        QCOMPARE(retour->x(), 0); // aligned left
        QVERIFY(retour->width() < colonne->width());
        QCOMPARE(haut("marque"), bas("boutonRetour"));
        QTest::mouseClick(retour, Qt::LeftButton);
        QCOMPARE(retours, 1);
    } else {
        QCOMPARE(haut("marque"), 0);
    }
    QCOMPARE(haut("titreCoquille") - bas("marque"), 26);
    auto *libelleSousTitre = colonne->findChild<Libelle *>(QStringLiteral("sousTitreCoquille"));
    QCOMPARE(libelleSousTitre != nullptr, avecSousTitre);
    if (avecSousTitre) {
        QCOMPARE(libelleSousTitre->texte(), sousTitre);
        QCOMPARE(haut("sousTitreCoquille") - bas("titreCoquille"), 8);
        QCOMPARE(haut("contenuTest") - bas("sousTitreCoquille"), 22);
    } else {
        QCOMPARE(haut("contenuTest") - bas("titreCoquille"), 22);
    }
}

// The ring is an animation, nameless while the wait is young (a ring that takes the focus says
// nothing as it takes it); "Chargement en cours" is its name and a notification of its own once
// the wait has lasted: a quick answer is said alone, and a ring gone with its screen is never
// announced after it went.
void TestTheme::anneauAnnonceLesAttentesQuiDurent()
{
    QWidget fenetre;
    auto *anneau = new AnneauDeProgression(36, 4, Qt::yellow, &fenetre);
    anneau->hide();
    fenetre.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
    QAccessibleInterface *noeud = QAccessible::queryAccessibleInterface(anneau);
    QCOMPARE(noeud->role(), QAccessible::Animation);
    QCOMPARE(noeud->text(QAccessible::Name), QString());
    auto *annonce = anneau->findChild<Annonce *>();
    QVERIFY(annonce);
    QCOMPARE(QAccessible::queryAccessibleInterface(annonce)->role(), QAccessible::Notification);
    QCOMPARE(QAccessible::queryAccessibleInterface(annonce)->text(QAccessible::Name), QStringLiteral("Chargement en cours"));

    // A quick answer: the ring goes before the word is due, and the word never comes.
    anneau->show();
    QTest::qWait(50);
    QVERIFY(!annonce->isVisible());
    anneau->hide();
    QTest::qWait(600);
    QVERIFY(!annonce->isVisible());

    // A wait that lasts: the word appears, and goes with the ring.
    anneau->show();
    QTRY_VERIFY(annonce->isVisible());
    QCOMPARE(noeud->text(QAccessible::Name), QStringLiteral("Chargement en cours"));
    anneau->hide();
    QVERIFY(!annonce->isVisible());
    QCOMPARE(noeud->text(QAccessible::Name), QString());
    anneau->show();
    QVERIFY(!annonce->isVisible());
}

void TestTheme::marque()
{
    Fenetre fenetre;
    auto *marque = fenetre.ajouter(new Marque);
    QVERIFY(fenetre.montrer({520, 400}));
    QCOMPARE(marque->findChild<Libelle *>(QStringLiteral("motMarque"))->texte(), QStringLiteral("VELMARIN"));
    QCOMPARE(marque->findChild<Libelle *>(QStringLiteral("sloganMarque"))->texte(),
             QStringLiteral("L’école d’abord, le million ensuite"));
    auto *avis = marque->findChild<QWidget *>(QStringLiteral("avisSimulateur"));
    QCOMPARE(avis->findChild<Libelle *>()->texte(),
             QStringLiteral("Simulateur. Aucun argent réel, aucun pari, aucune carte réelle."));
    // The notice is a pill around its text, centred, not a band across the column.
    QVERIFY(avis->width() < marque->width() - 40);
    QVERIFY(qAbs(avis->geometry().center().x() - marque->rect().center().x()) <= 1);
    VERIFIER_COULEUR(image(avis).pixel(avis->width() / 2, avis->height() - 2), sur(Palette::ambre, 0.14), 3);

    auto *disque = marque->findChild<QWidget *>(QStringLiteral("disqueEmbleme"));
    QCOMPARE(disque->accessibleName(), QStringLiteral("Emblème Velmarin"));
    QAccessibleInterface *embleme = QAccessible::queryAccessibleInterface(disque);
    QCOMPARE(embleme->role(), QAccessible::Graphic);
    QCOMPARE(embleme->text(QAccessible::Name), QStringLiteral("Emblème Velmarin"));
    QCOMPARE(disque->size(), QSize(84, 84));
    QVERIFY(qAbs(disque->geometry().center().x() - marque->rect().center().x()) <= 1);
    const QImage pixels = image(disque);
    VERIFIER_COULEUR(pixels.pixel(42, 1), Palette::or_, 6);           // top of the gold border
    VERIFIER_COULEUR(pixels.pixel(0, 0), Palette::marineProfond, 2);  // outside the disc
    // Below the shield: the diagonal gradient, 70 % of the way from navy to lighter navy.
    const double t = (42.0 + 75.0) / (2 * 84.0);
    const auto melange = [&](int a, int b) { return qRound(a + t * (b - a)); };
    const QRgb degrade = qRgb(melange(0x0F, 0x14), melange(0x22, 0x29), melange(0x45, 0x4F));
    VERIFIER_COULEUR(pixels.pixel(42, 75), degrade, 2);
    VERIFIER_COULEUR(pixels.pixel(48, 30), Palette::or_, 8);          // the sprout's right leaf
}

void TestTheme::embleme()
{
    const QImage embleme(QStringLiteral(":/assets/embleme-velmarin.png"));
    QCOMPARE(embleme.size(), QSize(288, 288));
    QVERIFY(embleme.hasAlphaChannel());
    QCOMPARE(qAlpha(embleme.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(embleme.pixel(287, 287)), 0);
    QCOMPARE(embleme.pixel(144, 42), Palette::or_);  // the shield's outline at its top point
    QCOMPARE(embleme.pixel(170, 96), Palette::or_);  // right leaf
    QCOMPARE(embleme.pixel(118, 96), Palette::or_);  // its mirror image
    const QRgb fond = embleme.pixel(144, 232);        // inside the shield, below the stem
    QVERIFY(qAbs(qAlpha(fond) - 140) <= 1);           // navy at 55 %
}

// The emblem read and scaled on another thread, for a ratio of 2, while a mark paints at 1: the disc
// drawn at 2 then takes that image, at its right side and ratio.
void TestTheme::emblemePrepareAilleurs()
{
#ifdef Q_OS_WIN
    QSKIP("Sous Windows, l’emblème n’est pas préparé à part.");
#endif
    Fenetre fenetre;
    auto *marque = fenetre.ajouter(new Marque);
    auto *disque = marque->findChild<QWidget *>(QStringLiteral("disqueEmbleme"));
    const auto peindre = [disque](qreal ratio) {
        QPixmap pixmap(disque->size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        disque->render(&pixmap);
        return pixmap.toImage();
    };
    std::unique_ptr<QThread> preparation(QThread::create([] { preparerEmbleme(2.0); }));
    preparation->start();
    const QImage aUn = peindre(1.0);
    QVERIFY(preparation->wait(5000));
    const QImage aDeux = peindre(2.0);

    VERIFIER_COULEUR(aUn.pixel(48, 30), Palette::or_, 8);               // the sprout's right leaf
    QCOMPARE(aDeux.size(), QSize(168, 168));
    VERIFIER_COULEUR(aDeux.pixel(96, 60), Palette::or_, 8);             // the same leaf
    VERIFIER_COULEUR(aDeux.pixel(84, 150), qRgb(0x12, 0x27, 0x4C), 3);  // the gradient below the shield
}

void TestTheme::boutons_data()
{
    QTest::addColumn<QString>("variante");
    QTest::addColumn<int>("hauteurMinimale");
    QTest::addColumn<QRgb>("bord");     // pixel at the middle of the top edge
    QTest::addColumn<QRgb>("interieur"); // pixel 5 below it

    QTest::newRow("filled") << "rempli" << 48 << Palette::or_ << Palette::or_;
    QTest::newRow("outlined") << "contour" << 48 << sur(Palette::or_, 0x55 / 255.0) << Palette::marineProfond;
    QTest::newRow("text") << "texte" << 40 << Palette::marineProfond << Palette::marineProfond;
    QTest::newRow("no kind looks like text") << "" << 40 << Palette::marineProfond << Palette::marineProfond;
}

void TestTheme::boutons()
{
    QFETCH(QString, variante);
    QFETCH(int, hauteurMinimale);
    QFETCH(QRgb, bord);
    QFETCH(QRgb, interieur);

    Fenetre fenetre;
    auto *bouton = fenetre.ajouter(new QPushButton(QStringLiteral("Continuer")));
    if (!variante.isEmpty())
        bouton->setProperty("variante", variante);
    QVERIFY(fenetre.montrer());
    QCOMPARE(bouton->height(), hauteurMinimale);
    const QImage pixels = image(bouton);
    VERIFIER_COULEUR(pixels.pixel(bouton->width() / 2, 0), bord, 3);
    VERIFIER_COULEUR(pixels.pixel(bouton->width() / 2, 5), interieur, 3);
}

void TestTheme::champDeTexte()
{
    Fenetre fenetre;
    auto *champ = fenetre.ajouter(new QLineEdit);
    auto *autre = fenetre.ajouter(new QLineEdit);
    QVERIFY(fenetre.montrer());
    fenetre.hote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.hote.get()));
    autre->setFocus();
    QTRY_VERIFY(autre->hasFocus());
    QImage pixels = image(champ);
    // Idle: the faint gold border; Qt's style sheets stop the fill half-way under a rounded
    // border, so the edge pixel lies over half fill, half window.
    const QRgb sousLeBord = sur(Palette::marineClair, 0.5);
    VERIFIER_COULEUR(pixels.pixel(champ->width() / 2, 0), sur(Palette::or_, 0x38 / 255.0, sousLeBord), 3);
    VERIFIER_COULEUR(pixels.pixel(champ->width() / 2, 1), Palette::marineClair, 2);
    champ->setFocus();
    QTRY_VERIFY(champ->hasFocus());
    pixels = image(champ);
    VERIFIER_COULEUR(pixels.pixel(champ->width() / 2, 0), Palette::or_, 3);
    VERIFIER_COULEUR(pixels.pixel(champ->width() / 2, 1), Palette::or_, 3);
    VERIFIER_COULEUR(pixels.pixel(champ->width() / 2, 3), Palette::marineClair, 2);
}

void TestTheme::caseACocher_data()
{
    QTest::addColumn<bool>("cochee");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QRgb>("fond"); // inside the box, off the tick
    QTest::newRow("ticked") << true << true << Palette::or_;
    QTest::newRow("unticked") << false << true << Palette::marineProfond;
    QTest::newRow("ticked, disabled") << true << false << sur(Palette::or_, 0.38);
}

void TestTheme::caseACocher()
{
    QFETCH(bool, cochee);
    QFETCH(bool, active);
    QFETCH(QRgb, fond);

    Fenetre fenetre;
    auto *caseACocher = fenetre.ajouter(new QCheckBox(QStringLiteral("Me reconnaître sur cet appareil pendant 30 jours")));
    caseACocher->setChecked(cochee);
    caseACocher->setEnabled(active);
    QVERIFY(fenetre.montrer());
    QStyleOptionButton option;
    option.initFrom(caseACocher);
    const QRect boite = caseACocher->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, caseACocher);
    QCOMPARE(boite.size(), QSize(18, 18));
    const QImage pixels = image(caseACocher);
    VERIFIER_COULEUR(pixels.pixel(boite.left() + 6, boite.top() + 4), fond, 3);
    if (cochee && active) // the tick, in navy, crosses the box's lower middle
        VERIFIER_COULEUR(pixelLePlusProche(pixels, boite.adjusted(6, 9, -6, -2), Palette::marineProfond),
                         Palette::marineProfond, 12);
}

void TestTheme::iconesNettesEtInactives()
{
    const QIcon icone = iconePolice(QStringLiteral("arrow_back"), Palette::or_);
    const QPixmap double_ = icone.pixmap(QSize(18, 18), 2.0);
    QCOMPARE(double_.size(), QSize(36, 36)); // drawn at the device's resolution, not stretched
    QCOMPARE(double_.devicePixelRatio(), 2.0);

    const auto alphaMaximal = [](const QImage &img) {
        int maximum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                maximum = qMax(maximum, qAlpha(img.pixel(x, y)));
        return maximum;
    };
    const QImage normale = icone.pixmap(QSize(24, 24), 1.0, QIcon::Normal).toImage();
    const QImage inactive = icone.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
    QCOMPARE(alphaMaximal(normale), 255);
    QVERIFY(qAbs(alphaMaximal(inactive) - qRound(0.38 * 255)) <= 1);
}

void TestTheme::famillesDeWindows_data()
{
    QTest::addColumn<QString>("famille");
    QTest::addColumn<QStringList>("remplacantes");
    QTest::addColumn<bool>("chasseFixe");
    QTest::newRow("Segoe UI") << "Segoe UI" << QStringList{"DejaVu Sans", "Tahoma", "Arial"} << false;
    QTest::newRow("Georgia") << "Georgia" << QStringList{"DejaVu Serif Condensed", "DejaVu Serif", "Times New Roman"} << false;
    QTest::newRow("Consolas") << "Consolas" << QStringList{"DejaVu Sans Mono", "Courier New"} << true;
}

// The families the design names are drawn with themselves where the system has them (Windows),
// else with the first of their chosen equivalents that it has, never with whatever font is left.
void TestTheme::famillesDeWindows()
{
    QFETCH(QString, famille);
    QFETCH(QStringList, remplacantes);
    QFETCH(bool, chasseFixe);
    const QFontInfo rendue(policeTexte(14, 400, 0, famille));
    if (QFontDatabase::hasFamily(famille)) {
        QCOMPARE(rendue.family(), famille);
        return;
    }
    const auto presente = std::find_if(remplacantes.cbegin(), remplacantes.cend(),
                                       [](const QString &f) { return QFontDatabase::hasFamily(f); });
    QVERIFY2(presente != remplacantes.cend(), qPrintable(famille + " : aucune famille de remplacement installée"));
    QCOMPARE(rendue.family(), *presente);
    QCOMPARE(rendue.fixedPitch(), chasseFixe);
}

QTEST_MAIN(TestTheme)
#include "test_theme.moc"

namespace {

enum class Controle { rempli, contour, texte, outil, caseACocher, touche, puce };

QWidget *creerControle(Controle controle)
{
    switch (controle) {
    case Controle::rempli:
    case Controle::contour:
    case Controle::texte: {
        auto *bouton = new QPushButton(QStringLiteral("Continuer"));
        bouton->setProperty("variante", controle == Controle::rempli    ? "rempli"
                                        : controle == Controle::contour ? "contour"
                                                                        : "texte");
        return bouton;
    }
    case Controle::outil: {
        auto *bouton = new QToolButton;
        bouton->setIcon(iconePolice(QStringLiteral("refresh"), Palette::blancCasse));
        bouton->setIconSize(QSize(24, 24));
        bouton->setFixedSize(48, 48);
        return bouton;
    }
    case Controle::caseACocher:
        return new QCheckBox(QStringLiteral("Me reconnaître sur cet appareil pendant 30 jours"));
    case Controle::touche:
        return new PaveNumerique;
    case Controle::puce:
        return new PuceDeChoix(QStringLiteral("Famille"));
    }
    return nullptr;
}

// Along one line of pixels leaving the control's edge: where the focused image turned gold.
struct Trace
{
    int debut = -1; // first gold pixel, counted from the edge
    int epaisseur = 0;
};

} // namespace

void TestTheme::anneauDeFocus_data()
{
    QTest::addColumn<Controle>("controle");
    QTest::newRow("filled button") << Controle::rempli;
    QTest::newRow("outlined button") << Controle::contour;
    QTest::newRow("text button") << Controle::texte;
    QTest::newRow("tool button") << Controle::outil;
    QTest::newRow("check box") << Controle::caseACocher;
    QTest::newRow("keypad key") << Controle::touche;
    QTest::newRow("choice chip") << Controle::puce;
}

// WCAG 2.2's focus appearance, measured on the pixels: around the focused control, on each of
// its four sides, a gold line at least 2 pixels thick whose pixels changed with a contrast of 3:1
// or more, and that stands out by 3:1 from what lies on either side of it.
void TestTheme::anneauDeFocus()
{
    QFETCH(Controle, controle);

    Fenetre fenetre;
    auto *cadre = fenetre.ajouter(new QWidget);
    auto *disposition = new QHBoxLayout(cadre);
    disposition->setContentsMargins(24, 24, 24, 24);
    QWidget *widget = creerControle(controle);
    disposition->addWidget(widget, 0, Qt::AlignLeft);
    auto *ailleurs = fenetre.ajouter(new QPushButton(QStringLiteral("Ailleurs")));
    QVERIFY(fenetre.montrer());
    fenetre.hote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.hote.get()));
    // The keypad's first key stands for the keypad.
    QWidget *cible = controle == Controle::touche ? static_cast<PaveNumerique *>(widget)->premiereTouche() : widget;

    ailleurs->setFocus();
    QTRY_VERIFY(ailleurs->hasFocus());
    QCoreApplication::processEvents();
    const QRect zone(cible->mapTo(fenetre.hote.get(), QPoint(-12, -12)), cible->size() + QSize(24, 24));
    const QImage avant = fenetre.hote->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
    // Reached with Tab, as a keyboard user reaches it: the ring is the keyboard's.
    QVERIFY(tabulerJusqua(cible));
    QImage apres;
    QTRY_VERIFY((apres = fenetre.hote->grab(zone).toImage().convertToFormat(QImage::Format_RGB32)) != avant);

    // To look at the ring as a person would: VELMARIN_IMAGES=folder keeps the focused image.
    if (const QString dossier = qEnvironmentVariable("VELMARIN_IMAGES"); !dossier.isEmpty())
        apres.save(dossier + QStringLiteral("/anneau-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    const QRect bord(QPoint(12, 12), cible->size()); // the control in the grabbed images
    const struct
    {
        const char *cote;
        QPoint depart;
        QPoint pas;
    } cotes[] = {
        {"top", QPoint(bord.center().x(), bord.top() - 1), QPoint(0, -1)},
        {"bottom", QPoint(bord.center().x(), bord.bottom() + 1), QPoint(0, 1)},
        {"left", QPoint(bord.left() - 1, bord.center().y()), QPoint(-1, 0)},
        {"right", QPoint(bord.right() + 1, bord.center().y()), QPoint(1, 0)},
    };
    for (const auto &cote : cotes) {
        Trace trace;
        for (int d = 0; d < 10; ++d) {
            const QPoint p = cote.depart + d * cote.pas;
            const bool or_ = proche(apres.pixel(p), Palette::or_, 16);
            if (or_ && trace.debut < 0)
                trace.debut = d;
            if (or_ && trace.debut >= 0 && d == trace.debut + trace.epaisseur)
                ++trace.epaisseur;
        }
        QVERIFY2(trace.debut >= 0, cote.cote);
        // One outline: from well inside the control to past the ring, the focus changed one
        // run of pixels, the ring's; the control draws no outline of its own under it.
        QCOMPARE(traitsChanges(avant, apres, cote.depart - 12 * cote.pas, cote.pas, 22), 1);
        QVERIFY2(trace.epaisseur >= 2, cote.cote);
        for (int d = trace.debut; d < trace.debut + trace.epaisseur; ++d) {
            const QPoint p = cote.depart + d * cote.pas;
            QVERIFY2(contraste(apres.pixel(p), avant.pixel(p)) >= 3.0, cote.cote);
        }
        // What the line lies between: the window outside, and the gap or the control inside.
        const QPoint dehors = cote.depart + (trace.debut + trace.epaisseur) * cote.pas;
        QVERIFY2(contraste(Palette::or_, apres.pixel(dehors)) >= 3.0, cote.cote);
        if (trace.debut > 0) {
            const QPoint dedans = cote.depart + (trace.debut - 1) * cote.pas;
            QVERIFY2(contraste(Palette::or_, apres.pixel(dedans)) >= 3.0, cote.cote);
        }
    }
    // Gone with the focus.
    ailleurs->setFocus();
    QTRY_VERIFY(fenetre.hote->grab(zone).toImage().convertToFormat(QImage::Format_RGB32) == avant);
}

void TestTheme::anneauSeulementAuClavier_data()
{
    QTest::addColumn<QStringList>("gestes");
    QTest::addColumn<bool>("anneau");
    QTest::newRow("Tab") << QStringList{"clic", "tab"} << true;
    QTest::newRow("Shift+Tab") << QStringList{"clicSecond", "retour"} << true;
    QTest::newRow("an arrow") << QStringList{"clic", "fleche"} << true;
    QTest::newRow("a click") << QStringList{"tab", "clic"} << false;
    QTest::newRow("a touch") << QStringList{"tab", "toucher"} << false;
    QTest::newRow("focus placed after a click") << QStringList{"clic", "programme"} << false;
    QTest::newRow("focus placed after Tab") << QStringList{"clic", "tab", "programme"} << true;
    QTest::newRow("focus placed after Enter") << QStringList{"clic", "entree", "programme"} << true;
    QTest::newRow("focus placed after text typed") << QStringList{"tab", "clicChamp", "texte", "programme"} << false;
    QTest::newRow("a click on a control that takes no click focus")
        << QStringList{"tab", "clicTouche"} << false;
}

// The ring shows while the user works with the keyboard, and only then (as browsers' focus-visible):
// a navigation key brings it, a mouse press or a touch hides it, and focus placed by the program
// follows the last input. Measured on the window's pixels.
void TestTheme::anneauSeulementAuClavier()
{
    QFETCH(QStringList, gestes);
    QFETCH(bool, anneau);

    Fenetre fenetre;
    auto *champ = fenetre.ajouter(new QLineEdit);
    auto *cadre = fenetre.ajouter(new QWidget);
    auto *rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(24, 24, 24, 24);
    rangee->setSpacing(24);
    auto *premier = new QPushButton(QStringLiteral("Premier"));
    auto *second = new QPushButton(QStringLiteral("Second"));
    second->setProperty("variante", "rempli");
    auto *pave = new PaveNumerique;
    rangee->addWidget(premier);
    rangee->addWidget(second);
    rangee->addWidget(pave);
    QVERIFY(fenetre.montrer({520, 560}));
    fenetre.hote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fenetre.hote.get()));
    static QPointingDevice *const ecranTactile = QTest::createTouchDevice();

    const auto cliquer = [](QWidget *cible) { QTest::mouseClick(cible, Qt::LeftButton, {}, cible->rect().center()); };
    const auto presser = [](Qt::Key touche, Qt::KeyboardModifiers modificateurs = {}) {
        QTest::keyClick(QApplication::focusWidget(), touche, modificateurs);
    };
    for (const QString &geste : std::as_const(gestes)) {
        if (geste == "clic")
            cliquer(premier);
        else if (geste == "clicSecond")
            cliquer(second);
        else if (geste == "clicChamp")
            cliquer(champ);
        else if (geste == "clicTouche")
            cliquer(pave->premiereTouche());
        else if (geste == "tab")
            presser(Qt::Key_Tab);
        else if (geste == "retour")
            presser(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (geste == "fleche")
            presser(Qt::Key_Right);
        else if (geste == "entree")
            presser(Qt::Key_Return);
        else if (geste == "texte")
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("48151623"));
        else if (geste == "toucher") {
            const QPoint point = second->mapTo(fenetre.hote.get(), second->rect().center());
            QTest::touchEvent(fenetre.hote.get(), ecranTactile).press(0, point);
            QTest::touchEvent(fenetre.hote.get(), ecranTactile).release(0, point);
        } else if (geste == "programme")
            second->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && focus != champ);

    QImage pixels;
    const int marques = pixelsDuFocus(fenetre.hote.get(), &pixels);
    if (const QString dossier = qEnvironmentVariable("VELMARIN_IMAGES"); !dossier.isEmpty())
        pixels.save(dossier + QStringLiteral("/modalite-") + QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
    QCOMPARE(anneauAutour(focus), anneau);
    if (!anneau)
        QCOMPARE(marques, 0);
}

// A control against the window's edge (the bottom bar's tabs) keeps a closed ring: where the
// window ends, the line runs just inside the edge instead of out of sight.
void TestTheme::anneauFermeAuBordDeLaFenetre()
{
    QWidget fenetre;
    auto *pile = new QVBoxLayout(&fenetre);
    pile->setContentsMargins(0, 0, 0, 0);
    auto *autre = new QPushButton(QStringLiteral("Autre"));
    auto *bouton = new QToolButton;
    bouton->setIcon(iconePolice(QStringLiteral("refresh"), Palette::blancCasse));
    bouton->setFixedSize(48, 48);
    pile->addWidget(autre, 0, Qt::AlignRight);
    pile->addStretch(1);
    pile->addWidget(bouton, 0, Qt::AlignLeft);
    fenetre.resize(240, 160);
    fenetre.show();
    fenetre.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fenetre));
    autre->setFocus();
    QTRY_VERIFY(autre->hasFocus());
    const auto grab = [&fenetre] { return fenetre.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage avant = grab();
    QVERIFY(tabulerJusqua(bouton));
    QImage apres;
    QTRY_VERIFY((apres = grab()) != avant);

    const QRect b = bouton->geometry();
    QCOMPARE(b.left(), 0);
    QCOMPARE(b.bottom(), fenetre.height() - 1);
    // Pixels turned gold along a line: from a point, n steps.
    const auto orApparu = [&](QPoint depart, QPoint pas, int n) {
        int or_ = 0;
        for (int i = 0; i < n; ++i) {
            const QPoint p = depart + i * pas;
            or_ += proche(apres.pixel(p), Palette::or_, 16) && !proche(avant.pixel(p), Palette::or_, 16) ? 1 : 0;
        }
        return or_;
    };
    QVERIFY(orApparu(QPoint(b.center().x(), b.top() - 1), QPoint(0, -1), 10) >= 2);  // outside, as anywhere
    QVERIFY(orApparu(QPoint(b.right() + 1, b.center().y()), QPoint(1, 0), 10) >= 2);
    QVERIFY(orApparu(QPoint(0, b.center().y()), QPoint(1, 0), 5) >= 2);             // inside the window's edges
    QVERIFY(orApparu(QPoint(b.center().x(), b.bottom()), QPoint(0, -1), 5) >= 2);
}

void TestTheme::entreePresseLeBouton_data()
{
    QTest::addColumn<Controle>("controle");
    QTest::addColumn<Qt::Key>("touche");
    QTest::addColumn<bool>("dansUnDialogue");
    QTest::newRow("Enter on a push button") << Controle::texte << Qt::Key_Return << false;
    QTest::newRow("keypad Enter on a push button") << Controle::rempli << Qt::Key_Enter << false;
    QTest::newRow("Space on a push button") << Controle::texte << Qt::Key_Space << false;
    QTest::newRow("Enter on a tool button") << Controle::outil << Qt::Key_Return << false;
    QTest::newRow("Enter on a dialog's button that is not the default") << Controle::texte << Qt::Key_Return << true;
}

// Enter and Space both press the focused button; in a dialog Enter presses the focused button,
// never another one.
void TestTheme::entreePresseLeBouton()
{
    QFETCH(Controle, controle);
    QFETCH(Qt::Key, touche);
    QFETCH(bool, dansUnDialogue);

    std::unique_ptr<QWidget> hote(dansUnDialogue ? new QDialog : new QWidget);
    auto *pile = new QVBoxLayout(hote.get());
    auto *bouton = static_cast<QAbstractButton *>(creerControle(controle));
    auto *autre = new QPushButton(QStringLiteral("Autre"));
    autre->setAutoDefault(false);
    if (auto *pousse = qobject_cast<QPushButton *>(bouton))
        pousse->setAutoDefault(false);
    pile->addWidget(autre);
    pile->addWidget(bouton);
    int presses = 0, autres = 0;
    QObject::connect(bouton, &QAbstractButton::clicked, [&] { ++presses; });
    QObject::connect(autre, &QAbstractButton::clicked, [&] { ++autres; });
    hote->show();
    hote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(hote.get()));
    bouton->setFocus();
    QTRY_VERIFY(bouton->hasFocus());
    QTest::keyClick(bouton, touche, touche == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QTRY_COMPARE(presses, 1);
    QCOMPARE(autres, 0);
    QVERIFY(hote->isVisible()); // a dialog is not closed by Enter either
}
