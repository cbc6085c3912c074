#pragma once

// The screen of a connected member: header bar, error banner, the selected tab and the bottom
// navigation bar. It loads the member's figures from three server operations at once and keeps
// them in its own state, never in the opening state.

#include "donnees/modeles.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include "noyau/ecran_ouverture_base.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class BandeauErreur;
class BarreDeNavigation;
class Ouverture;
class QLabel;
class QVBoxLayout;

// Children: "barreApplication" (header), "marqueEntete" ("VELMARIN"), "prenomEntete",
// "boutonChangerDeMembre" (also Ctrl+L), "boutonActualiser",
// "zoneBandeau" holding the "bandeauErreur" when there is an error, the
// tab ("ongletSession", "ongletMarche", "ongletCarte", "ongletProfil"), "barreNavigation".
class EspaceConnecte : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EspaceConnecte(Ouverture &ouverture, QWidget *parent = nullptr);

    // Draws again from the opening state; the root calls it on every notification that keeps
    // the step at `ouvert`.
    void rafraichir() override;
    QWidget *focusInitial() const override;

    enum Onglet { session = 0, marche = 1, carte = 2, profil = 3 };

private:
    QCoro::Task<> charger();
    QCoro::Task<> chargerPourLaTiree();
    QCoro::Task<> sortir();
    // While the server closes the session: the ring in place of the tab, nothing else to press.
    void montrerDeconnexionEnCours();
    // Back to the member choice of the same space, without logging out.
    void changerDeMembre();

    QWidget *construireEntete();
    void choisirOnglet(int index);
    void redessiner();
    void redessinerEntete();
    void redessinerBandeau();
    void redessinerOnglet();
    QWidget *creerOnglet();

    Ouverture &m_ouverture;

    int m_onglet = session;
    std::optional<QJsonObject> m_reponseEtat;
    std::optional<QList<Instrument>> m_instruments;
    std::optional<CarteBancaire> m_carte;
    std::optional<QString> m_erreur;
    bool m_chargement = true;
    // Loads asked by the session tab (pull or retry) still running: its ring turns until they end,
    // whatever other load ends first.
    int m_chargementsDeLaTiree = 0;

    QLabel *m_prenom = nullptr;
    QWidget *m_zoneBandeau = nullptr;
    QPointer<BandeauErreur> m_bandeau;
    std::optional<QString> m_erreurAffichee;
    QVBoxLayout *m_corps = nullptr;
    QPointer<QWidget> m_ongletAffiche;
    BarreDeNavigation *m_barre = nullptr;
};
