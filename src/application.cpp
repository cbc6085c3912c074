#include "application.h"

#include "interface/anneau_progression.h"
#include "interface/cadre_ouverture.h"
#include "interface/elements_communs.h"
#include "interface/ecran_espace.h"
#include "interface/ecrans_ouverture.h"
#include "taches.h"
#include "theme.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

static_assert(std::size_t(EtapeOuverture::bloque) + 1 == std::tuple_size_v<TableDesEcrans>,
              "one factory per step");

std::size_t indice(EtapeOuverture etape)
{
    return static_cast<std::size_t>(etape);
}

} // namespace

TableDesEcrans tableDesEcrans(std::chrono::milliseconds delaiAvantContinuer)
{
    TableDesEcrans table;
    table[indice(EtapeOuverture::verifierVersion)] = [delaiAvantContinuer](Ouverture &ouverture) {
        return new EcranDeVerification(ouverture, delaiAvantContinuer);
    };
    table[indice(EtapeOuverture::codeEspace)] = [](Ouverture &o) { return new EcranCodeEspace(o); };
    table[indice(EtapeOuverture::choixMembre)] = [](Ouverture &o) { return new EcranChoixMembre(o); };
    table[indice(EtapeOuverture::codePersonnel)] = [](Ouverture &o) { return new EcranCodePersonnel(o); };
    table[indice(EtapeOuverture::ouvert)] = [](Ouverture &o) { return new EspaceConnecte(o); };
    table[indice(EtapeOuverture::bloque)] = [](Ouverture &o) { return new EcranMiseAJourImposee(o); };
    return table;
}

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
    const FabriqueEcran &fabrique = m_table[indice(etape)];
    m_ecran = fabrique(m_ouverture);
    m_disposition->addWidget(m_ecran);
    // The layout alone would show it one pass of the event loop later.
    if (isVisible())
        m_ecran->show();
}

// --- EcranDeVerification ---

EcranDeVerification::EcranDeVerification(Ouverture &ouverture, std::chrono::milliseconds delaiAvantContinuer,
                                         QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture), m_minuterie(new QTimer(this))
{
    setObjectName(QStringLiteral("ecranDeVerification"));
    m_minuterie->setSingleShot(true);
    m_minuterie->setInterval(delaiAvantContinuer);
    connect(m_minuterie, &QTimer::timeout, this, &EcranDeVerification::offrirDeContinuer);

    auto *colonne = new QWidget;
    m_colonne = new QVBoxLayout(colonne);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(0);
    m_colonne->addWidget(new Marque(colonne));
    m_colonne->addSpacing(34);
    auto *anneau = new AnneauDeProgression(26, 2.6, QColor::fromRgba(Palette::or_), colonne);
    anneau->setObjectName(QStringLiteral("anneauVerification"));
    m_colonne->addWidget(anneau, 0, Qt::AlignHCenter);
    m_colonne->addSpacing(14);
    auto *texte = new Libelle(QStringLiteral("Vérification de la version…"),
                              {.taille = 13.5, .couleur = Palette::grisBleu, .alignement = Qt::AlignHCenter});
    texte->setObjectName(QStringLiteral("texteVerification"));
    m_colonne->addWidget(texte);
    m_colonne->addSpacing(6);
    auto *note = new Libelle(
        QStringLiteral("La première demande réveille le serveur : elle peut prendre quelques secondes."),
        {.taille = 12, .couleur = Palette::grisBleuAttenue, .alignement = Qt::AlignHCenter});
    note->setObjectName(QStringLiteral("noteVerification"));
    m_colonne->addWidget(note);

    // No width limit: only the 28-pixel margins on each side.
    (new DispositionCentree(this, QWIDGETSIZE_MAX, QMargins(28, 0, 28, 0)))->addWidget(colonne);
}

void EcranDeVerification::showEvent(QShowEvent *evenement)
{
    EcranOuverture::showEvent(evenement);
    // Started when the screen is first shown, and only then: a window shown again after being
    // minimised keeps the delay it had.
    if (!m_minuterieLancee) {
        m_minuterieLancee = true;
        m_minuterie->start();
    }
}

void EcranDeVerification::hideEvent(QHideEvent *evenement)
{
    EcranOuverture::hideEvent(evenement);
    // Hidden on its own (not with a minimised window): the root has taken it away.
    if (isHidden())
        m_minuterie->stop();
}

void EcranDeVerification::offrirDeContinuer()
{
    if (m_offreDeContinuer || isHidden())
        return;
    m_offreDeContinuer = true;
    m_colonne->addSpacing(16);
    m_bouton = new QPushButton(iconePolice(QStringLiteral("arrow_forward"), Palette::or_),
                               QStringLiteral("Continuer sans attendre"));
    m_bouton->setObjectName(QStringLiteral("boutonContinuerSansAttendre"));
    m_bouton->setProperty("variante", "texte");
    m_bouton->setIconSize(QSize(18, 18));
    connect(m_bouton, &QPushButton::clicked, this, &EcranDeVerification::continuer);
    m_colonne->addWidget(m_bouton, 0, Qt::AlignHCenter);
    m_bouton->show();
}

void EcranDeVerification::continuer()
{
    // One request for the types is enough; the screen goes once they arrive.
    m_bouton->setEnabled(false);
    lancerSansAttendre(m_ouverture.continuerSansVerifier());
}

// --- ApplicationVelmarin ---

ApplicationVelmarin::ApplicationVelmarin(QWidget *parent)
    : ApplicationVelmarin(ReglagesClient::depuisEnvironnement(), delaiAvantContinuerParDefaut, parent)
{
}

ApplicationVelmarin::ApplicationVelmarin(ReglagesClient reglages, std::chrono::milliseconds delaiAvantContinuer,
                                         QWidget *parent)
    : QWidget(parent),
      m_client(std::make_unique<ClientVelmarin>(std::move(reglages))),
      m_machine(std::make_unique<Ouverture>(*m_client)),
      m_racine(new Racine(*m_machine, tableDesEcrans(delaiAvantContinuer), this))
{
    setObjectName(QStringLiteral("applicationVelmarin"));
    setWindowTitle(QStringLiteral("VELMARIN"));
    // A phone-like column: narrower than this, the opening screens would wrap awkwardly.
    setMinimumSize(360, 560);
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_racine);
}

ApplicationVelmarin::~ApplicationVelmarin()
{
    cesser();
    // Screens first: their pending coroutines find their QPointer empty and stop. Then the
    // Ouverture (its coroutines have all ended in fermer()), then the client it refers to.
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
    // out, from the event loop; a window destroyed meanwhile drops the call.
    if (m_premiereImagePeinte)
        return;
    m_premiereImagePeinte = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_ferme)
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
