#pragma once

// The first tab: the member's simulated investment session as the server computed it.

#include "donnees/modeles.h"

#include <QJsonObject>
#include <QWidget>

#include <optional>

class AnneauDeProgression;
class QScrollArea;
class QStackedLayout;
class TireePourActualiser;
class Vide;

// Shows one of three pages: "attenteSession" (the first load), "videSession" (no answer, with
// "Réessayer") or "tableauSession" (the scrolling dashboard). definir() rebuilds the dashboard
// only when the "bord" or the currency changed; the scroll position survives. Pulling the
// dashboard down past its top, or "Réessayer", emits actualiser(); the pull's ring turns until
// a definir() with chargement false follows one with chargement true.
class OngletSession : public QWidget
{
    Q_OBJECT
public:
    explicit OngletSession(QWidget *parent = nullptr);

    void definir(const std::optional<QJsonObject> &reponseEtat, const std::optional<Profil> &profil,
                 bool chargement);

signals:
    void actualiser();

private:
    void suivreChargement(bool chargement);
    void surTiree();

    QStackedLayout *m_pages;
    QWidget *m_attente;
    Vide *m_vide;
    QScrollArea *m_tableau;
    TireePourActualiser *m_tiree;
    std::optional<QJsonObject> m_bord;
    QString m_devise;
    bool m_chargementVu = false;
};
