#include "espace_connecte/ecran_espace.h"

#include "acces_serveur/api.h"
#include "commun/anneau_progression.h"
#include "commun/avis_passager.h"
#include "espace_connecte/barre_navigation.h"
#include "commun/cadre_ouverture.h"
#include "espace_connecte/dialogue_deconnexion.h"
#include "espace_connecte/onglet_carte.h"
#include "espace_connecte/onglet_marche.h"
#include "espace_connecte/onglet_profil.h"
#include "espace_connecte/onglet_session.h"
#include "json/lecteurs.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <variant>

namespace {

// What a wrapped task gave: its value, or the error it failed with, caught.
template<typename T>
using Aboutissement = std::variant<T, std::exception_ptr>;

// The task as one that never fails, so that awaiting several of them always completes and
// each outcome can be examined afterwards.
template<typename T>
QCoro::Task<Aboutissement<T>> sansPropager(QCoro::Task<T> tache)
{
    // The task is taken by value, so this coroutine's frame owns it for the whole wait. The
    // exception_ptr keeps the type of what was thrown, which reponseDe() relies on to tell errors
    // apart.
    try {
        co_return Aboutissement<T>(co_await std::move(tache));
    } catch (...) {
        co_return Aboutissement<T>(std::current_exception());
    }
}

// The three sources as one load brought them: absent for a source that failed.
struct Chargement
{
    std::optional<QJsonObject> reponseEtat;
    std::optional<QList<Instrument>> instruments;
    std::optional<CarteBancaire> carte;
    // One line per source that failed with a server error. A source may be absent above without a
    // line here, when it failed in another way.
    QStringList echecs;
};

// The answer, or nothing; a server failure adds its banner line, any other error none.
std::optional<QJsonObject> reponseDe(const Aboutissement<QJsonObject> &issue, const QString &source,
                                     QStringList &echecs)
{
    if (const auto *objet = std::get_if<QJsonObject>(&issue))
        return *objet;
    try {
        // Rethrowing is how the type behind an exception_ptr can be examined. A market failure
        // whose message is "Indisponible" adds the line "Le marché : Indisponible".
        std::rethrow_exception(std::get<std::exception_ptr>(issue));
    } catch (const ErreurApi &erreur) {
        echecs.append(source + erreur.message());
    } catch (...) {
    }
    return std::nullopt;
}

QList<Instrument> instrumentsDe(const QJsonObject &reponse)
{
    QList<Instrument> instruments;
    // An entry that cannot be read as an instrument is skipped and the others are kept. The result
    // may be an empty list, which differs from the absent list of a failed source.
    for (const QJsonObject &objet : json::listeDeCartes(reponse.value(u"instruments"))) {
        if (auto instrument = Instrument::depuisJson(objet))
            instruments.append(std::move(*instrument));
    }
    return instruments;
}

CarteBancaire carteDeLaReponse(const QJsonObject &reponse)
{
    // The card may sit under "carte" or be the answer itself: when that key is missing or null,
    // the whole object is read as the card.
    const QJsonValue carte = reponse.value(u"carte");
    return CarteBancaire::depuisJson(carte.isUndefined() || carte.isNull() ? QJsonValue(reponse) : carte);
}

Chargement lire(const Aboutissement<QJsonObject> &etat, const Aboutissement<QJsonObject> &marche,
                const Aboutissement<QJsonObject> &carte)
{
    // The three calls share lu.echecs, so their order is the order of the lines in the banner.
    Chargement lu;
    lu.reponseEtat = reponseDe(etat, QStringLiteral("Ma session : "), lu.echecs);
    if (auto reponse = reponseDe(marche, QStringLiteral("Le marché : "), lu.echecs))
        lu.instruments = instrumentsDe(*reponse);
    if (auto reponse = reponseDe(carte, QStringLiteral("Ma carte : "), lu.echecs))
        lu.carte = carteDeLaReponse(*reponse);
    return lu;
}

std::optional<Profil> profilDe(const std::optional<QJsonObject> &reponseEtat)
{
    // Without an answer a null value goes through the same parsing, so what counts as having no
    // profile is decided in one place.
    return Profil::depuisJson(json::carteDe(reponseEtat ? reponseEtat->value(u"profil") : QJsonValue()));
}

// With no answer every right is false.
Pouvoirs pouvoirsDe(const std::optional<QJsonObject> &reponseEtat)
{
    return Pouvoirs::depuisJson(reponseEtat ? reponseEtat->value(u"pouvoirs") : QJsonValue());
}

// The order matters: a position in this list is the index that the bar emits, choisirOnglet()
// stores and creerOnglet() switches on. A destination moved here without its case there would open
// another page.
const QList<DestinationNavigation> &destinations()
{
    static const QList<DestinationNavigation> liste = {
        {QStringLiteral("Ma session"), QStringLiteral("account_balance_wallet"),
         QStringLiteral("account_balance_wallet"), true},
        // A line chart and a card outline: the same glyph serves both states.
        {QStringLiteral("Marché"), QStringLiteral("show_chart"), QStringLiteral("show_chart"), false},
        {QStringLiteral("Ma carte"), QStringLiteral("credit_card"), QStringLiteral("credit_card"), false},
        {QStringLiteral("Profil"), QStringLiteral("person_outline"), QStringLiteral("person"), false},
    };
    return liste;
}

} // namespace

