#include "carte/revelation_carte.h"

#include "commun/bouton_icone.h"
#include "acces_serveur/erreur_api.h"
#include "carte/canal_hote.h"
#include "carte/elements_revelation.h"
#include "carte/garde_capture.h"
#include "carte/tube.h"
#include "commun/anneau_progression.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString texteOuvrir = QStringLiteral("Afficher le numéro complet");
const QString texteConsigne = QStringLiteral(
    "Pour afficher le numéro, saisissez le code de votre carte. Le numéro ne restera visible que "
    "quelques secondes.");
const QString texteValidation = QStringLiteral("Afficher");
const QString texteAnnuler = QStringLiteral("Annuler");
const QString texteAnnonce = QStringLiteral(
    "Numéro complet affiché. Il se voilera automatiquement au bout de dix secondes.");
const QString texteLegende = QStringLiteral("NUMÉRO COMPLET — FICTIF");
const QString texteBientotVoile = QStringLiteral("Il se voile dans quelques secondes.");
const QString texteMasque = QStringLiteral("Le numéro est de nouveau masqué.");
const QString texteRappel = QStringLiteral(
    "Un code bancaire — celui de ton compte comme celui qui est au dos d’une carte — est "
    "strictement personnel : il ne se montre à personne, pas même à un proche, et il ne s’écrit "
    "nulle part.");
const QString texteRecommencer = QStringLiteral("Recommencer le parcours");
const QString texteSansNumero = QStringLiteral("Le serveur n’a pas rendu de numéro.");
const QString texteErreurInconnue = QStringLiteral("Une erreur inattendue est survenue.");

CanalHote &canalDe(const BlocRevelationCarte::Reglages &reglages)
{
    return reglages.canal ? *reglages.canal : CanalHote::application();
}

bool estBlanc(const QString &texte)
{
    return std::all_of(texte.cbegin(), texte.cend(), [](QChar c) { return c.isSpace(); });
}

template<typename Disposition>
Disposition *sansMarges(Disposition *disposition, int espacement = 0)
{
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(espacement);
    return disposition;
}

Boite *boiteTexte(const QString &texte, QWidget *parent)
{
    auto *boite = new Boite(QColor::fromRgba(Palette::marine), QColor::fromRgba(Palette::orFin), 12, parent);
    auto *disposition = new QVBoxLayout(boite);
    disposition->setContentsMargins(14, 12, 14, 12);
    disposition->addWidget(new Libelle(texte, {.taille = 13, .couleur = Palette::grisBleu, .hauteurLigne = 1.5}));
    return boite;
}

} // namespace

BlocRevelationCarte::BlocRevelationCarte(Reveler reveler, int longueur, QWidget *parent)
    : BlocRevelationCarte(std::move(reveler), longueur, Reglages{}, parent)
{
}

BlocRevelationCarte::BlocRevelationCarte(Reveler reveler, int longueur, Reglages reglages, QWidget *parent)
    : QWidget(parent), m_reveler(std::move(reveler)), m_longueur(longueur), m_reglages(reglages)
    , m_garde(canalDe(reglages))
{
    setObjectName(QStringLiteral("blocRevelationCarte"));
    m_disposition = new QVBoxLayout(this);
    m_disposition->setContentsMargins(0, 0, 0, 0);
    actualiser();
}

BlocRevelationCarte::~BlocRevelationCarte()
{
    // Stopped, never finished: the veil does not run from here.
    delete std::exchange(m_tube, nullptr);
    if (!m_captureRendue) {
        QWidget *fenetre = window();
        m_garde.autoriser(fenetre != this ? fenetre : nullptr);
    }
    if (m_libelleNumero)
        m_libelleNumero->clear();
    m_numero.effacer();
    m_code.effacer();
}

void BlocRevelationCarte::ouvrir()
{
    m_etape = EtapeRevelation::demandeCode;
    m_erreur.reset();
    m_code.effacer();
    actualiser();
}

void BlocRevelationCarte::annuler()
{
    if (m_chargement)
        return;
    m_etape = EtapeRevelation::ferme;
    m_code.effacer();
    m_erreur.reset();
    actualiser();
}

