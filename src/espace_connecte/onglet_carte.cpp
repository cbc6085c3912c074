/*
 * Shows the member's bank card, or a waiting ring or a short explanation when there is no card.
 * definir picks the view, montrer rebuilds the content only when that view changes, and
 * actualiserListe then fills the page built by liste, so a reload leaves the page and its reveal
 * block in place. The card number takes its own path: the block hands the code to revelerNumero,
 * which asks the client, extracts the number from the reply and returns it to the block.
 */
#include "espace_connecte/onglet_carte.h"

#include "acces_serveur/api.h"
#include "commun/anneau_progression.h"
#include "carte/carte_bancaire.h"
#include "commun/elements_communs.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/page_onglet.h"
#include "carte/revelation_carte.h"
#include "json/lecteurs.h"
#include "noyau/ouverture.h"
#include "commun/theme.h"

#include <QBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QScrollArea>

#include <utility>

namespace {

constexpr int longueurCodeCarte = 4;

const QString texteIndisponible = QStringLiteral("La carte n’a pas pu être chargée.");
const QString texteGel = QStringLiteral(
    "CARTE GELÉE — aucun paiement ne passera tant qu’elle n’est pas réactivée.");
const QString texteCodePersonnel = QStringLiteral(
    "Un code bancaire est strictement personnel : il ne se montre pas, et il ne s’écrit nulle part.");
const QString texteSimulee = QStringLiteral(
    "Cette carte est SIMULÉE. Elle n’existe pas, elle ne paie rien, et son code ne s’affiche jamais "
    "dans l’application — il se consulte sur le site, dans l’espace familial. C’est une règle, pas "
    "une limite technique.");

QWidget *avisGel(QWidget *parent)
{
    // The outer widget carries the 12-pixel space above the box, so hiding it removes the space
    // along with the notice.
    auto *conteneur = new QWidget(parent);
    conteneur->setObjectName(QStringLiteral("avisGel"));
    auto *marge = new QVBoxLayout(conteneur);
    marge->setContentsMargins(0, 12, 0, 0);
    auto *boite = new Boite(avecAlpha(Palette::rouge, 0.16), avecAlpha(Palette::rouge, 0.5), 12, conteneur);
    boite->setObjectName(QStringLiteral("boiteGel"));
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(12, 8, 12, 8);
    ligne->setSpacing(8);
    ligne->addWidget(iconeTexte(QStringLiteral("lock"), 18, Palette::rouge), 0, Qt::AlignVCenter);
    auto *texte = new Libelle(texteGel, {.taille = 13, .poids = 700, .couleur = Palette::rouge});
    texte->setObjectName(QStringLiteral("texteGel"));
    ligne->addWidget(texte, 1);
    marge->addWidget(boite);
    return conteneur;
}

QWidget *boiteSimulee(QWidget *parent)
{
    auto *boite = new Boite(QColor::fromRgba(Palette::marine), QColor::fromRgba(Palette::orFin), 12, parent);
    boite->setObjectName(QStringLiteral("boiteCarteSimulee"));
    auto *disposition = new QVBoxLayout(boite);
    disposition->setContentsMargins(14, 14, 14, 14);
    disposition->addWidget(new Libelle(texteSimulee, {.taille = 13, .couleur = Palette::grisBleu, .hauteurLigne = 1.5}));
    return boite;
}

bool memesLignes(const CarteBancaire &a, const CarteBancaire &b)
{
    // Only the values written as rows are compared; a change to any other field does not rebuild
    // them.
    return a.plafond == b.plafond && a.depense == b.depense && a.etat == b.etat;
}

} // namespace

OngletCarte::OngletCarte(Ouverture &ouverture, QWidget *parent)
    : QWidget(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ongletCarte"));
    m_disposition = new QVBoxLayout(this);
    m_disposition->setContentsMargins(0, 0, 0, 0);
}

std::optional<QString> numeroDeLaReponse(const QJsonObject &reponse)
{
    // The reply may hold the card under "carte" or be the card itself: with the key absent or
    // null, "numero" is read from the top level.
    const QJsonValue carte = reponse.value(QStringLiteral("carte"));
    const QJsonObject source = carte.isUndefined() || carte.isNull() ? reponse : json::carteDe(carte);
    return json::texte(source.value(QStringLiteral("numero")));
}

QCoro::Task<std::optional<QString>> revelerNumero(ClientVelmarin &client, TexteSecret code)
{
    // The code is a by-value parameter, so the coroutine owns it while suspended. The client is
    // only referenced and must outlive the request.
    const QJsonObject reponse = co_await client.revelerCarte(std::move(code));
    co_return numeroDeLaReponse(reponse);
}

void OngletCarte::definir(const std::optional<CarteBancaire> &carte, bool chargement)
{
    // A known card wins over the loading flag, so a reload does not replace it with the ring. The
    // view comes first because actualiserListe uses widgets that liste creates.
    if (carte) {
        montrer(Vue::carte);
        actualiserListe(*carte);
    } else {
        montrer(chargement ? Vue::attente : Vue::vide);
    }
}

