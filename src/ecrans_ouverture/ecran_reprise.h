#pragma once

#include "noyau/ecran_ouverture_base.h"

#include <memory>

class CoquilleRemplacable;
class Ouverture;
class QPushButton;

// Shown while a remembered device opens its space with the code kept in the secret store: the
// space's name, a progress ring, and a way to type another code instead.
// This widget is "ecranReprise"; children: "anneauReprise", "texteReprise", "boutonAutreCode".
class EcranReprise : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranReprise(Ouverture &ouverture, QWidget *parent = nullptr);
    ~EcranReprise() override;

    void rafraichir() override;
    QWidget *focusInitial() const override;

private:
    Ouverture &m_ouverture;
    QPushButton *m_bouton = nullptr;
    std::unique_ptr<CoquilleRemplacable> m_cadre;
};