void BlocRevelationCarte::oublier(bool aussiLeNumero)
{
    // A code already on its way is the request's, scrubbed when it comes back.
    if (m_etape == EtapeRevelation::demandeCode && !m_chargement && !m_code.estVide()) {
        m_code.effacer();
        actualiser();
    }
    if (aussiLeNumero)
        voiler();
}

bool BlocRevelationCarte::horsDeVue() const
{
    const QWidget *fenetre = window();
    return fenetre->isMinimized() || !fenetre->isVisible();
}

void BlocRevelationCarte::laisserVoile(TexteSecret &numero, bool captureInterdite)
{
    numero.effacer();
    m_chargement = false;
    m_etape = EtapeRevelation::voile;
    actualiser();
    if (captureInterdite)
        autoriserCapture();
}

void BlocRevelationCarte::recommencer()
{
    m_etape = EtapeRevelation::ferme;
    actualiser();
}

void BlocRevelationCarte::changerCode(TexteSecret &code)
{
    if (m_etape != EtapeRevelation::demandeCode || m_chargement)
        return;
    m_code = std::move(code);
    actualiser();
}

QCoro::Task<> BlocRevelationCarte::verifier()
{
    if (m_etape != EtapeRevelation::demandeCode || m_chargement || m_code.taille() < m_longueur)
        co_return;
    const QPointer<BlocRevelationCarte> moi(this);
    // Copies: the block, and the function object with its captures, may be gone when the
    // request comes back.
    const Reveler reveler = m_reveler;
    const GardeCapture garde = m_garde;
    TexteSecret code = std::move(m_code);
    m_chargement = true;
    m_captureRendue = false;
    m_erreur.reset();
    actualiser();

    TexteSecret numero;
    std::optional<QString> echec;
    try {
        std::optional<QString> reponse = co_await reveler(std::move(code));
        if (reponse)
            numero.remplacer(std::exchange(*reponse, QString()));
    } catch (const ErreurApi &erreur) {
        echec = erreur.message();
    } catch (const std::exception &erreur) {
        echec = QString::fromUtf8(erreur.what());
    } catch (...) {
        echec = texteErreurInconnue;
    }
    if (!moi)
        co_return;
    if (echec || estBlanc(numero.texte())) {
        echouer(echec.value_or(texteSansNumero));
        co_return;
    }
    // The window went out of sight while the number was on its way: it is never shown, as a number
    // on show would have been veiled then.
    if (horsDeVue()) {
        laisserVoile(numero, false);
        co_return;
    }
    // Capture is forbidden before the number reaches the screen, and the host's answer is
    // awaited (the ring stays meanwhile) so that no frame shows it unprotected.
    co_await garde.interdire();
    if (!moi)
        co_return;
    if (horsDeVue()) {
        laisserVoile(numero, true);
        co_return;
    }
    afficher(std::move(numero));
}

void BlocRevelationCarte::echouer(const QString &message)
{
    m_chargement = false;
    m_erreur = message;
    // The keypad comes back under a message that pushes it down.
    m_garderEnVue = true;
    actualiser();
    QTimer::singleShot(0, this, &BlocRevelationCarte::montrerEnEntier);
}

void BlocRevelationCarte::afficher(TexteSecret numero)
{
    m_numero = std::move(numero);
    m_chargement = false;
    m_etape = EtapeRevelation::affiche;
    actualiser();
    annoncer();
    demarrerTube();
}

void BlocRevelationCarte::voiler()
{
    if (m_etape != EtapeRevelation::affiche)
        return;
    if (m_libelleNumero)
        m_libelleNumero->clear();
    // The label shared the number's allocation: it is scrubbed with it.
    m_numero.effacer();
    m_code.effacer();
    m_etape = EtapeRevelation::voile;
    actualiser();
    autoriserCapture();
}

void BlocRevelationCarte::autoriserCapture()
{
    m_captureRendue = true;
    m_garde.autoriser(window() != this ? window() : nullptr);
}

