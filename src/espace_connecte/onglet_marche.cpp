#include "espace_connecte/onglet_marche.h"

#include "commun/anneau_progression.h"
#include "commun/defilement_stable.h"
#include "espace_connecte/liste_marche.h"
#include "espace_connecte/montants.h"
#include "commun/theme.h"

#include <QListView>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget *pageAttente()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("attenteMarche"));
    auto *centre = new QVBoxLayout(page);
    centre->addWidget(new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_)), 0, Qt::AlignCenter);
    return page;
}

// QListView lays its rows out again on a resize only along its flow (the height, here), so a change of
// width alone (the scroll bar appearing, the window narrowed) would keep rows measured for the old
// width while they are painted at the new one: the notice, one line taller, would run into the first card.
class ListeMarche : public QListView
{
protected:
    void resizeEvent(QResizeEvent *evenement) override
    {
        QListView::resizeEvent(evenement);
        if (evenement->size().width() != evenement->oldSize().width())
            scheduleDelayedItemsLayout();
    }
};

QListView *nouvelleListe(ModeleMarche *modele)
{
    auto *liste = new ListeMarche;
    liste->setObjectName(QStringLiteral("listeMarche"));
    liste->setFrameShape(QFrame::NoFrame);
    liste->setSelectionMode(QAbstractItemView::NoSelection);
    liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    barreFlottante(liste);
    liste->setMouseTracking(false);
    // The notice's height follows the width: lay the rows out again when it changes.
    liste->setResizeMode(QListView::Adjust);
    liste->setUniformItemSizes(false);
    liste->viewport()->setAutoFillBackground(false);
    liste->setAutoFillBackground(false);
    liste->setItemDelegate(new DelegueMarche(liste));
    liste->setModel(modele);
    liste->setAccessibleName(QStringLiteral("Marché"));
    return liste;
}

} // namespace

OngletMarche::OngletMarche(QWidget *parent)
    : QWidget(parent), m_pages(new QStackedLayout(this)), m_attente(pageAttente()),
      m_vide(new Vide(QStringLiteral("Le marché n’a pas répondu. Les prix viennent du serveur : aucun prix n’est "
                                     "inventé sur l’appareil."))),
      m_modele(new ModeleMarche(this))
{
    setObjectName(QStringLiteral("ongletMarche"));
    m_vide->setObjectName(QStringLiteral("videMarche"));
    m_liste = nouvelleListe(m_modele);
    m_pages->addWidget(m_attente);
    m_pages->addWidget(m_vide);
    m_pages->addWidget(m_liste);
    m_pages->setCurrentWidget(m_attente);
}

void OngletMarche::definir(const std::optional<QList<Instrument>> &instruments, bool chargement)
{
    if (!instruments) {
        m_pages->setCurrentWidget(chargement ? m_attente : m_vide);
        return;
    }
    // An empty market and a failed request look the same.
    if (instruments->isEmpty()) {
        m_pages->setCurrentWidget(m_vide);
        return;
    }
    m_modele->definir(*instruments);
    m_pages->setCurrentWidget(m_liste);
}
