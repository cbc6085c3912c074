/*
 * Declares a tab fed through definir, whose optional list separates absent data from an empty
 * list.
 */
#pragma once

#include "modeles.h"

#include <QList>
#include <QWidget>

#include <optional>

class OngletMarche : public QWidget
{
    Q_OBJECT
public:
    explicit OngletMarche(QWidget *parent = nullptr);

    void definir(const std::optional<QList<Instrument>> &instruments, bool chargement);
};
