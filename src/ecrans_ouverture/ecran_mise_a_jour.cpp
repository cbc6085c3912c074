/*
 * Turns one update decision into a full page, and builds that page again when the opening state
 * comes to hold a different decision. The constructors store the decision, the installed version
 * and the site address, then construire() puts a new column inside a new scroll area. The column's
 * parts read m_decision as they are built and keep no link to it, so a change means replacing the
 * whole page. rafraichir() therefore stores the new decision before calling construire(). The
 * page's buttons all lead to ouvrir().
 */
#include "ecrans_ouverture/ecran_mise_a_jour.h"

#include "commun/bouton_icone.h"
#include "acces_serveur/api.h"
#include "commun/cadre_ouverture.h"
#include "ecrans_ouverture/dialogue_adresse.h"
#include "commun/defilement_stable.h"
#include "commun/elements_communs.h"
#include "json/lecteurs.h"
#include "noyau/ouverture.h"
#include "commun/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int largeurMaximale = 560;

// The outlined shield, drawn from its 24-unit outline: the icon font has only the filled one.
class IconeBouclier : public QWidget
{
public:
    IconeBouclier(int taille, QRgb couleur, QWidget *parent) : QWidget(parent), m_couleur(couleur)
    {
        // The widget is square, so the two scale factors in paintEvent() are equal and the shield
        // is not stretched.
        setFixedSize(taille, taille);
        // The shape is only painted and holds no text, so a screen reader needs this name to
        // announce it.
        setAccessibleName(QStringLiteral("Sécurité"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainterPath bouclier;
        bouclier.moveTo(12, 2);
        bouclier.lineTo(4, 5);
        bouclier.lineTo(4, 11.09);
        bouclier.cubicTo(4, 16.14, 7.41, 20.85, 12, 22);
        bouclier.cubicTo(16.59, 20.85, 20, 16.14, 20, 11.09);
        bouclier.lineTo(20, 5);
        bouclier.closeSubpath();
        // The second contour runs about two units inside the first. It must stay in the same path:
        // filled separately, it would paint over the middle instead of hollowing it out.
        bouclier.moveTo(18, 11.09);
        bouclier.cubicTo(18, 15.09, 15.45, 18.79, 12, 19.92);
        bouclier.cubicTo(8.55, 18.79, 6, 15.1, 6, 11.09);
        bouclier.lineTo(6, 6.31);
        bouclier.lineTo(12, 4.06);
        bouclier.lineTo(18, 6.31);
        bouclier.closeSubpath();
        // An area is painted when an odd number of contours encloses it. The point (5, 8) lies
        // inside the outer contour only and is painted; (12, 12) lies inside both and stays empty,
        // which leaves just the outline.
        bouclier.setFillRule(Qt::OddEvenFill);

        QPainter peintre(this);
        peintre.setRenderHint(QPainter::Antialiasing);
        // The path stays in its 24-unit grid and the painter does the sizing. At 26 pixels the
        // factor is 26 / 24, about 1.083, so the right edge at x = 20 lands near 21.7.
        peintre.scale(width() / 24.0, height() / 24.0);
        peintre.fillPath(bouclier, QColor::fromRgba(m_couleur));
    }

private:
    QRgb m_couleur;
};

// Returned without a parent: the layout it is added to gives it one, and with it an owner.
Libelle *etiquette(const QString &texte)
{
    return new Libelle(texte, {.taille = 11.5, .poids = 700, .couleur = Palette::grisBleuAttenue, .espacement = 1.2});
}

// Hands back the same label, so that one can be created, named and added to a layout in a single
// expression.
Libelle *nomme(Libelle *libelle, const QString &nom)
{
    libelle->setObjectName(nom);
    return libelle;
}

// One label and value row. The value's digits line up from one row to the next: the design's
// families (Segoe UI, and DejaVu Sans standing in for it) draw figures of equal width.
QWidget *ligneDiagnostic(const QString &nom, const QString &intitule, const QString &contenu)
{
    auto *ligne = new QWidget;
    ligne->setObjectName(nom);
    auto *disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(0, 3, 0, 3);
    disposition->setSpacing(12);
    auto *gauche = nomme(new Libelle(intitule, {.taille = 12.5, .couleur = Palette::grisBleuAttenue}),
                         QStringLiteral("intitule"));
    // Changing a copy of the policy keeps its vertical part and its height-for-width flag; setting
    // a policy from two new values would reset that flag.
    QSizePolicy politique = gauche->sizePolicy();
    politique.setHorizontalPolicy(QSizePolicy::Expanding);
    gauche->setSizePolicy(politique);
    // Only the caption has a stretch factor: it takes the spare width and pushes the value against
    // the right edge.
    disposition->addWidget(gauche, 1);
    disposition->addWidget(nomme(new Libelle(contenu, {.taille = 12.5, .couleur = Palette::grisBleu,
                                                       .alignement = Qt::AlignRight}),
                                 QStringLiteral("contenu")));
    return ligne;
}

} // namespace

// This form leaves m_ouverture null, so rafraichir() does nothing and the page keeps the decision
// given here.
EcranMiseAJourImposee::EcranMiseAJourImposee(DecisionMiseAJour decision, QString versionInstallee,
                                             QString baseSite, QWidget *parent)
    : EcranOuverture(parent), m_decision(std::move(decision)), m_versionInstallee(std::move(versionInstallee)),
      m_baseSite(std::move(baseSite))
{
    setObjectName(QStringLiteral("ecranMiseAJour"));
    // The outer layout has to exist before construire() runs, since that method adds the scroll
    // area through layout().
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    construire();
}

// Without a decision in the opening state, the page is first built from a default one, and
// rafraichir() replaces it once a different decision is there. The page is already built when
// m_ouverture is set below, so construire() and its helpers must not rely on that pointer.
EcranMiseAJourImposee::EcranMiseAJourImposee(Ouverture &ouverture, QWidget *parent)
    : EcranMiseAJourImposee(ouverture.etat().miseAJour.value_or(DecisionMiseAJour{}), ouverture.versionInstallee,
                            ouverture.client().base(), parent)
{
    m_ouverture = &ouverture;
}

// Settled at compile time: a given build asks for the link of one platform only.
QString EcranMiseAJourImposee::clePlateforme()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    // The site publishes no Linux installer: its web page is where a Linux build is found, and a
    // Windows installer is of no use here.
    return QStringLiteral("web");
#endif
}

