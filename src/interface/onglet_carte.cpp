/*
 * Shows one view at a time in the card tab: the drawn card, a ring while loading, or a failure
 * message. definir compares its arguments with those last drawn and, when they differ, empties the
 * layout through vider before building the new view.
 */
#include "interface/onglet_carte.h"

#include "interface/anneau_progression.h"
#include "interface/carte_bancaire.h"
#include "interface/montants.h"
#include "theme.h"

#include <QVBoxLayout>

// Loading and failure views, and the drawn card; the reveal block and the rows come with the
// card tab proper.

OngletCarte::OngletCarte(Ouverture &ouverture, QWidget *parent) : QWidget(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ongletCarte"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(16, 16, 16, 16);
}

void OngletCarte::definir(const std::optional<CarteBancaire> &carte, bool chargement)
{
    // m_dessine lets the first call through: no card and no loading equals the initial members,
    // and the failure message would otherwise never appear.
    if (m_dessine && carte == m_carte && chargement == m_chargement)
        return;
    m_dessine = true;
    m_carte = carte;
    m_chargement = chargement;
    vider();
    auto *disposition = static_cast<QVBoxLayout *>(layout());
    QWidget *vue = nullptr;
    // A card wins over loading, so it stays visible during a refresh.
    if (carte) {
        vue = new CarteBancaireDessinee(*carte, this);
        disposition->addWidget(vue);
        disposition->addStretch(1);
    } else if (chargement) {
        vue = new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_), this);
        disposition->addWidget(vue, 0, Qt::AlignCenter);
    } else {
        vue = new Vide(QStringLiteral("La carte n’a pas pu être chargée."), {}, this);
        disposition->addWidget(vue);
    }
    vue->show();
}

void OngletCarte::vider()
{
    // takeAt gives up the item but not its widget, so both are deleted. A stretch has no widget,
    // and deleting null does nothing.
    while (QLayoutItem *element = layout()->takeAt(0)) {
        delete element->widget();
        delete element;
    }
}