void BlocRevelationCarte::demarrerTube()
{
    if (!m_tube) {
        m_tube = new QVariantAnimation(this);
        m_tube->setStartValue(0.0);
        m_tube->setEndValue(1.0);
        m_tube->setDuration(int(m_reglages.duree.count()));
        connect(m_tube, &QVariantAnimation::valueChanged, this, [this](const QVariant &valeur) {
            if (m_tubeDessine)
                m_tubeDessine->setNiveau(1.0 - valeur.toDouble());
        });
        connect(m_tube, &QAbstractAnimation::finished, this, &BlocRevelationCarte::voiler);
    }
    m_tube->stop();
    if (m_tubeDessine)
        m_tubeDessine->setNiveau(1.0);
    m_tube->start();
}

void BlocRevelationCarte::annoncer()
{
    if (!m_annonceNumero || m_annonceNumero->isHidden())
        return;
    // Qt has no live-region property: the announcement is a notification node, said when it
    // appears; the alert event is what platforms that listen for alerts are told.
    QAccessibleEvent alerte(m_annonceNumero.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alerte);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent annonce(m_annonceNumero.data(), texteAnnonce);
    annonce.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&annonce);
#endif
}

void BlocRevelationCarte::actualiser()
{
    if (m_etapeDessinee != m_etape)
        remplacerPage();
    if (m_etape == EtapeRevelation::demandeCode)
        actualiserDemande();
}

void BlocRevelationCarte::remplacerPage()
{
    // Decided before the old page goes: hiding it would hand the focus to whatever comes next
    // in the window (the header's refresh button).
    const bool focusIci = focusDansLeBloc();
    if (m_page) {
        // Never deleted on the spot: the change may come from a click on one of its buttons.
        m_disposition->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    m_pave = nullptr;
    m_attente = nullptr;
    m_anneau = nullptr;
    m_boiteErreur = nullptr;
    m_texteErreur = nullptr;
    m_annuler = nullptr;
    m_libelleNumero = nullptr;
    m_tubeDessine = nullptr;
    m_annonceNumero = nullptr;
    PageEtape nouvelle;
    switch (m_etape) {
    case EtapeRevelation::ferme:
        nouvelle = boutonOuvrir();
        break;
    case EtapeRevelation::demandeCode:
        nouvelle = demandeDeCode();
        break;
    case EtapeRevelation::affiche:
        nouvelle = numeroAffiche();
        break;
    case EtapeRevelation::voile:
        nouvelle = apresVoilement();
        break;
    }
    m_page = nouvelle.page;
    m_etapeDessinee = m_etape;
    // A panel that takes the focus announces itself: a notification beside it would say it twice.
    if (m_annonceNumero && focusIci)
        m_annonceNumero->hide();
    m_disposition->addWidget(m_page);
    // At once: a layout would show it only on the next pass of the event loop.
    m_page->show();
    if (focusIci)
        nouvelle.focus->setFocus(Qt::OtherFocusReason);
    // The keypad, and then the number, are what the user came for: in a short window they would
    // open below the fold.
    m_garderEnVue = m_etape == EtapeRevelation::demandeCode || m_etape == EtapeRevelation::affiche;
    if (m_garderEnVue)
        QTimer::singleShot(0, this, &BlocRevelationCarte::montrerEnEntier);
}

void BlocRevelationCarte::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    if (m_garderEnVue)
        QTimer::singleShot(0, this, &BlocRevelationCarte::montrerEnEntier);
}

bool BlocRevelationCarte::focusDansLeBloc() const
{
    return focusDedansOuNullePart(this);
}

void BlocRevelationCarte::montrerEnEntier()
{
    QScrollArea *defilement = nullptr;
    for (QWidget *parent = parentWidget(); parent && !defilement; parent = parent->parentWidget())
        defilement = qobject_cast<QScrollArea *>(parent);
    if (!defilement || !defilement->widget())
        return;
    // The page has to have its new height before anything is measured in it.
    if (QLayout *disposition = defilement->widget()->layout())
        disposition->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect zone(mapTo(defilement->widget(), QPoint(0, 0)), size());
    // The bottom first, then the top: a block taller than the view shows its top. ensureVisible
    // puts the given row just below the view's last one, hence the edge past the bottom row.
    defilement->ensureVisible(zone.center().x(), zone.top() + zone.height(), 0, 0);
    defilement->ensureVisible(zone.center().x(), zone.top(), 0, 0);
}

