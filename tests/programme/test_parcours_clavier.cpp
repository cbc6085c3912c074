// The whole window driven by the keyboard alone, as a screen reader user drives it, against the
// scripted HTTPS site. At each step of the journey (one row of the table below): which control
// has the focus, with its accessible role and name, and what was announced, as Qt's
// accessibility bridge receives it (every event goes through an update handler here).
//
// Qt 6.4's Linux bridge has no live region. What a screen reader speaks there, and therefore
// what counts as announced: a notification node that appears, the node that takes the focus,
// and a change of the name or of the description of the focused node.
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"
#include "espace_connecte/barre_navigation.h"
#include "client_de_test.h"
#include "focus_de_test.h"
#include "json_tests.h"
#include "site_de_test.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString codeEspace = QStringLiteral("48151623");
const QString codePersonnel = QStringLiteral("2580");
const QString codeCarte = QStringLiteral("4821");
const QString numeroComplet = QStringLiteral("4970 1234 5678 9012");
const QString espaceInconnu = QStringLiteral("Aucun espace ne correspond à ce code.");
const QString codeIncorrect = QStringLiteral("Code personnel incorrect. Il reste 4 essais.");
const QString carteIncorrecte = QStringLiteral("Code de carte incorrect. Il reste 2 essais.");
// The answers that say "Chargement en cours" first: the others come before the loading word is due.
constexpr std::chrono::milliseconds chargementLent{700};
const QString annonceNumero =
    QStringLiteral("Numéro complet affiché. Il se voilera automatiquement au bout de dix secondes.");

// What a screen reader is told, as text: the name of a notification that appears, of the node
// that takes the focus, or the new name or description of the focused node.
struct Annonce
{
    QAccessible::Event type;
    QAccessible::Role role;
    QString texte;
};

QList<Annonce> annonces;
// Notifications that appeared with nothing to say: a screen reader says "notification" alone.
QStringList notificationsMuettes;

void capturer(QAccessibleEvent *evenement)
{
    // Only the events read here: an interface asked for an object being destroyed would outlive
    // it in Qt's cache.
    const QAccessible::Event type = evenement->type();
    if (type != QAccessible::ObjectShow && type != QAccessible::Focus && type != QAccessible::NameChanged
        && type != QAccessible::DescriptionChanged)
        return;
    QAccessibleInterface *interface = evenement->accessibleInterface();
    if (!interface || !interface->isValid())
        return;
    const QAccessible::Role role = interface->role();
    switch (evenement->type()) {
    case QAccessible::ObjectShow:
        if (role == QAccessible::Notification) {
            annonces.append({evenement->type(), role, interface->text(QAccessible::Name)});
            if (interface->text(QAccessible::Name).trimmed().isEmpty())
                notificationsMuettes.append(evenement->object()->objectName());
        }
        break;
    case QAccessible::Focus:
        annonces.append({evenement->type(), role, interface->text(QAccessible::Name)});
        break;
    case QAccessible::NameChanged:
        if (interface->state().focused && !interface->text(QAccessible::Name).isEmpty())
            annonces.append({evenement->type(), role, interface->text(QAccessible::Name)});
        break;
    case QAccessible::DescriptionChanged:
        if (interface->state().focused)
            annonces.append({evenement->type(), role, interface->text(QAccessible::Description)});
        break;
    default:
        break;
    }
}

bool annonce(const QString &texte, std::optional<QAccessible::Event> type = {})
{
    return std::any_of(annonces.cbegin(), annonces.cend(), [&](const Annonce &a) {
        return a.texte == texte && (!type || a.type == *type);
    });
}

QString toutesLesAnnonces()
{
    QStringList textes;
    for (const Annonce &a : std::as_const(annonces))
        textes << QStringLiteral("%1:%2").arg(int(a.type)).arg(a.texte);
    return textes.join(QStringLiteral(" | "));
}

QAccessibleInterface *interfaceDuFocus()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
}

QString nomDuFocus()
{
    QAccessibleInterface *interface = interfaceDuFocus();
    return interface ? interface->text(QAccessible::Name) : QStringLiteral("(no focus)");
}

QAccessible::Role roleDuFocus()
{
    QAccessibleInterface *interface = interfaceDuFocus();
    return interface ? interface->role() : QAccessible::NoRole;
}

void presser(Qt::Key touche, Qt::KeyboardModifiers modificateurs = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no control has the focus");
    QTest::keyClick(focus, touche, modificateurs);
}