EspaceConnecte::EspaceConnecte(Ouverture &ouverture, QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("espaceConnecte"));
    setAutoFillBackground(true);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(construireEntete());

    m_zoneBandeau = new QWidget(this);
    m_zoneBandeau->setObjectName(QStringLiteral("zoneBandeau"));
    auto *marges = new QVBoxLayout(m_zoneBandeau);
    marges->setContentsMargins(16, 8, 16, 0);
    marges->setSpacing(0);
    // Hidden as a whole while there is no error, so that its margins take no height under the
    // header.
    m_zoneBandeau->hide();
    colonne->addWidget(m_zoneBandeau);

    m_corps = new QVBoxLayout;
    m_corps->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the page the height left between the header, the banner and the bar.
    colonne->addLayout(m_corps, 1);

    m_barre = new BarreDeNavigation(destinations(), this);
    connect(m_barre, &BarreDeNavigation::choisie, this, &EspaceConnecte::choisirOnglet);
    colonne->addWidget(m_barre);

    // The page comes before the load: charger() runs at once up to its first wait and already
    // redraws the header, the banner and the page, so all of them must exist by now.
    m_corps->addWidget(creerOnglet());
    lancerSansAttendre(charger());
}

QWidget *EspaceConnecte::construireEntete()
{
    auto *entete = new QFrame(this);
    entete->setObjectName(QStringLiteral("barreApplication"));
    // A named tool bar for assistive technologies: a screen reader then says what its button
    // belongs to.
    entete->setProperty("roleAccessible", int(QAccessible::ToolBar));
    entete->setAccessibleName(QStringLiteral("En-tête"));
    entete->setProperty("classe", "barreApplication");
    entete->setFixedHeight(64);
    auto *rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(16, 0, 8, 0);
    rangee->setSpacing(0);

    auto *marque = new QLabel(QStringLiteral("VELMARIN"), entete);
    marque->setObjectName(QStringLiteral("marqueEntete"));
    marque->setFont(policeTexte(16, 800, 2.0));
    marque->setStyleSheet(QStringLiteral("color: %1;").arg(couleurCss(Palette::creme)));
    rangee->addWidget(marque);
    rangee->addSpacing(10);

    m_prenom = new QLabel(entete);
    m_prenom->setObjectName(QStringLiteral("prenomEntete"));
    m_prenom->setTextFormat(Qt::PlainText);
    m_prenom->setFont(policeTexte(15));
    m_prenom->setStyleSheet(QStringLiteral("color: %1;").arg(couleurCss(Palette::orClair)));
    m_prenom->hide();
    rangee->addWidget(m_prenom);
    rangee->addStretch(1);

    auto *changer = new QToolButton(entete);
    changer->setObjectName(QStringLiteral("boutonChangerDeMembre"));
    changer->setIcon(iconePolice(QStringLiteral("switch_account"), Palette::blancCasse));
    changer->setIconSize(QSize(24, 24));
    changer->setFixedSize(48, 48);
    changer->setToolTip(QStringLiteral("Changer de membre"));
    changer->setAccessibleName(QStringLiteral("Changer de membre"));
    changer->setAccessibleDescription(QStringLiteral("Raccourci clavier : Ctrl+L"));
    changer->setCursor(Qt::PointingHandCursor);
    // From every tab, whatever has the focus inside the connected space.
    auto *raccourci = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    raccourci->setContext(Qt::WidgetWithChildrenShortcut);
    connect(raccourci, &QShortcut::activated, this, &EspaceConnecte::changerDeMembre);
    connect(changer, &QToolButton::clicked, this, &EspaceConnecte::changerDeMembre);
    rangee->addWidget(changer);

    auto *actualiser = new QToolButton(entete);
    actualiser->setObjectName(QStringLiteral("boutonActualiser"));
    actualiser->setIcon(iconePolice(QStringLiteral("refresh"), Palette::blancCasse));
    actualiser->setIconSize(QSize(24, 24));
    actualiser->setFixedSize(48, 48);
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setAccessibleName(QStringLiteral("Actualiser"));
    actualiser->setAccessibleDescription(QStringLiteral("Raccourcis clavier : F5 ou Ctrl+R"));
    actualiser->setCursor(Qt::PointingHandCursor);
    // Always enabled: a second load may overlap the first, the last to complete wins.
    connect(actualiser, &QToolButton::clicked, this, [this] { lancerSansAttendre(charger()); });
    // The desktop's usual refresh keys, from every tab.
    auto *recharger = new QShortcut(this);
    recharger->setKeys({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    recharger->setContext(Qt::WidgetWithChildrenShortcut);
    connect(recharger, &QShortcut::activated, actualiser, &QToolButton::click);
    rangee->addWidget(actualiser);
    return entete;
}

void EspaceConnecte::changerDeMembre()
{
    // The tab goes first, and with it a card number on show (scrubbed, capture allowed again),
    // before the member choice is drawn over this screen.
    delete m_ongletAffiche;
    m_ouverture.verrouiller(RaisonVerrouillage::changementDeMembre);
}

// Depends on the object names given by the bar: with m_onglet at 2 it looks for "destination2",
// and the result is null if no child has that name.
QWidget *EspaceConnecte::focusInitial() const
{
    // The selected tab of the bottom bar: from there the other tabs and the page are one key away.
    return m_barre->findChild<QWidget *>(QStringLiteral("destination%1").arg(m_onglet));
}

void EspaceConnecte::rafraichir()
{
    // The header and the banner depend only on what charger() stores, and it redraws them itself,
    // so a notification from the opening needs just the page.
    redessinerOnglet();
}

QCoro::Task<> EspaceConnecte::charger()
{
    QPointer<EspaceConnecte> garde(this);
    // Only the flag and the error change here. What an earlier load brought stays in place, so the
    // page can go on showing it while the new requests run.
    m_chargement = true;
    m_erreur.reset();
    redessiner();
    try {
        ClientVelmarin &client = m_ouverture.client();
        // Tasks start at once: the three requests are in flight together before the first wait.
        auto etat = sansPropager(client.etat());
        auto marche = sansPropager(client.marche());
        auto carte = sansPropager(client.carte());
        // Awaiting in turn costs no more than the slowest request: with 200, 500 and 300 ms the
        // wait is about 500, not 1000. A failure comes back as a value, so it cannot cut short the
        // wait for the others.
        const auto issueEtat = co_await std::move(etat);
        const auto issueMarche = co_await std::move(marche);
        const auto issueCarte = co_await std::move(carte);
        // The screen may have been deleted during the waits, by a logout for instance; nothing
        // below may then touch a member.
        if (!garde)
            co_return;
        Chargement lu = lire(issueEtat, issueMarche, issueCarte);
        // A failed source replaces what an earlier load brought.
        m_reponseEtat = std::move(lu.reponseEtat);
        m_instruments = std::move(lu.instruments);
        m_carte = std::move(lu.carte);
        // One line per failed source, as in "Ma session : ..." above "Ma carte : ...". Without any
        // line the error is absent and the banner stays hidden.
        m_erreur = lu.echecs.isEmpty() ? std::nullopt : std::optional(lu.echecs.join(QLatin1Char('\n')));
        m_chargement = false;
        redessiner();
    } catch (const std::exception &erreur) {
        if (!garde)
            co_return;
        // Failed requests were already turned into values, so this handles what is thrown around
        // them, in reading an answer for example. If lire() threw, the data of the previous load
        // are still there.
        m_erreur = QStringLiteral("Le chargement a échoué : ") + QString::fromUtf8(erreur.what());
        m_chargement = false;
        redessiner();
    }
}

QCoro::Task<> EspaceConnecte::chargerPourLaTiree()
{
    QPointer<EspaceConnecte> garde(this);
    // A count rather than a flag, because these loads may overlap: after two starts it is 2, and
    // the session page stays in its loading state until both have ended, even if the first to
    // finish has cleared m_chargement.
    ++m_chargementsDeLaTiree;
    co_await charger();
    if (!garde)
        co_return;
    --m_chargementsDeLaTiree;
    // charger() made its last redraw while the count still included this load; without another one
    // the page would remain in its loading state.
    redessinerOnglet();
}

QCoro::Task<> EspaceConnecte::sortir()
{
    QPointer<EspaceConnecte> garde(this);
    // The notice belongs to the window: the logout replaces this screen before it completes.
    QPointer<QWidget> fenetre(window());
    Ouverture &ouverture = m_ouverture;
    const bool oui = co_await confirmerDeconnexion(this);
    if (!garde || !oui)
        co_return;
    montrerDeconnexionEnCours();
    const std::optional<QString> avis = co_await ouverture.seDeconnecter();
    if (avis && fenetre)
        AvisPassager::montrer(fenetre, *avis);
}

void EspaceConnecte::montrerDeconnexionEnCours()
{
    // The same ring as a tab that waits for its data, where the tab was, from the confirmation
    // on: the answer may take a while and the screen must not look as if nothing happened.
    auto *attente = new QWidget(this);
    attente->setObjectName(QStringLiteral("attenteDeconnexion"));
    auto *centre = new QVBoxLayout(attente);
    auto *anneau = new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_), attente);
    anneau->setObjectName(QStringLiteral("anneauDeconnexion"));
    // Holds the focus, whose control (« Se déconnecter ») goes with the tab.
    anneau->setFocusPolicy(Qt::TabFocus);
    centre->addWidget(anneau, 0, Qt::AlignCenter);
    if (m_ongletAffiche)
        m_ongletAffiche->hide();
    m_corps->addWidget(attente);
    attente->show();
    anneau->setFocus(Qt::OtherFocusReason);
    // Nothing else may start a call meanwhile: the header's actions, the tabs, Ctrl+L.
    for (QWidget *zone : {findChild<QWidget *>(QStringLiteral("barreApplication")), static_cast<QWidget *>(m_barre)})
        zone->setEnabled(false);
    for (QShortcut *raccourci : findChildren<QShortcut *>())
        raccourci->setEnabled(false);
}