std::optional<QString> EcranMiseAJourImposee::adresseDeTelechargement() const
{
    return m_decision.lienPour(clePlateforme());
}

void EcranMiseAJourImposee::rafraichir()
{
    // A state that no longer holds a decision leaves the last page in place. An equal decision
    // does too, which spares the reader's scroll position and keyboard focus.
    if (!m_ouverture || !m_ouverture->etat().miseAJour || *m_ouverture->etat().miseAJour == m_decision)
        return;
    m_decision = *m_ouverture->etat().miseAJour;
    construire();
}

void EcranMiseAJourImposee::construire()
{
    // A page rebuilt under the keyboard gives the focus to its own first action, rather than
    // leaving no control with it.
    const bool rendreLeFocus = m_defilement && focusDedansOuNullePart(m_defilement);
    // The focus is examined before this point because hiding the old page would move it. Deletion
    // waits for the event loop, so a rebuild started from one of the page's own widgets does not
    // destroy that widget while its handler runs; hiding at once keeps the two pages from showing
    // together.
    if (m_defilement) {
        m_defilement->hide();
        m_defilement->deleteLater();
    }
    auto *page = new QWidget;
    (new DispositionCentree(page, largeurMaximale, QMargins(24, 24, 24, 24)))->addWidget(construireColonne());
    m_defilement = new QScrollArea(this);
    m_defilement->setObjectName(QStringLiteral("defilementMiseAJour"));
    m_defilement->setFrameShape(QFrame::NoFrame);
    m_defilement->setFocusPolicy(Qt::NoFocus); // Tab goes to the buttons; the page follows them
    // The page follows the viewport's width, which lets its layout centre the column and fit it to
    // a narrow window.
    m_defilement->setWidgetResizable(true);
    // Given to the scroll area, which becomes its owner, only once the page has its layout:
    // QScrollArea needs the layout to be there first.
    m_defilement->setWidget(page);
    m_defilement->viewport()->setAutoFillBackground(false);
    defilementStable(m_defilement);
    layout()->addWidget(m_defilement);
    // On the first build there is no old page, so the focus is left alone. On a rebuild, a layout
    // shows a child added to a visible parent only at a later turn of the event loop; the explicit
    // show() makes the new page ready to take the focus now.
    if (rendreLeFocus && isVisible()) {
        m_defilement->show();
        if (QWidget *premier = focusInitial())
            premier->setFocus(Qt::OtherFocusReason);
    }
}