// The name of the dialog that holds the focus; empty when the focus is in none.
QString nomDuDialogueAutour()
{
    for (QAccessibleInterface *n = interfaceDuFocus(); n; n = n->parent())
        if (n->role() == QAccessible::Dialog)
            return n->text(QAccessible::Name);
    return {};
}

// The role and name of the page that holds the focus, as a screen reader says it on entering:
// a pane, or a tab's page; an empty name when the focus is in none.
std::pair<QAccessible::Role, QString> pageAutour()
{
    QAccessibleInterface *focus = interfaceDuFocus();
    for (QAccessibleInterface *n = focus ? focus->parent() : nullptr; n; n = n->parent())
        if (n->role() == QAccessible::Pane || n->role() == QAccessible::PropertyPage)
            return {n->role(), n->text(QAccessible::Name)};
    return {QAccessible::NoRole, {}};
}

// Tab until the focused node has that name (and role, when given): at most a round of the window.
void tabulerJusqua(const QString &nom, QAccessible::Role role = QAccessible::NoRole)
{
    for (int i = 0; i < 60; ++i) {
        if (nomDuFocus() == nom && (role == QAccessible::NoRole || roleDuFocus() == role))
            return;
        presser(Qt::Key_Tab);
    }
    QFAIL(qPrintable(QStringLiteral("Tab never reaches ") + nom));
}

// A tab of the bottom bar: Tab stops on the selected one, the arrows go from tab to tab and
// select as they go, as in any list of page tabs.
void allerALOnglet(const QString &nom)
{
    for (int i = 0; i < 60 && roleDuFocus() != QAccessible::PageTab; ++i)
        presser(Qt::Key_Tab);
    for (int i = 0; i < 4 && nomDuFocus() != nom; ++i)
        presser(Qt::Key_Right);
    QCOMPARE(nomDuFocus(), nom);
}

// Digits on the on-screen keypad, each reached with Tab and pressed with Space (Enter is the
// validation key's wherever the focus is on the keypad).
void taperAuClavier(const QString &code)
{
    for (const QChar chiffre : code) {
        tabulerJusqua(QString(chiffre), QAccessible::Button);
        presser(Qt::Key_Space);
    }
}

// The digits, then Enter on the keypad's validation key.
void validerAuClavier(const QString &code)
{
    taperAuClavier(code);
    tabulerJusqua(QStringLiteral("Valider le code"));
    presser(Qt::Key_Return);
}

// Every node under the window: focusable ones are named, none is a window frame or a check box
// standing for a tab, and no icon's ligature name is read out as text.
void verifierArbre(QWidget *fenetre)
{
    static const QRegularExpression ligature(QStringLiteral("^[a-z]+(_[a-z]+)+$|^(lock|refresh|download)$"));
    QList<QAccessibleInterface *> aVoir{QAccessible::queryAccessibleInterface(fenetre)};
    while (!aVoir.isEmpty()) {
        QAccessibleInterface *noeud = aVoir.takeFirst();
        if (!noeud || !noeud->isValid())
            continue;
        const QString nom = noeud->text(QAccessible::Name);
        const QAccessible::State etat = noeud->state();
        const QByteArray ou = noeud->object() ? noeud->object()->objectName().toUtf8() + " " +
                                                    noeud->object()->metaObject()->className()
                                              : QByteArray("?");
        if (!etat.invisible) {
            QVERIFY2(!etat.focusable || !nom.trimmed().isEmpty(), "unnamed focusable node: " + ou);
            QVERIFY2(!ligature.match(nom).hasMatch(), "icon ligature read as text: " + nom.toUtf8() + " " + ou);
            QVERIFY2(noeud->role() != QAccessible::Border || noeud->object() == fenetre, "frame inside the window: " + ou);
        }
        for (int i = 0; i < noeud->childCount(); ++i)
            aVoir.append(noeud->child(i));
    }
}

// The site of a family whose first attempts fail once at each code, so that every message is met.
struct Banc
{
    SiteDeTest site;
    QTemporaryDir repertoire;
    std::unique_ptr<ApplicationVelmarin> fenetre;