void EspaceConnecte::choisirOnglet(int index)
{
    // Choosing the current page again must not rebuild it, which would lose its state.
    if (index == m_onglet)
        return;
    // Set before creerOnglet(), which picks the page from it. The old page is deleted directly,
    // without deleteLater(), as the signal came from the bar and not from inside that page.
    m_onglet = index;
    // The tab left goes with its state (a card number shown, for one).
    delete m_ongletAffiche;
    QWidget *onglet = creerOnglet();
    m_corps->addWidget(onglet);
    // At once rather than at the layout's next pass: the tab is what the user asked to see.
    onglet->show();
}

void EspaceConnecte::redessiner()
{
    redessinerEntete();
    redessinerBandeau();
    redessinerOnglet();
}

void EspaceConnecte::redessinerEntete()
{
    // Read again from the stored answer at each redraw, so the name disappears when the last load
    // brought no session data.
    const std::optional<Profil> profil = profilDe(m_reponseEtat);
    m_prenom->setText(profil ? profil->prenom : QString());
    m_prenom->setVisible(profil.has_value());
}

void EspaceConnecte::redessinerBandeau()
{
    // An unchanged error keeps its banner. Since charger() clears the error before loading, a
    // failure that repeats still removes the banner and then builds a new one.
    if (m_erreurAffichee == m_erreur)
        return;
    delete m_bandeau;
    m_erreurAffichee = m_erreur;
    m_zoneBandeau->setVisible(m_erreur.has_value());
    if (m_erreur) {
        // The empty function means no retry action in the banner; the header's refresh button
        // starts a new load.
        m_bandeau = new BandeauErreur(m_erreur, std::nullopt, {}, m_zoneBandeau);
        m_zoneBandeau->layout()->addWidget(m_bandeau);
        m_bandeau->show();
    }
}

