#pragma once

// The screens of the opening steps. Each reads the opening state and starts the opening's
// operations without awaiting them; it keeps nothing but its own input. The root builds the
// screen of the current step and calls rafraichir() on every notification that keeps the step;
// when the step changes it replaces the screen (with deleteLater(): a screen may be what
// started the change, from inside one of its own button's signals).

#include "ecrans_ouverture/ecran_choix_membre.h"
#include "ecrans_ouverture/ecran_code_personnel.h"
#include "ecrans_ouverture/ecran_mise_a_jour.h"
#include "donnees/modeles.h"

#include <QList>
#include <QString>
#include "noyau/ecran_ouverture_base.h"

#include <QWidget>

#include <memory>

class AnneauDeProgression;
class CaseADeuxLignes;
class CoquilleRemplacable;
class EmplacementBandeau;
class Ouverture;
class PuceDeChoix;
class QLineEdit;
class QPushButton;

// The space code: account type chips, the code field, "remember this device", "Continuer".
// Children: "pucesTypes" holding one "puce_<cle>" per type, "champCodeEspace",
// "caseSeSouvenir" (the check box itself), "boutonContinuer" with "anneauContinuer" inside,
// and the banner's "bandeauErreur" / "boutonReessayer".
class EcranCodeEspace : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranCodeEspace(Ouverture &ouverture, QWidget *parent = nullptr);
    ~EcranCodeEspace() override;

    void rafraichir() override;

    QString typeChoisi() const { return m_typeChoisi; }
    bool seSouvenir() const { return m_seSouvenir; }

private:
    QWidget *construireContenu();
    void valider();
    void choisirType(const QString &cle);
    void poserPuces(const QList<TypeDeCompte> &types);
    void synchroniserPuces();
    void ordonnerTabulation();

    Ouverture &m_ouverture;
    QString m_typeChoisi = QStringLiteral("familial");
    bool m_seSouvenir = true;
    bool m_chargementAffiche = false;
    bool m_rendreLeFocus = false;

    QList<TypeDeCompte> m_typesAffiches;
    QList<PuceDeChoix *> m_puces;
    QWidget *m_zonePuces = nullptr;
    QLineEdit *m_champ = nullptr;
    CaseADeuxLignes *m_case = nullptr;
    QPushButton *m_bouton = nullptr;
    AnneauDeProgression *m_anneau = nullptr;
    std::unique_ptr<EmplacementBandeau> m_bandeau;
    std::unique_ptr<CoquilleRemplacable> m_cadre;
};