    Banc()
    {
        site.route("GET", "/api/version").corps(objetDe(R"({"version": "5.0.8", "reference": "r1"})"));
        site.route("GET", "/api/acces/types")
            .corps(objetDe(R"({"page": {"types": [{"cle": "familial", "libelle": "Famille"},
                                                  {"cle": "scolaire", "libelle": "École"}]}})"));
        site.route("POST", "/api/acces/espace")
            .statut(404)
            .corps(QJsonObject{{"message", espaceInconnu}})
            .delai(chargementLent)
            .ensuite()
            .temoin("vm_appareil=Hy5Fd3Qs1Vb6Jc0E; Max-Age=2592000; Path=/; Secure; HttpOnly")
            .corps(objetDe(R"({"espace": {"id": "e1", "libelle": "Famille Martin", "type": "familial"},
                               "appareil_memorise": true,
                               "membres": [{"id": "m1", "prenom": "Claire", "role": "parent"},
                                           {"id": "m2", "prenom": "Léo"}]})"));
        site.route("POST", "/api/acces/type-code-membre").corps(objetDe(R"({"longueur": 4})"));
        site.route("POST", "/api/acces/connexion-membre")
            .statut(401)
            .corps(QJsonObject{{"message", codeIncorrect}})
            .delai(chargementLent)
            .ensuite()
            .temoin("vm_session=Zq7Kp2Wx9Rt4Lm8N; Max-Age=1800; Path=/; Secure; HttpOnly")
            .corps(QJsonObject{});
        site.route("GET", "/api/etat")
            .corps(objetDe(R"({"profil": {"id": "m1", "prenom": "Claire", "devise_affichage": "EUR"},
                "pouvoirs": {"administrateur": true},
                "bord": {"capitaux": 250000, "capital_depart": 200000, "capital_max": 1000000, "positions": []}})"));
        site.route("GET", "/api/marche")
            .corps(objetDe(R"({"instruments": [{"symbole": "VLE", "nom": "Velmarin Énergie", "prix": 12.5}]})"));
        site.route("GET", "/api/carte")
            .corps(objetDe(R"({"carte": {"id": "c1", "numero_masque": "•••• •••• •••• 9012",
                "titulaire": "Claire Martin", "etat": "active", "plafond": 500, "depense": 120}})"));
        site.route("POST", "/api/carte/reveler")
            .statut(403)
            .corps(QJsonObject{{"message", carteIncorrecte}})
            .delai(chargementLent)
            .ensuite()
            .corps(QJsonObject{{"carte", QJsonObject{{"numero", numeroComplet}}}});
        // The logout fails on the server: its notice is met too.
        site.route("POST", "/api/deconnexion").statut(503).corps(QJsonObject{});
    }

    void ouvrir()
    {
        ReglagesClient reglages{.base = site.adresse(), .autorites = SiteDeTest::autorites(),
                                .repertoire = repertoire.path(),
                                .delais = DelaisClient{.connexion = 5s, .echelle = 0.2}};
        fenetre = std::make_unique<ApplicationVelmarin>(std::move(reglages), tableDesEcrans(300ms));
        fenetre->resize(480, 820);
        fenetre->show();
        fenetre->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fenetre.get()));
    }

    EtapeOuverture etape() const { return fenetre->racine().etapeAffichee(); }
};

// One step of the journey: the keys pressed, then where the focus must be and what must have
// been announced on the way.
struct Pas
{
    const char *nom;
    std::function<void(Banc &)> action;
    QAccessible::Role roleFocus;
    QString nomFocus;
    QStringList annonces;
};

QWidget *enfant(Banc &banc, const char *nom)
{
    return banc.fenetre->findChild<QWidget *>(QLatin1String(nom));
}

// Whether the widget lies wholly inside the visible part of its scroll area.
bool entierementVisible(QWidget *widget)
{
    QScrollArea *zone = nullptr;
    for (QWidget *parent = widget->parentWidget(); parent && !zone; parent = parent->parentWidget())
        zone = qobject_cast<QScrollArea *>(parent);
    if (!zone)
        return false;
    const QRect dansLaVue(widget->mapTo(zone->viewport(), QPoint(0, 0)), widget->size());
    return zone->viewport()->rect().contains(dansLaVue);
}

} // namespace

class TestParcoursClavier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void miseAJourImposee();
    void parcoursAuClavier();
};

void TestParcoursClavier::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    themeVelmarin().appliquer(*qApp);
    // What a screen reader does when it starts listening; without it Qt keeps every event.
    QPlatformAccessibility *accessibilite = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(accessibilite);
    accessibilite->setActive(true);
    QAccessible::installUpdateHandler(capturer);
}