QWidget *EspaceConnecte::creerOnglet()
{
    QWidget *onglet = nullptr;
    switch (m_onglet) {
    case session: {
        auto *ongletSession = new OngletSession(this);
        // A refresh asked for by the page goes through the counted load, not straight to
        // charger(), so that its loading state lasts as long as its own request.
        connect(ongletSession, &OngletSession::actualiser, this, [this] { lancerSansAttendre(chargerPourLaTiree()); });
        onglet = ongletSession;
        onglet->setObjectName(QStringLiteral("ongletSession"));
        break;
    }
    case marche:
        onglet = new OngletMarche(this);
        onglet->setObjectName(QStringLiteral("ongletMarche"));
        break;
    case carte:
        onglet = new OngletCarte(m_ouverture, this);
        onglet->setObjectName(QStringLiteral("ongletCarte"));
        break;
    default: {
        auto *ongletProfil = new OngletProfil(m_ouverture, this);
        // The page only asks to leave; the confirmation and the logout run here, where the
        // coroutine can outlive the page.
        connect(ongletProfil, &OngletProfil::sortir, this, [this] { lancerSansAttendre(sortir()); });
        onglet = ongletProfil;
        onglet->setObjectName(QStringLiteral("ongletProfil"));
        break;
    }
    }
    // Recorded first, because redessinerOnglet() works on m_ongletAffiche. The page thus has its
    // data before the caller puts it in the layout.
    m_ongletAffiche = onglet;
    redessinerOnglet();
    return onglet;
}

void EspaceConnecte::redessinerOnglet()
{
    QWidget *onglet = m_ongletAffiche.data();
    // A null page fails every cast, so nothing happens when none is displayed. The session page
    // alone combines both loading indications; the market and card pages follow m_chargement, and
    // the profile page receives none.
    if (auto *ongletSession = qobject_cast<OngletSession *>(onglet))
        ongletSession->definir(m_reponseEtat, profilDe(m_reponseEtat), m_chargement || m_chargementsDeLaTiree > 0);
    else if (auto *ongletMarche = qobject_cast<OngletMarche *>(onglet))
        ongletMarche->definir(m_instruments, m_chargement);
    else if (auto *ongletCarte = qobject_cast<OngletCarte *>(onglet))
        ongletCarte->definir(m_carte, m_chargement);
    else if (auto *ongletProfil = qobject_cast<OngletProfil *>(onglet))
        ongletProfil->definir(profilDe(m_reponseEtat), pouvoirsDe(m_reponseEtat));
}
