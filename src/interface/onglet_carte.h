#pragma once

// The card tab of the connected space: the drawn card, the reveal of its number, its rows.

#include "modeles.h"

#include <QWidget>

#include <optional>

class Ouverture;

// This widget is "ongletCarte".
class OngletCarte : public QWidget
{
    Q_OBJECT
public:
    explicit OngletCarte(Ouverture &ouverture, QWidget *parent = nullptr);

    // Draws from the frame's data; the tab's own state (the reveal block) survives.
    void definir(const std::optional<CarteBancaire> &carte, bool chargement);

private:
    void vider();

    Ouverture &m_ouverture;
    std::optional<CarteBancaire> m_carte;
    bool m_chargement = false;
    bool m_dessine = false;
};