void TestParcoursClavier::cleanupTestCase()
{
    QAccessible::installUpdateHandler(nullptr);
}

void TestParcoursClavier::parcoursAuClavier()
{
    Banc banc;
    banc.ouvrir();
    QTRY_COMPARE(banc.etape(), EtapeOuverture::codeEspace);

    const QList<Pas> pas = {
        {"the space code screen opens on its field", [](Banc &) {}, QAccessible::EditableText,
         QStringLiteral("Code de l’espace"), {}},
        {"a wrong space code: loading, then the message, the field again",
         [](Banc &) {
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("11112222"));
             presser(Qt::Key_Return);
         },
         QAccessible::EditableText, QStringLiteral("Code de l’espace"),
         {QStringLiteral("Chargement en cours"), espaceInconnu}},
        {"the right code, the box ticked with Space, Enter on Continuer: the first member",
         [](Banc &) {
             QTest::keyClicks(QApplication::focusWidget(), codeEspace);
             tabulerJusqua(QStringLiteral("Me reconnaître sur cet appareil pendant 30 jours"));
             presser(Qt::Key_Space);
             tabulerJusqua(QStringLiteral("Continuer"));
             presser(Qt::Key_Return);
         },
         QAccessible::Button, QStringLiteral("Claire, parent"),
         {QStringLiteral("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.")}},
        {"Enter on the tile: the keypad's first digit", [](Banc &) { presser(Qt::Key_Return); },
         QAccessible::Button, QStringLiteral("1"), {}},
        {"each digit typed is said as the dots' count",
         [](Banc &) {
             presser(Qt::Key_Space);
             taperAuClavier(QStringLiteral("9"));
         },
         QAccessible::Button, QStringLiteral("9"),
         {QStringLiteral("1 chiffre sur 4 saisi"), QStringLiteral("2 chiffres sur 4 saisis")}},
        {"a wrong personal code: the message, and the first digit again",
         [](Banc &) { validerAuClavier(QStringLiteral("99")); },
         QAccessible::Button, QStringLiteral("1"), {QStringLiteral("Chargement en cours"), codeIncorrect}},
        {"the right code: the connected space, on its selected tab",
         [](Banc &) { validerAuClavier(codePersonnel); },
         QAccessible::PageTab, QStringLiteral("Ma session"), {}},
        {"the card tab, reached with the arrows",
         [](Banc &banc) {
             allerALOnglet(QStringLiteral("Ma carte"));
             QTRY_VERIFY(enfant(banc, "boutonAfficherNumero"));
         },
         QAccessible::PageTab, QStringLiteral("Ma carte"), {}},
        {"Enter on Afficher le numéro complet: the keypad's first digit",
         [](Banc &) {
             tabulerJusqua(QStringLiteral("Afficher le numéro complet"));
             presser(Qt::Key_Return);
         },
         QAccessible::Button, QStringLiteral("1"), {}},
        {"a wrong card code: the message, and the first digit again",
         [](Banc &) { validerAuClavier(QStringLiteral("1111")); },
         QAccessible::Button, QStringLiteral("1"), {QStringLiteral("Chargement en cours"), carteIncorrecte}},
        {"the right card code: the focus on the panel, which says it is shown, not the number",
         [](Banc &) { validerAuClavier(codeCarte); },
         QAccessible::Section, annonceNumero, {annonceNumero}},
        {"Tab: the number, read when the user goes to it", [](Banc &) { presser(Qt::Key_Tab); },
         QAccessible::Paragraph, numeroComplet, {}},
        {"the veil: announced, the focus on the button that comes back",
         [](Banc &banc) {
             // The ten seconds, run to their end at once.
             auto *horloge = banc.fenetre->findChild<QWidget *>(QStringLiteral("blocRevelationCarte"))
                                 ->findChild<QVariantAnimation *>();
             QVERIFY(horloge);
             horloge->setCurrentTime(horloge->duration());
         },
         QAccessible::Button, QStringLiteral("Recommencer le parcours"),
         {QStringLiteral("Le numéro est de nouveau masqué.")}},
        {"Enter on Recommencer le parcours: Afficher le numéro complet", [](Banc &) { presser(Qt::Key_Return); },
         QAccessible::Button, QStringLiteral("Afficher le numéro complet"), {}},
        {"the profile tab, reached with the arrows", [](Banc &) { allerALOnglet(QStringLiteral("Profil")); },
         QAccessible::PageTab, QStringLiteral("Profil"), {}},
        {"Tab round the window from the profile's button: back on the selected tab, not the first",
         [](Banc &banc) {
             tabulerJusqua(QStringLiteral("Se déconnecter"));
             QWidget *barre = enfant(banc, "barreNavigation");
             for (int i = 0; i < 60 && !barre->isAncestorOf(QApplication::focusWidget()); ++i)
                 presser(Qt::Key_Tab);
         },
         QAccessible::PageTab, QStringLiteral("Profil"), {}},
        {"Se déconnecter: the dialog, named, on Annuler",
         [](Banc &) {
             tabulerJusqua(QStringLiteral("Se déconnecter"));
             presser(Qt::Key_Return);
             QTRY_COMPARE(nomDuDialogueAutour(), QStringLiteral("Se déconnecter ?"));
         },
         QAccessible::Button, QStringLiteral("Annuler"), {}},
        {"Tab inside the dialog goes round its two buttons",
         [](Banc &) {
             presser(Qt::Key_Tab);
             QCOMPARE(nomDuFocus(), QStringLiteral("Se déconnecter"));
             presser(Qt::Key_Tab);
             QCOMPARE(nomDuDialogueAutour(), QStringLiteral("Se déconnecter ?"));
         },
         QAccessible::Button, QStringLiteral("Annuler"), {}},
        {"Enter on the dialog's Se déconnecter: the space code's field and the logout notice",
         [](Banc &) {
             presser(Qt::Key_Tab);
             QCOMPARE(nomDuFocus(), QStringLiteral("Se déconnecter"));
             presser(Qt::Key_Return);
         },
         QAccessible::EditableText, QStringLiteral("Code de l’espace"),
         {QStringLiteral("La session n’a pas pu être fermée sur le serveur (Le serveur a refusé la demande "
                         "(503).). Elle expirera d’elle-même.")}},
    };

    for (const Pas &etape : pas) {
        annonces.clear();
        const QString focusAvant = nomDuFocus();
        etape.action(banc);
        if (QTest::currentTestFailed())
            QFAIL(etape.nom);
        QTRY_VERIFY2(roleDuFocus() == etape.roleFocus && nomDuFocus() == etape.nomFocus,
                     qPrintable(QStringLiteral("%1: focus on %2 (role %3)")
                                    .arg(QLatin1String(etape.nom), nomDuFocus())
                                    .arg(int(roleDuFocus()))));
        // The sighted keyboard user sees where it went: the gold ring round the control (a text
        // field marks its focus with its own gold border instead).
        if (QWidget *focus = QApplication::focusWidget(); !qobject_cast<QLineEdit *>(focus))
            QTRY_VERIFY2(ecran::anneauAutour(focus), etape.nom);
        // To look at it as a person would: VELMARIN_IMAGES=folder keeps each step's window.
        if (const QString dossier = qEnvironmentVariable("VELMARIN_IMAGES"); !dossier.isEmpty()) {
            QApplication::focusWidget()->window()->grab().save(
                QStringLiteral("%1/clavier-%2.png").arg(dossier).arg(&etape - pas.data() + 1, 2, 10, QLatin1Char('0')));
        }
        // The screen reader is told where the focus went, not only the application.
        if (focusAvant != nomDuFocus())
            QTRY_VERIFY2(annonce(etape.nomFocus, QAccessible::Focus),
                         qPrintable(QLatin1String(etape.nom) + QStringLiteral(": no focus event in ") + toutesLesAnnonces()));
        for (const QString &texte : etape.annonces)
            QTRY_VERIFY2(annonce(texte), qPrintable(QLatin1String(etape.nom) + QStringLiteral(": never said «") +
                                                    texte + QStringLiteral("» in ") + toutesLesAnnonces()));
        // The number is read when its node has the focus, never inside an announcement, and that
        // node is reached by the user's own Tab. A ring that takes the focus is nameless then:
        // its word comes only once the wait has lasted.
        for (const Annonce &a : std::as_const(annonces)) {
            QVERIFY2(a.type == QAccessible::Focus || !a.texte.contains(QStringLiteral("9012")), etape.nom);
            QVERIFY2(!a.texte.contains(QStringLiteral("9012")) || QLatin1String(etape.nom).startsWith(u"Tab"), etape.nom);
            QVERIFY2(a.type != QAccessible::Focus || a.texte != QStringLiteral("Chargement en cours"), etape.nom);
        }
        QVERIFY2(notificationsMuettes.isEmpty(),
                 qPrintable(QLatin1String(etape.nom) + QStringLiteral(": unnamed notification ") +
                            notificationsMuettes.join(QLatin1Char(' '))));
        // A notification around the focus would be said a second time, as the focus's surroundings.
        for (QAccessibleInterface *n = interfaceDuFocus()->parent(); n; n = n->parent())
            QVERIFY2(n->role() != QAccessible::Notification, etape.nom);
        verifierArbre(banc.fenetre.get());
        if (banc.etape() == EtapeOuverture::ouvert) {
            // The tabs are page tabs, the selected one says so; the header is a named tool bar.
            QAccessibleInterface *barre = QAccessible::queryAccessibleInterface(enfant(banc, "barreNavigation"));
            QCOMPARE(barre->role(), QAccessible::PageTabList);
            const int choisie = banc.fenetre->findChild<BarreDeNavigation *>()->selection();
            for (int i = 0; i < 4; ++i) {
                QAccessibleInterface *onglet =
                    QAccessible::queryAccessibleInterface(enfant(banc, qPrintable(QStringLiteral("destination%1").arg(i))));
                QCOMPARE(onglet->role(), QAccessible::PageTab);
                QVERIFY(!onglet->state().checkable);
                QCOMPARE(bool(onglet->state().selected), i == choisie);
            }
            // A page that holds the focused control is the tab's page, said by the tab's name
            // alone: no pane whose texts a screen reader would read out in pieces at each entry.
            if (const auto [role, nom] = pageAutour(); !nom.isEmpty()) {
                auto *choisie = banc.fenetre->findChild<BarreDeNavigation *>();
                QCOMPARE(role, QAccessible::PropertyPage);
                QCOMPARE(nom, QAccessible::queryAccessibleInterface(
                                  enfant(banc, qPrintable(QStringLiteral("destination%1").arg(choisie->selection()))))
                                  ->text(QAccessible::Name));
            }
            QAccessibleInterface *entete = QAccessible::queryAccessibleInterface(enfant(banc, "barreApplication"));
            QCOMPARE(entete->role(), QAccessible::ToolBar);
            QVERIFY(!entete->text(QAccessible::Name).isEmpty());
        }
        // In the 480 x 820 window the keypad, and then the number, open in full view.
        if (QWidget *pave = enfant(banc, "paveRevelation"); pave && pave->isVisible())
            QTRY_VERIFY2(entierementVisible(enfant(banc, "blocRevelationCarte")), etape.nom);
        if (QWidget *cadre = enfant(banc, "cadreNumero"); cadre && cadre->isVisible())
            QTRY_VERIFY2(entierementVisible(cadre), etape.nom);
    }
}

