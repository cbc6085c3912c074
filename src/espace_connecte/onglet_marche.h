#pragma once

// The second tab: the simulated market's prices and variations as the server gave them.

#include "donnees/modeles.h"

#include <QList>
#include <QWidget>

#include <optional>

class ModeleMarche;
class QListView;
class QStackedLayout;

// Shows one of three pages: "attenteMarche" (the first load), "videMarche" (no answer or an
// empty market) or "listeMarche" (a QListView over ModeleMarche, painted by DelegueMarche).
// definir() updates the model in place, so the scroll position survives a reload.
class OngletMarche : public QWidget
{
    Q_OBJECT
public:
    explicit OngletMarche(QWidget *parent = nullptr);

    void definir(const std::optional<QList<Instrument>> &instruments, bool chargement);

private:
    QStackedLayout *m_pages;
    QWidget *m_attente;
    QWidget *m_vide;
    QListView *m_liste;
    ModeleMarche *m_modele;
};
