#include "noyau/ecran_ouverture_base.h"

// Out of line so the class's virtual table lives in one object file.
EcranOuverture::~EcranOuverture() = default;
