#pragma once

#include "donnees/modeles.h"
#include "secrets/texte_secret.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class BlocRevelationCarte;
class CarteBancaireDessinee;
class ClientVelmarin;
class Ouverture;
class QJsonObject;
class QVBoxLayout;

// The full number in an answer of "/api/carte/reveler": "numero" of its "carte" member when that
// member is there and not null, else "numero" of the answer itself.
std::optional<QString> numeroDeLaReponse(const QJsonObject &reponse);

// The reveal operation the card tab gives its reveal block: sends the card's code through the
// client and reads the full number; an ErreurApi goes to the caller.
QCoro::Task<std::optional<QString>> revelerNumero(ClientVelmarin &client, TexteSecret code);

// The third tab of the connected space: the drawn card, the frozen notice, the guarded reveal
// of the full number, the limit, spending and state, and the reminders that the card is
// simulated. The frame calls definir() at every redraw; the reveal block survives those
// redraws as long as the card is on screen, and goes with the tab.
class OngletCarte : public QWidget
{
    Q_OBJECT

public:
    explicit OngletCarte(Ouverture &ouverture, QWidget *parent = nullptr);

    void definir(const std::optional<CarteBancaire> &carte, bool chargement);

private:
    enum class Vue { aucune, attente, vide, carte };

    void montrer(Vue vue);
    QWidget *liste();
    void actualiserListe(const CarteBancaire &carte);
    void actualiserLignes(const CarteBancaire &carte);

    Ouverture &m_ouverture;
    QVBoxLayout *m_disposition = nullptr;
    QWidget *m_contenu = nullptr;
    Vue m_vue = Vue::aucune;

    QPointer<CarteBancaireDessinee> m_carte;
    QPointer<QWidget> m_avisGel;
    QPointer<QWidget> m_lignes;
    QPointer<BlocRevelationCarte> m_bloc;
    // What the rows show, so that a redraw with the same values leaves them alone.
    std::optional<CarteBancaire> m_carteDesLignes;
};
