/*
 * Builds a plain widget; definir keeps nothing of its arguments.
 */
#include "interface/onglet_profil.h"

#include "ouverture.h"

OngletProfil::OngletProfil(Ouverture &, QWidget *parent) : QWidget(parent) {}

void OngletProfil::definir(const std::optional<Profil> &, const Pouvoirs &) {}
