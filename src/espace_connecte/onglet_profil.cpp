/*
 * Draws the profile tab as one scrolling column built from a profile, its rights and the version
 * data held by the opening. A call to definir() and a change signal from the opening take the same
 * path: the new content is compared with what was last drawn, and equal content ends the work
 * there. Otherwise afficher() builds a whole new column with the helpers below and
 * remplacerColonne swaps it in. No widget of the old column is updated in place, so a new piece of
 * displayed data must also enter Contenu to cause a redraw.
 */
#include "espace_connecte/onglet_profil.h"

#include "commun/bouton_icone.h"
#include "commun/elements_communs.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/page_onglet.h"
#include "json/lecteurs.h"
#include "noyau/ouverture.h"
#include "commun/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// Collects the known parts first and joins them last, so an absent one leaves no stray separator:
// an age of 12, no role and an offer "Or" give "12 ans · Or". With nothing known the line is
// empty.
QString ligneDetail(const Profil &profil, const Pouvoirs &pouvoirs)
{
    QStringList parties;
    if (profil.age)
        parties << QString::number(*profil.age) + QStringLiteral(" ans");
    if (pouvoirs.role)
        parties << *pouvoirs.role;
    if (pouvoirs.offre)
        parties << *pouvoirs.offre;
    return parties.join(QStringLiteral(" · "));
}

// The card is built without a parent; the column's layout takes it over when afficher() adds it.
QWidget *carteIdentite(const Profil &profil, const Pouvoirs &pouvoirs)
{
    auto *carte = nouvelleCarte();
    carte->setObjectName(QStringLiteral("carteIdentite"));
    auto *ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 16, 16, 16);
    ligne->setSpacing(0);
    auto *avatar = new DisqueInitiale(initialeDe(profil.prenom), 56, 24, carte);
    avatar->setObjectName(QStringLiteral("avatarProfil"));
    ligne->addWidget(avatar, 0, Qt::AlignVCenter);
    ligne->addSpacing(16);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(0);
    // This stretch and its twin below the texts centre the two lines against the avatar.
    textes->addStretch(1);
    textes->addWidget(libelleNomme(QStringLiteral("prenomProfil"), profil.prenom, {.taille = 19, .poids = 700}));
    textes->addSpacing(3);
    textes->addWidget(libelleNomme(QStringLiteral("detailProfil"), ligneDetail(profil, pouvoirs),
                                   {.taille = 12.5, .couleur = Palette::grisBleu}));
    textes->addStretch(1);
    ligne->addLayout(textes, 1);
    return carte;
}

QWidget *boiteDecision(const DecisionMiseAJour &decision)
{
    // Red is kept for the imposed update; any other verdict gets amber. The fill is the same tone
    // at an alpha of 0.12.
    const QRgb ton = decision.verdict == VerdictMiseAJour::imposer ? Palette::rouge : Palette::ambre;
    auto *boite = new Boite(avecAlpha(ton, 0.12), Qt::transparent, 12);
    boite->setObjectName(QStringLiteral("boiteDecision"));
    auto *pile = new QVBoxLayout(boite);
    pile->setContentsMargins(13, 13, 13, 13);
    pile->setSpacing(0);
    pile->addWidget(libelleNomme(QStringLiteral("titreDecision"), decision.titre, {.taille = 14, .poids = 700}));
    pile->addSpacing(6);
    // afficher() calls this only for a decision that has a motif; the empty fallback merely keeps
    // the function valid without one.
    pile->addWidget(libelleNomme(QStringLiteral("motifDecision"), decision.motif.value_or(QString()),
                                 {.taille = 13, .hauteurLigne = 1.45}));
    return boite;
}

void ajouterDroits(QVBoxLayout *pile, const Pouvoirs &pouvoirs)
{
    pile->addWidget(new TitreSection(QStringLiteral("Ce que je peux faire")));
    pile->addWidget(new LigneDroit(QStringLiteral("Autorité parentale"), pouvoirs.administrateur, std::nullopt));
    pile->addWidget(new LigneDroit(QStringLiteral("Pouvoirs bancaires"), pouvoirs.pouvoirsBancaires, std::nullopt));
    // The icon follows photoReelleAutorisee alone. The remark depends only on the member being a
    // minor and does not change the right shown.
    pile->addWidget(new LigneDroit(
        QStringLiteral("Photo réelle autorisée"), pouvoirs.photoReelleAutorisee,
        pouvoirs.mineur ? std::optional(QStringLiteral("Moins de 18 ans : aucune photo réelle, dans aucune offre."))
                        : std::nullopt));
}

