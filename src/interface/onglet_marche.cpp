/*
 * Builds a plain widget; definir keeps nothing of its arguments.
 */
#include "interface/onglet_marche.h"

OngletMarche::OngletMarche(QWidget *parent) : QWidget(parent) {}

void OngletMarche::definir(const std::optional<QList<Instrument>> &, bool) {}
