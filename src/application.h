#pragma once

// The window's root: the one server client, the one opening state machine, and the choice of
// the screen shown for the current step.

#include "api.h"
#include "interface/ecran_ouverture_base.h"
#include "ouverture.h"

#include <QMetaObject>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

class QPushButton;
class QTimer;
class QVBoxLayout;

// How long the verification screen waits before offering to continue without the version.
inline constexpr std::chrono::milliseconds delaiAvantContinuerParDefaut{5000};

// Builds the screen of one step from the opening state machine.
using FabriqueEcran = std::function<EcranOuverture *(Ouverture &)>;

// One factory per step, indexed by EtapeOuverture.
using TableDesEcrans = std::array<FabriqueEcran, 6>;

// The program's own table; delaiAvantContinuer is the verification screen's delay.
TableDesEcrans tableDesEcrans(std::chrono::milliseconds delaiAvantContinuer = delaiAvantContinuerParDefaut);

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

// Shown while the version is checked. After its delay it offers to go on without waiting.
// This widget is "ecranDeVerification"; children: "anneauVerification", "texteVerification",
// "noteVerification", and, once offered, "boutonContinuerSansAttendre".
class EcranDeVerification : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranDeVerification(Ouverture &ouverture,
                                 std::chrono::milliseconds delaiAvantContinuer = delaiAvantContinuerParDefaut,
                                 QWidget *parent = nullptr);

    bool offreDeContinuer() const { return m_offreDeContinuer; }

protected:
    void showEvent(QShowEvent *evenement) override;
    void hideEvent(QHideEvent *evenement) override;

private:
    void offrirDeContinuer();
    void continuer();

    Ouverture &m_ouverture;
    bool m_offreDeContinuer = false;
    bool m_minuterieLancee = false;
    QTimer *m_minuterie;
    QVBoxLayout *m_colonne;
    QPushButton *m_bouton = nullptr;
};

// The window's content. It creates the one client and the one Ouverture, runs the start
// sequence once its first frame has been painted, and closes the client when the window goes.
class ApplicationVelmarin : public QWidget
{
    Q_OBJECT
public:
    explicit ApplicationVelmarin(QWidget *parent = nullptr);
    explicit ApplicationVelmarin(ReglagesClient reglages,
                                 std::chrono::milliseconds delaiAvantContinuer = delaiAvantContinuerParDefaut,
                                 QWidget *parent = nullptr);
    ~ApplicationVelmarin() override;

    Ouverture &ouverture() const { return *m_machine; }
    Racine &racine() const { return *m_racine; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;

private:
    void cesser();

    // Declared in this order: the Ouverture holds a reference to the client.
    std::unique_ptr<ClientVelmarin> m_client;
    std::unique_ptr<Ouverture> m_machine;
    Racine *m_racine;
    bool m_premiereImagePeinte = false;
    bool m_ferme = false;
};
