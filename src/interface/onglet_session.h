/*
 * Declares a tab fed through definir; the state answer and the profile are separately optional, so
 * either may be absent alone.
 */
#pragma once

#include "modeles.h"

#include <QJsonObject>
#include <QWidget>

#include <optional>

class OngletSession : public QWidget
{
    Q_OBJECT
public:
    explicit OngletSession(QWidget *parent = nullptr);

    void definir(const std::optional<QJsonObject> &reponseEtat, const std::optional<Profil> &profil,
                 bool chargement);

signals:
    void actualiser();
};