QWidget *EcranMiseAJourImposee::construireColonne()
{
    auto *colonne = new QWidget;
    colonne->setObjectName(QStringLiteral("colonneMiseAJour"));
    auto *pile = new QVBoxLayout(colonne);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);
    pile->addWidget(new Marque(colonne));
    pile->addSpacing(26);
    pile->addWidget(boiteDecision());
    pile->addSpacing(20);
    ajouterRefus(pile);
    ajouterTelechargement(pile);
    pile->addSpacing(22);
    ajouterDiagnostic(pile);
    return colonne;
}

QWidget *EcranMiseAJourImposee::boiteDecision()
{
    auto *boite = new Boite(avecAlpha(Palette::rouge, 0.12), avecAlpha(Palette::rouge, 0.55), 16);
    boite->setObjectName(QStringLiteral("boiteDecision"));
    auto *pile = new QVBoxLayout(boite);
    pile->setContentsMargins(18, 18, 18, 18);
    pile->setSpacing(0);

    auto *enTete = new QHBoxLayout;
    enTete->setSpacing(10);
    enTete->addWidget(new IconeBouclier(26, Palette::rouge, boite), 0, Qt::AlignVCenter);
    auto *titre = nomme(new Libelle(m_decision.titre, {.taille = 19, .poids = 700, .couleur = Palette::rouge}),
                        QStringLiteral("titreDecision"));
    QSizePolicy politique = titre->sizePolicy();
    politique.setHorizontalPolicy(QSizePolicy::Expanding);
    titre->setSizePolicy(politique);
    enTete->addWidget(titre, 1, Qt::AlignVCenter);
    pile->addLayout(enTete);

    pile->addSpacing(14);
    pile->addWidget(nomme(new Libelle(m_decision.message, {.taille = 15, .hauteurLigne = 1.5}),
                          QStringLiteral("messageDecision")));
    // An absent text adds neither caption nor spacing, so the box closes up around what remains. A
    // text that is present but empty still gets its caption.
    const auto section = [pile](const QString &intitule, const std::optional<QString> &texte, const QString &nom) {
        if (!texte)
            return;
        pile->addSpacing(14);
        pile->addWidget(etiquette(intitule));
        pile->addSpacing(6);
        pile->addWidget(nomme(new Libelle(*texte, {.taille = 14.5, .hauteurLigne = 1.45}), nom));
    };
    section(QStringLiteral("CE QUI A ÉTÉ CORRIGÉ"), m_decision.motif, QStringLiteral("motifDecision"));
    section(QStringLiteral("CE QUE LE DÉFAUT PERMETTAIT"), m_decision.faillePermettrait,
            QStringLiteral("failleDecision"));
    return boite;
}

void EcranMiseAJourImposee::ajouterRefus(QVBoxLayout *colonne)
{
    // With nothing refused, even the gap after the list is left out, and the download part follows
    // the box directly.
    if (m_decision.refus.isEmpty())
        return;
    auto *liste = new QWidget;
    liste->setObjectName(QStringLiteral("listeRefus"));
    auto *pile = new QVBoxLayout(liste);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);
    pile->addWidget(etiquette(QStringLiteral("DÉCLARATIONS ÉCARTÉES PAR LE SERVEUR")));
    pile->addSpacing(8);
    for (qsizetype i = 0; i < m_decision.refus.size(); ++i) {
        pile->addWidget(nomme(new Libelle(QStringLiteral("• ") + m_decision.refus.at(i),
                                          {.taille = 13, .couleur = Palette::ambre, .hauteurLigne = 1.4}),
                              QStringLiteral("refus%1").arg(i)));
        pile->addSpacing(8);
    }
    colonne->addWidget(liste);
    // Added to the 8 pixels that follow the last refusal, this makes 20, the same distance as
    // between the box and the download part when there is no list.
    colonne->addSpacing(12);
}

