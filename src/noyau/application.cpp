#include "noyau/application.h"

#include "noyau/taches.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <utility>

// --- Racine ---

Racine::Racine(Ouverture &ouverture, TableDesEcrans table, QWidget *parent)
    : QWidget(parent), m_ouverture(ouverture), m_table(std::move(table)),
      m_disposition(new QVBoxLayout(this)), m_etape(ouverture.etat().etape)
{
    setObjectName(QStringLiteral("racine"));
    m_disposition->setContentsMargins(0, 0, 0, 0);
    afficher(m_etape);
    m_ecoute = connect(&m_ouverture, &Ouverture::change, this, &Racine::surChangement);
}

void Racine::detacher()
{
    disconnect(m_ecoute);
}

void Racine::surChangement()
{
    const EtapeOuverture etape = m_ouverture.etat().etape;
    if (etape == m_etape && m_ecran) {
        m_ecran->rafraichir();
        return;
    }
    afficher(etape);
}

void Racine::afficher(EtapeOuverture etape)
{
    if (EcranOuverture *ancien = std::exchange(m_ecran, nullptr)) {
        // The change may come from inside one of the old screen's handlers (a button that
        // starts demarrer or revenir): out of sight now, deleted once that handler has returned.
        m_disposition->removeWidget(ancien);
        ancien->hide();
        ancien->deleteLater();
    }
    m_etape = etape;
    const FabriqueEcran &fabrique = m_table[indiceEtape(etape)];
    m_ecran = fabrique(m_ouverture);
    m_disposition->addWidget(m_ecran);
    // The layout alone would show it one pass of the event loop later.
    if (isVisible()) {
        m_ecran->show();
        // The old screen took the focus with it: without this no control would have it, and a
        // screen reader would say nothing of the new screen.
        if (QWidget *focus = m_ecran->focusInitial())
            focus->setFocus(Qt::OtherFocusReason);
    }
}

// --- ApplicationVelmarin ---

ApplicationVelmarin::ApplicationVelmarin(TableDesEcrans table, QWidget *parent)
    : ApplicationVelmarin(ReglagesClient::depuisEnvironnement(), std::move(table), parent)
{
}

ApplicationVelmarin::ApplicationVelmarin(ReglagesClient reglages, TableDesEcrans table, QWidget *parent)
    : ApplicationVelmarin(std::move(reglages), std::move(table), GardienVerrouillage::Delais{}, parent)
{
}

ApplicationVelmarin::ApplicationVelmarin(ReglagesClient reglages, TableDesEcrans table,
                                         GardienVerrouillage::Delais delais, QWidget *parent)
    : QWidget(parent),
      m_client(std::make_unique<ClientVelmarin>(std::move(reglages))),
      m_coffre(coffreDeLaPlateforme(m_client->base())),
      m_machine(std::make_unique<Ouverture>(*m_client)),
      m_racine(new Racine(*m_machine, std::move(table), this))
{
    m_machine->utiliserCoffre(m_coffre.get());
    setObjectName(QStringLiteral("applicationVelmarin"));
    setWindowTitle(QStringLiteral("VELMARIN"));
    // A phone-like column: narrower than this, the opening screens would wrap awkwardly.
    setMinimumSize(360, 560);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_racine);
    m_gardien = std::make_unique<GardienVerrouillage>(*m_machine, this, delais);
}

ApplicationVelmarin::~ApplicationVelmarin()
{
    cesser();
    // Screens first: their pending coroutines find their QPointer empty and stop. Then the
    // Ouverture (its coroutines have all ended in fermer()), then the client it refers to.
    m_gardien.reset();
    delete std::exchange(m_racine, nullptr);
    m_machine.reset();
    m_client.reset();
}

QSize ApplicationVelmarin::sizeHint() const
{
    return {480, 820};
}

void ApplicationVelmarin::paintEvent(QPaintEvent *evenement)
{
    QWidget::paintEvent(evenement);
    // The root and the verification screen paint no background of their own, so this widget is
    // always painted with the window's first frame. The start sequence runs once that frame is
    // out, from the event loop; a window destroyed meanwhile drops the call. So does listening to
    // the session's lock signals: joining the buses takes round trips the first frame need not
    // wait for, and nothing can be open to lock before the opening has started.
    if (m_premiereImagePeinte)
        return;
    m_premiereImagePeinte = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_ferme)
                return;
            emit premiereImage();
            m_gardien->ecouter(signauxDeLaPlateforme(this));
            lancerSansAttendre(m_machine->demarrer());
        },
        Qt::QueuedConnection);
}

void ApplicationVelmarin::closeEvent(QCloseEvent *evenement)
{
    // Objects stay alive here: a dialog of a screen may still be running its own event loop.
    cesser();
    evenement->accept();
}

void ApplicationVelmarin::cesser()
{
    if (m_ferme)
        return;
    m_ferme = true;
    // Nothing reaches the screens any more, then every call in progress ends at once: the
    // coroutines it resumes run to their end while the Ouverture and the client still exist.
    m_racine->detacher();
    m_client->fermer();
}
