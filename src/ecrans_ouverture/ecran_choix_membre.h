#pragma once

#include "donnees/modeles.h"

#include <QList>
#include "noyau/ecran_ouverture_base.h"

#include <QWidget>

#include <memory>

class CoquilleRemplacable;
class EmplacementBandeau;
class Ouverture;
class QAbstractButton;
class QVBoxLayout;

// "Qui se connecte ?": one tile per member of the opened space; a tap chooses the member.
// Children: "tuileMembre0", "tuileMembre1"... in the members' order, each holding
// "initialeMembre", "prenomMembre", "qualiteMembre", "cadenasMembre" (only without a code) and
// "chevronMembre"; the frame's "boutonRetour"; the banner's "bandeauErreur".
class EcranChoixMembre : public EcranOuverture
{
    Q_OBJECT
public:
    explicit EcranChoixMembre(Ouverture &ouverture, QWidget *parent = nullptr);
    ~EcranChoixMembre() override;

    void rafraichir() override;

private:
    QWidget *construireContenu();
    void poserTuiles(const QList<Membre> &membres);
    void choisir(const Membre &membre);

    Ouverture &m_ouverture;
    QList<Membre> m_membresAffiches;
    QList<QAbstractButton *> m_tuiles;
    QVBoxLayout *m_dispositionTuiles = nullptr;
    std::unique_ptr<EmplacementBandeau> m_bandeau;
    std::unique_ptr<CoquilleRemplacable> m_cadre;
};