// Adds either the download button or the explanatory box, then the site button in both cases, so
// the page has an action even when no address is published.
void EcranMiseAJourImposee::ajouterTelechargement(QVBoxLayout *colonne)
{
    if (const std::optional<QString> adresse = adresseDeTelechargement()) {
        auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("download"), Palette::marineProfond),
                                       QStringLiteral("Télécharger la nouvelle version"));
        bouton->setObjectName(QStringLiteral("boutonTelecharger"));
        bouton->setProperty("variante", "rempli");
        bouton->setIconSize(QSize(18, 18));
        bouton->setMinimumHeight(52);
        // The lambda holds its own copy of the address, since the local optional is gone by the
        // time of a click. The site button below can read m_baseSite instead, which lives as long
        // as the screen.
        connect(bouton, &QPushButton::clicked, this, [this, adresse = *adresse] { ouvrir(adresse); });
        colonne->addWidget(bouton);
    } else {
        auto *boite = new Boite(QColor::fromRgba(Palette::marine), QColor::fromRgba(Palette::orFin), 12);
        boite->setObjectName(QStringLiteral("boiteSansAdresse"));
        auto *pile = new QVBoxLayout(boite);
        pile->setContentsMargins(14, 14, 14, 14);
        pile->addWidget(new Libelle(
            QStringLiteral("Aucune adresse de téléchargement n’est encore publiée pour cette plateforme. Demandez le "
                           "lien à la personne qui vous a remis l’application, ou ouvrez le site."),
            {.taille = 14, .hauteurLigne = 1.45}));
        colonne->addWidget(boite);
    }

    colonne->addSpacing(10);
    // The label shows just the host. A base written without a scheme is parsed as a path and has
    // no host, so the whole text is shown instead; the click passes the full base either way.
    const QString hote = QUrl(m_baseSite).host();
    auto *site = new BoutonIcone(iconePolice(QStringLiteral("language"), Palette::orClair),
                                 QStringLiteral("Ouvrir ") + (hote.isEmpty() ? m_baseSite : hote));
    site->setObjectName(QStringLiteral("boutonSite"));
    site->setProperty("variante", "contour");
    site->setIconSize(QSize(18, 18));
    site->setMinimumHeight(48);
    connect(site, &QPushButton::clicked, this, [this] { ouvrir(m_baseSite); });
    colonne->addWidget(site);
}

void EcranMiseAJourImposee::ajouterDiagnostic(QVBoxLayout *colonne)
{
    colonne->addWidget(ligneDiagnostic(QStringLiteral("ligneVersionInstallee"), QStringLiteral("Version installée"),
                                       m_versionInstallee));
    colonne->addWidget(ligneDiagnostic(QStringLiteral("ligneVersionServie"), QStringLiteral("Version servie"),
                                       json::affichable(m_decision.versionServie.value_or(QStringLiteral("inconnue")))));
    // This row appears only when the decision sets a minimum, whereas the served version keeps its
    // row and reads "inconnue" when absent.
    if (m_decision.versionMinimale)
        colonne->addWidget(ligneDiagnostic(QStringLiteral("ligneVersionMinimale"),
                                           QStringLiteral("Version minimale exigée"),
                                           json::affichable(*m_decision.versionMinimale)));
}

void EcranMiseAJourImposee::ouvrir(const QString &adresse)
{
    // Shown without blocking: the screen below stays as it is, and tests can drive the dialog.
    auto *dialogue = new DialogueAdresse(adresse, this);
    // The dialog's parent is the screen and not the scroll area, so a rebuild by construire() does
    // not delete it while it is open.
    dialogue->ouvrir();
}