// The reference row is present even without a value and then reads "inconnue", whereas the site's
// number has a row only when the decision carries one.
void ajouterVersions(QVBoxLayout *pile, const QString &installee, const std::optional<DecisionMiseAJour> &miseAJour,
                     const std::optional<QString> &referenceServie)
{
    pile->addWidget(new TitreSection(QStringLiteral("Version")));
    pile->addWidget(new LigneSimple(QStringLiteral("Application installée"), installee));
    pile->addWidget(new LigneSimple(QStringLiteral("Référence servie par le site"),
                                    json::affichable(referenceServie.value_or(QStringLiteral("inconnue")))));
    if (miseAJour && miseAJour->versionServie)
        pile->addWidget(new LigneSimple(QStringLiteral("Numéro du site"), json::affichable(*miseAJour->versionServie)));
}

} // namespace

OngletProfil::OngletProfil(Ouverture &ouverture, QWidget *parent)
    : QWidget(parent), m_ouverture(ouverture), m_page(nouvellePageDefilante(this))
{
    setObjectName(QStringLiteral("ongletProfil"));
    m_page->setObjectName(QStringLiteral("pageProfil"));
    m_page->setAccessibleName(QStringLiteral("Profil")); // what a screen reader names the scrolling page
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_page);
    // The versions come from the opening state, which may change while the tab is shown.
    connect(&m_ouverture, &Ouverture::change, this, [this] {
        // The arguments are references into m_affiche itself. That works because definir() copies
        // them into its own Contenu before it overwrites m_affiche.
        if (m_affiche)
            definir(m_affiche->profil, m_affiche->pouvoirs);
    });
    // Gives the tab a first column before any data arrives: default rights, versions and logout
    // button, but no identity card.
    definir(std::nullopt, Pouvoirs{});
}

void OngletProfil::definir(const std::optional<Profil> &profil, const Pouvoirs &pouvoirs)
{
    // Only two fields of the state are copied into the comparison, so a change signal about
    // anything else in it stops at the equality test.
    const EtatOuverture &etat = m_ouverture.etat();
    Contenu contenu{profil, pouvoirs, etat.miseAJour, etat.referenceServie};
    // An empty optional differs from every Contenu, which is why the first call always draws.
    if (m_affiche == contenu)
        return;
    // Drawing comes before the move, which leaves contenu without its values.
    afficher(contenu);
    m_affiche = std::move(contenu);
}

void OngletProfil::afficher(const Contenu &contenu)
{
    QVBoxLayout *pile = nullptr;
    QWidget *colonne = nouvelleColonne(&pile);
    colonne->setObjectName(QStringLiteral("colonneProfil"));
    if (contenu.profil)
        pile->addWidget(carteIdentite(*contenu.profil, contenu.pouvoirs));
    // Above the rights with or without the identity card.
    pile->addSpacing(18);
    ajouterDroits(pile, contenu.pouvoirs);
    pile->addSpacing(18);
    // The installed version is read straight from the opening; the other two values come from the
    // compared content.
    ajouterVersions(pile, m_ouverture.versionInstallee, contenu.miseAJour, contenu.referenceServie);
    // A decision without a motif draws no box, though its served version still appears in the rows
    // above.
    if (contenu.miseAJour && contenu.miseAJour->motif) {
        pile->addSpacing(8);
        pile->addWidget(boiteDecision(*contenu.miseAJour));
    }
    pile->addSpacing(22);
    auto *bouton = new BoutonIcone(iconePolice(QStringLiteral("logout"), Palette::orClair),
                                   QStringLiteral("Se déconnecter"));
    bouton->setObjectName(QStringLiteral("boutonSortir"));
    bouton->setProperty("variante", "contour");
    bouton->setIconSize(QSize(18, 18));
    bouton->setMinimumHeight(48);
    // Signal to signal: the tab does not log out by itself, it passes the click on. Each rebuild
    // makes a new button, so the connection is made again here.
    connect(bouton, &QPushButton::clicked, this, &OngletProfil::sortir);
    pile->addWidget(bouton);
    pile->addSpacing(18);
    pile->addWidget(libelleNomme(
        QStringLiteral("avisFinal"),
        QStringLiteral("VELMARIN est un simulateur familial. Aucun argent réel, aucun pari, aucune carte réelle. Les "
                       "soldes et les positions vivent sur le serveur : c’est ce qui garantit qu’un solde affiché est "
                       "un solde vrai."),
        {.taille = 12, .couleur = Palette::grisBleuAttenue, .hauteurLigne = 1.5, .alignement = Qt::AlignHCenter}));
    // Takes the height left over on a tall page, so that the rows keep to the top.
    pile->addStretch(1);
    // Comes last, on a complete column: remplacerColonne searches its children for a Tab stop to
    // choose the page's focus policy, then restores the scroll position within the new range.
    remplacerColonne(m_page, colonne);
}
