#include "espace_connecte/onglet_session.h"

#include "commun/anneau_progression.h"
#include "espace_connecte/montants.h"
#include "espace_connecte/page_onglet.h"
#include "espace_connecte/tableau_session.h"
#include "espace_connecte/tiree_actualiser.h"
#include "json/lecteurs.h"
#include "commun/theme.h"

#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QWidget *pageAttente()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("attenteSession"));
    auto *centre = new QVBoxLayout(page);
    centre->addWidget(new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_)), 0, Qt::AlignCenter);
    return page;
}

} // namespace

OngletSession::OngletSession(QWidget *parent)
    : QWidget(parent), m_pages(new QStackedLayout(this)), m_attente(pageAttente()),
      m_vide(new Vide(QStringLiteral("Le tableau de bord n’a pas pu être chargé."), [this] { emit actualiser(); })),
      m_tableau(nouvellePageDefilante(nullptr)), m_tiree(new TireePourActualiser(m_tableau))
{
    setObjectName(QStringLiteral("ongletSession"));
    m_vide->setObjectName(QStringLiteral("videSession"));
    m_tableau->setObjectName(QStringLiteral("tableauSession"));
    m_tableau->setAccessibleName(QStringLiteral("Ma session")); // Tab stops on the page to scroll it
    m_pages->addWidget(m_attente);
    m_pages->addWidget(m_vide);
    m_pages->addWidget(m_tableau);
    m_pages->setCurrentWidget(m_attente);
    connect(m_tiree, &TireePourActualiser::declenchee, this, &OngletSession::surTiree);
}

void OngletSession::definir(const std::optional<QJsonObject> &reponseEtat, const std::optional<Profil> &profil,
                            bool chargement)
{
    suivreChargement(chargement);
    if (!reponseEtat) {
        m_bord.reset();
        m_pages->setCurrentWidget(chargement ? m_attente : static_cast<QWidget *>(m_vide));
        return;
    }
    const QJsonObject bord = json::carteDe(reponseEtat->value(u"bord"));
    const QString devise = profil ? profil->deviseAffichage : QStringLiteral("EUR");
    // The frame redraws often; the dashboard is rebuilt only when what it shows changed.
    if (!m_bord || *m_bord != bord || m_devise != devise) {
        remplacerColonne(m_tableau, construireTableauSession(bord, devise));
        m_bord = bord;
        m_devise = devise;
    }
    m_pages->setCurrentWidget(m_tableau);
}

// The pull's ring turns for the load the pull started: it stops at the first report of an
// idle frame after the frame reported that load running.
void OngletSession::suivreChargement(bool chargement)
{
    if (chargement)
        m_chargementVu = true;
    else if (m_chargementVu)
        m_tiree->terminer();
}

void OngletSession::surTiree()
{
    m_chargementVu = false;
    const QPointer<OngletSession> garde(this);
    emit actualiser();
    if (!garde)
        return;
    // Nobody started a load (no frame listening, or it reported nothing within this pass of
    // the event loop): the ring must not turn forever.
    QTimer::singleShot(0, this, [this] {
        if (!m_chargementVu)
            m_tiree->terminer();
    });
}
