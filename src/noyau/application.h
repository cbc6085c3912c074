#pragma once

// The window's root: the one server client, the one opening state machine, and the choice of
// the screen shown for the current step.

#include "acces_serveur/api.h"
#include "acces_serveur/coffre.h"
#include "noyau/gardien_verrouillage.h"
#include "noyau/ecran_ouverture_base.h"
#include "noyau/ouverture.h"

#include <QMetaObject>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QVBoxLayout;

// Builds the screen of one step from the opening state machine.
using FabriqueEcran = std::function<EcranOuverture *(Ouverture &)>;

// One factory per step, at the index indiceEtape() gives.
using TableDesEcrans = std::array<FabriqueEcran, 7>;

constexpr std::size_t indiceEtape(EtapeOuverture etape)
{
    return static_cast<std::size_t>(etape);
}

static_assert(indiceEtape(EtapeOuverture::reprise) + 1 == std::tuple_size_v<TableDesEcrans>,
              "one factory per step, reprise being the last");

// Shows the screen of the current step. When a notification changes the step, the screen is
// replaced (the old one, with its input, goes); when it does not, the screen in place is asked
// to refresh itself. This widget is "racine".
class Racine : public QWidget
{
    Q_OBJECT
public:
    Racine(Ouverture &ouverture, TableDesEcrans table, QWidget *parent = nullptr);

    EcranOuverture *ecran() const { return m_ecran; }
    EtapeOuverture etapeAffichee() const { return m_etape; }

    // Stops listening to the Ouverture: later notifications change nothing on screen.
    void detacher();

private:
    void surChangement();
    void afficher(EtapeOuverture etape);

    Ouverture &m_ouverture;
    TableDesEcrans m_table;
    QVBoxLayout *m_disposition;
    EcranOuverture *m_ecran = nullptr;
    EtapeOuverture m_etape;
    QMetaObject::Connection m_ecoute;
};

// The window's content. It creates the one client and the one Ouverture, runs the start
// sequence once its first frame has been painted, and closes the client when the window goes.
class ApplicationVelmarin : public QWidget
{
    Q_OBJECT
public:
    // table gives the screen of each step; the core knows screens only through it.
    explicit ApplicationVelmarin(TableDesEcrans table, QWidget *parent = nullptr);
    ApplicationVelmarin(ReglagesClient reglages, TableDesEcrans table, QWidget *parent = nullptr);
    // With the delays of the idle lock and of half-typed codes (shortened by the tests).
    ApplicationVelmarin(ReglagesClient reglages, TableDesEcrans table, GardienVerrouillage::Delais delais,
                        QWidget *parent = nullptr);
    ~ApplicationVelmarin() override;

    Ouverture &ouverture() const { return *m_machine; }
    Racine &racine() const { return *m_racine; }
    GardienVerrouillage &gardien() const { return *m_gardien; }

    QSize sizeHint() const override;

signals:
    // Once, from the event loop, when the pass that painted the window's first frame has put it out;
    // before the start sequence.
    void premiereImage();

protected:
    void paintEvent(QPaintEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;

private:
    void cesser();

    // Declared in this order: the Ouverture holds a reference to the client and to the store.
    std::unique_ptr<ClientVelmarin> m_client;
    std::unique_ptr<Coffre> m_coffre;
    std::unique_ptr<Ouverture> m_machine;
    Racine *m_racine;
    std::unique_ptr<GardienVerrouillage> m_gardien;
    bool m_premiereImagePeinte = false;
    bool m_ferme = false;
};
