#pragma once

// The dashboard column of the session tab, drawn from the "bord" member of "/api/etat".

#include <QJsonObject>
#include <QString>
#include <QWidget>

// One open position: name or symbol, "symbol · quantity part(s)", its value and, when the
// server gives one, its unrealised gain or loss. Children: "titrePosition", "lignePosition",
// "valeurPosition", "plusValuePosition" (only when given).
class LignePosition : public QWidget
{
    Q_OBJECT
public:
    LignePosition(const QJsonObject &position, const QString &devise, QWidget *parent = nullptr);
};

// The whole column, top to bottom: equity, the day's and overall results, cash and positions'
// value, the bar toward the million (only with a target above zero), the positions (or
// "aucunePosition"), fees and taxes, the notice "avisSimulation". Every amount in devise.
QWidget *construireTableauSession(const QJsonObject &bord, const QString &devise);
