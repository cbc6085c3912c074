/*
 * Declares a tab fed through definir, where the profile may be absent but pouvoirs must be given.
 */
#pragma once

#include "modeles.h"

#include <QWidget>

#include <optional>

class Ouverture;

class OngletProfil : public QWidget
{
    Q_OBJECT
public:
    explicit OngletProfil(Ouverture &ouverture, QWidget *parent = nullptr);

    void definir(const std::optional<Profil> &profil, const Pouvoirs &pouvoirs);

signals:
    void sortir();
};
