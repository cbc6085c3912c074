#pragma once

// The one place that knows every screen: which one the root shows for each opening step.

#include "ecrans_ouverture/ecran_verification.h"
#include "noyau/application.h"

// The program's own table; delaiAvantContinuer is the verification screen's delay.
TableDesEcrans tableDesEcrans(std::chrono::milliseconds delaiAvantContinuer = delaiAvantContinuerParDefaut);
