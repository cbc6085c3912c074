#pragma once

#include "noyau/ecran_ouverture_base.h"
#include "secrets/texte_secret.h"

#include <QWidget>

#include <memory>

class CoquilleRemplacable;
class EmplacementBandeau;
class Ouverture;
class PaveNumerique;

// The chosen member types their personal code on the keypad and presses "OK".
// Children: "paveCodePersonnel" (with its keys "touche0".."touche9", "toucheEffacer",
// "toucheValider" and "pointsDuCode"), "anneauCodePersonnel" (only while loading), the frame's
// "boutonRetour" and "titreCoquille", the banner's "bandeauErreur".
class EcranCodePersonnel : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranCodePersonnel(Ouverture &ouverture, QWidget *parent = nullptr);
    ~EcranCodePersonnel() override;

    void rafraichir() override;
    QWidget *focusInitial() const override;

    // The number of digits expected: the server's length when it is 1 to 10, else 4.
    int longueur() const;

private:
    QWidget *construireContenu();
    void changer(TexteSecret &code);
    void valider();
    void actualiserPave();
    void ordonnerTabulation();

    Ouverture &m_ouverture;
    TexteSecret m_code; // the digits typed so far; scrubbed when replaced, submitted or the screen goes
    QWidget *m_blocAnneau = nullptr;
    QWidget *m_anneau = nullptr;
    bool m_chargementAffiche = false;
    PaveNumerique *m_pave = nullptr;
    std::unique_ptr<EmplacementBandeau> m_bandeau;
    std::unique_ptr<CoquilleRemplacable> m_cadre;
};
