#pragma once

#include <optional>

class QKeyEvent;

// The digit a key press stands for, or nothing. The main row's keys count by their physical
// place, with or without Shift, whatever character the layout puts on them (a French AZERTY
// row gives « & » for 1 without Shift, a QWERTY Shift+7 gives « & » too and stays a 7); the
// numeric pad's keys by the digit they give with Num Lock on. Ctrl, Alt, AltGr or Meta held
// make it no digit: those are shortcuts or other characters.
std::optional<int> chiffreDeLaTouche(const QKeyEvent &evenement);