void BlocRevelationCarte::actualiserDemande()
{
    const QString erreur = m_erreur.value_or(QString());
    if (m_texteErreur->texte() != erreur || m_boiteErreur->isHidden() == m_erreur.has_value()) {
        m_texteErreur->definirTexte(erreur);
        m_boiteErreur->setAccessibleName(erreur);
        // Hidden first: a message that comes back is announced again when it reappears.
        m_boiteErreur->hide();
        m_boiteErreur->setVisible(m_erreur.has_value());
    }
    m_pave->definir({.longueur = m_longueur, .code = m_code.texte(), .actif = true,
                     .libelleValidation = texteValidation});
    // The focus moves to what replaces the keypad (or the keypad that comes back) before the
    // other is hidden, so that it never falls out of the block on the way.
    const bool focusIci = focusDansLeBloc();
    if (m_chargement) {
        m_attente->setVisible(true);
        if (focusIci && !m_pave->isHidden())
            m_anneau->setFocus(Qt::OtherFocusReason);
        m_pave->setVisible(false);
    } else {
        m_pave->setVisible(true);
        if (focusIci && !m_attente->isHidden())
            m_pave->premiereTouche()->setFocus(Qt::OtherFocusReason);
        m_attente->setVisible(false);
    }
    m_annuler->setEnabled(!m_chargement);
}

BlocRevelationCarte::PageEtape BlocRevelationCarte::boutonOuvrir()
{
    auto *page = new QWidget(this);
    auto *ligne = sansMarges(new QHBoxLayout(page));
    auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("visibility"), Palette::marineProfond),
                                   texteOuvrir, page);
    bouton->setObjectName(QStringLiteral("boutonAfficherNumero"));
    bouton->setProperty("variante", "rempli");
    bouton->setIconSize(QSize(20, 20));
    connect(bouton, &QPushButton::clicked, this, &BlocRevelationCarte::ouvrir);
    ligne->addWidget(bouton, 0, Qt::AlignLeft);
    return {page, bouton};
}

BlocRevelationCarte::PageEtape BlocRevelationCarte::demandeDeCode()
{
    auto *page = new QWidget(this);
    auto *colonne = sansMarges(new QVBoxLayout(page), 12);
    auto *consigne = boiteTexte(texteConsigne, page);
    consigne->setObjectName(QStringLiteral("consigneCode"));
    colonne->addWidget(consigne);

    auto *boiteErreur = new BoiteAnnoncee(avecAlpha(Palette::rouge, 0.13), avecAlpha(Palette::rouge, 0.5), 12, page);
    boiteErreur->setObjectName(QStringLiteral("boiteErreurRevelation"));
    boiteErreur->hide(); // shown with a message only: an empty notification would be announced
    auto *ligne = new QHBoxLayout(boiteErreur);
    ligne->setContentsMargins(12, 10, 12, 10);
    ligne->setSpacing(10);
    ligne->addWidget(iconeTexte(QStringLiteral("error_outline"), 20, Palette::rouge), 0, Qt::AlignTop);
    m_texteErreur = new Libelle(QString(), {.taille = 13.5, .couleur = Palette::rouge, .hauteurLigne = 1.4});
    m_texteErreur->setObjectName(QStringLiteral("texteErreurRevelation"));
    ligne->addWidget(m_texteErreur, 1);
    m_boiteErreur = boiteErreur;
    colonne->addWidget(boiteErreur);

    auto *attente = new QWidget(page);
    attente->setObjectName(QStringLiteral("attenteRevelation"));
    auto *centre = new QHBoxLayout(attente);
    centre->setContentsMargins(0, 24, 0, 24);
    auto *anneau = new AnneauDeProgression(36, 3.5, QColor::fromRgba(Palette::or_), attente);
    // Holds the focus while the keypad is away.
    anneau->setFocusPolicy(Qt::TabFocus);
    centre->addWidget(anneau, 0, Qt::AlignCenter);
    m_attente = attente;
    m_anneau = anneau;
    attente->hide();
    colonne->addWidget(attente);

    m_pave = new PaveNumerique(page);
    m_pave->setObjectName(QStringLiteral("paveRevelation"));
    connect(m_pave, &PaveNumerique::surChangement, this, &BlocRevelationCarte::changerCode);
    connect(m_pave, &PaveNumerique::surValidation, this, [this] { lancerSansAttendre(verifier()); });
    colonne->addWidget(m_pave.data(), 0, Qt::AlignHCenter);

    m_annuler = new QPushButton(texteAnnuler, page);
    m_annuler->setObjectName(QStringLiteral("boutonAnnulerRevelation"));
    m_annuler->setProperty("variante", "texte");
    connect(m_annuler, &QPushButton::clicked, this, &BlocRevelationCarte::annuler);
    colonne->addWidget(m_annuler.data(), 0, Qt::AlignHCenter);
    return {page, m_pave->premiereTouche()};
}