// A change of view replaces the content, and with the list goes the reveal block: a number
// shown is gone once the card is no longer on screen.
void OngletCarte::montrer(Vue vue)
{
    // Without this test every refresh would rebuild the page, and wipe a code being typed or a
    // number just revealed.
    if (vue == m_vue)
        return;
    m_vue = vue;
    // The pointer is cleared as the old content goes, so Vue::aucune, which builds nothing, does
    // not leave it dangling. The first call deletes a null pointer, which does nothing.
    delete std::exchange(m_contenu, nullptr);
    // The remembered card describes rows that were just deleted. If it were kept, the same card
    // coming back would look already drawn and the new page would have no rows.
    m_carteDesLignes.reset();
    switch (vue) {
    case Vue::aucune:
        return;
    case Vue::attente: {
        m_contenu = new QWidget(this);
        m_contenu->setObjectName(QStringLiteral("attenteCarte"));
        auto *centre = new QVBoxLayout(m_contenu);
        centre->addWidget(new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_), m_contenu), 0, Qt::AlignCenter);
        break;
    }
    case Vue::vide:
        // The empty callback means no retry button in this view.
        m_contenu = new Vide(texteIndisponible, {}, this);
        m_contenu->setObjectName(QStringLiteral("carteIndisponible"));
        break;
    case Vue::carte:
        m_contenu = liste();
        break;
    }
    m_disposition->addWidget(m_contenu);
    // At once: a layout would show it only on the next pass of the event loop.
    m_contenu->show();
}

QWidget *OngletCarte::liste()
{
    QScrollArea *defilement = nouvellePageDefilante(this);
    defilement->setObjectName(QStringLiteral("listeCarte"));
    defilement->setAccessibleName(QStringLiteral("Ma carte"));
    QVBoxLayout *disposition = nullptr;
    QWidget *colonne = nouvelleColonne(&disposition);

    // Starts with an empty card; definir fills in the real one right after the page is built.
    m_carte = new CarteBancaireDessinee(CarteBancaire{}, colonne);
    m_carte->setObjectName(QStringLiteral("carteDessinee"));
    disposition->addWidget(m_carte.data());
    m_avisGel = avisGel(colonne);
    disposition->addWidget(m_avisGel.data());
    disposition->addSpacing(28);
    auto *rappel = new Libelle(texteCodePersonnel, {.taille = 12.5, .couleur = Palette::grisBleuAttenue, .hauteurLigne = 1.5});
    rappel->setObjectName(QStringLiteral("rappelCodePersonnel"));
    disposition->addWidget(rappel);
    disposition->addSpacing(16);

    ClientVelmarin &client = m_ouverture.client();
    // The lambda captures the client and not the tab, and is not a coroutine itself: it only
    // starts revelerNumero, which holds all it needs in its own parameters.
    m_bloc = new BlocRevelationCarte(
        [&client](TexteSecret code) { return revelerNumero(client, std::move(code)); }, longueurCodeCarte, colonne);
    disposition->addWidget(m_bloc.data());
    // The block is the receiver, so Qt drops this connection when the block is deleted with the
    // page, and a rebuilt page connects its new block afresh.
    connect(&m_ouverture, &Ouverture::saisiesAOublier, m_bloc.data(), &BlocRevelationCarte::oublier);

    m_lignes = new QWidget(colonne);
    m_lignes->setObjectName(QStringLiteral("lignesCarte"));
    auto *lignes = new QVBoxLayout(m_lignes);
    lignes->setContentsMargins(0, 18, 0, 0);
    lignes->setSpacing(0);
    disposition->addWidget(m_lignes.data());
    disposition->addSpacing(16);
    disposition->addWidget(boiteSimulee(colonne));
    disposition->addStretch(1);

    // The reveal block's controls are the page's Tab stops; the page itself is none.
    remplacerColonne(defilement, colonne);
    return defilement;
}

void OngletCarte::actualiserListe(const CarteBancaire &carte)
{
    m_carte->setCarte(carte);
    m_avisGel->setVisible(carte.gelee());
    actualiserLignes(carte);
}

void OngletCarte::actualiserLignes(const CarteBancaire &carte)
{
    // Skips the rebuild when the rows would read the same, so an unchanged refresh does not
    // destroy and recreate them.
    if (m_carteDesLignes && memesLignes(*m_carteDesLignes, carte))
        return;
    m_carteDesLignes = carte;
    // The cast relies on liste giving this widget a QVBoxLayout; another layout type there would
    // make it invalid.
    auto *disposition = static_cast<QVBoxLayout *>(m_lignes->layout());
    // takeAt hands over the layout item but not the widget it refers to, so both are deleted, the
    // widget first because it is reached through the item.
    while (QLayoutItem *element = disposition->takeAt(0)) {
        delete element->widget();
        delete element;
    }
    const auto ajouter = [&](const QString &intitule, const QString &contenu) {
        auto *ligne = new LigneSimple(intitule, contenu, m_lignes);
        disposition->addWidget(ligne);
        ligne->show();
    };
    // Without a currency: the shared plain writing, not the amount format ("—" when not finite).
    if (carte.plafond)
        ajouter(QStringLiteral("Plafond"), fixe(*carte.plafond, 2));
    // A missing value leaves no row at all: a card with a limit of 500 and nothing else shows just
    // "Plafond" with "500.00".
    if (carte.depense)
        ajouter(QStringLiteral("Dépensé sur la période"), fixe(*carte.depense, 2));
    if (carte.etat)
        ajouter(QStringLiteral("État"), *carte.etat);
}
