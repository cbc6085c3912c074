#pragma once

#include <QString>

class QStyle;

// The pieces of themeVelmarin() that are not values: the style sheet and the widget style
// (Fusion, with the check box drawn in the design's colours).
QString feuilleDeStyleVelmarin();
QStyle *creerStyleVelmarin();