// The forced update screen: the focus on its first action, and the address said with the
// dialog's first button.
void TestParcoursClavier::miseAJourImposee()
{
    Banc banc;
    banc.site.route("GET", "/api/version")
        .corps(objetDe(R"({"version": "6.0.0", "reference": "r2", "mise_a_jour": {"nature": "securite",
            "peut_fermer_session": true, "motif": "Faille corrigée.",
            "ou_telecharger": {"android": "https://exemple.test/a", "windows": "https://exemple.test/w",
                               "web": "https://exemple.test/w"}}})"));
    banc.ouvrir();
    QTRY_COMPARE(banc.etape(), EtapeOuverture::bloque);
    QTRY_COMPARE(nomDuFocus(), QStringLiteral("Télécharger la nouvelle version"));
    verifierArbre(banc.fenetre.get());
    annonces.clear();
    presser(Qt::Key_Return);
    QTRY_COMPARE(nomDuFocus(), QStringLiteral("Copier"));
    QAccessibleInterface *copier = interfaceDuFocus();
    QVERIFY(copier->text(QAccessible::Description).startsWith(QStringLiteral("https://exemple.test/")));
    presser(Qt::Key_Tab);
    QCOMPARE(nomDuFocus(), QStringLiteral("Fermer"));
    presser(Qt::Key_Return);
    QTRY_COMPARE(nomDuFocus(), QStringLiteral("Télécharger la nouvelle version"));
}

QTEST_MAIN(TestParcoursClavier)
#include "test_parcours_clavier.moc"