BlocRevelationCarte::PageEtape BlocRevelationCarte::numeroAffiche()
{
    auto *cadre = new CadreNumero(texteAnnonce);
    cadre->setParent(this);
    auto *ligne = new QHBoxLayout(cadre);
    ligne->setContentsMargins(16, 14, 16, 14);
    ligne->setSpacing(16);
    auto *textes = new QWidget(cadre);
    auto *colonne = sansMarges(new QVBoxLayout(textes));
    auto *legende = new Libelle(texteLegende, {.taille = 11, .poids = 700, .couleur = Palette::or_, .espacement = 1.4});
    legende->setObjectName(QStringLiteral("legendeNumero"));
    colonne->addWidget(legende);

    auto *numero = new NumeroRevele(m_numero.texte(), textes);
    // The focus ring lies this far outside the number: the texts above and below keep clear of it.
    const int anneau = std::max(numero->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, numero), 0);
    colonne->addSpacing(std::max(6, anneau + 2));
    colonne->addWidget(numero);
    colonne->addSpacing(std::max(4, anneau + 2));
    auto *bientot = new Libelle(texteBientotVoile, {.taille = 12.5, .couleur = Palette::grisBleuAttenue});
    bientot->setObjectName(QStringLiteral("bientotVoile"));
    colonne->addWidget(bientot);
    // The texts take the free width and sit centred against the taller tube.
    ligne->addWidget(textes, 1, Qt::AlignVCenter);

    m_tubeDessine = new TubeQuiSeVide(1.0, cadre);
    m_tubeDessine->setObjectName(QStringLiteral("tubeRevelation"));
    ligne->addWidget(m_tubeDessine, 0, Qt::AlignVCenter);
    // Said only when the focus stays elsewhere (the panel that takes it says the same). Beside
    // the number, not around it; out of the layout, which would give it spacing.
    auto *annonce = new Annonce(texteAnnonce, cadre);
    annonce->setObjectName(QStringLiteral("annonceNumero"));
    m_libelleNumero = numero;
    m_annonceNumero = annonce;
    return {cadre, cadre};
}

BlocRevelationCarte::PageEtape BlocRevelationCarte::apresVoilement()
{
    auto *boite = new Boite(QColor::fromRgba(Palette::marine), QColor::fromRgba(Palette::orFin), 14, this);
    boite->setObjectName(QStringLiteral("boiteVoile"));
    auto *colonne = new QVBoxLayout(boite);
    colonne->setContentsMargins(16, 14, 16, 8);
    colonne->setSpacing(0);
    // Said on its own: the box holds the button that takes the focus.
    auto *annonce = new Annonce(texteMasque, boite);
    annonce->setObjectName(QStringLiteral("annonceVoile"));
    colonne->addWidget(new Libelle(texteMasque, {.taille = 14, .poids = 700, .couleur = Palette::blancCasse}));
    colonne->addSpacing(6);
    colonne->addWidget(new Libelle(texteRappel, {.taille = 13, .couleur = Palette::grisBleu, .hauteurLigne = 1.5}));
    colonne->addSpacing(6);
    auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("refresh"), Palette::or_), texteRecommencer, boite);
    bouton->setObjectName(QStringLiteral("boutonRecommencer"));
    bouton->setProperty("variante", "texte");
    bouton->setIconSize(QSize(18, 18));
    connect(bouton, &QPushButton::clicked, this, &BlocRevelationCarte::recommencer);
    colonne->addWidget(bouton, 0, Qt::AlignLeft);
    return {boite, bouton};
}
