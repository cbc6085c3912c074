#pragma once

// The window's registration for the session's change messages, as the tests see it.

#include <QList>

namespace sessionwindows {

// Every native window handle registered with WTSRegisterSessionNotification so far, in order, with
// whether the call succeeded.
struct Inscription
{
    quintptr fenetre = 0;
    bool reussie = false;
};
QList<Inscription> inscriptions();

// The message numbers, for the tests that post them.
constexpr unsigned int messageSession = 0x02B1;   // WM_WTSSESSION_CHANGE
constexpr unsigned int messageEnergie = 0x0218;   // WM_POWERBROADCAST
constexpr unsigned long sessionVerrouillee = 0x7; // WTS_SESSION_LOCK
constexpr unsigned long consoleDeconnectee = 0x2; // WTS_CONSOLE_DISCONNECT
constexpr unsigned long distanteDeconnectee = 0x4; // WTS_REMOTE_DISCONNECT
constexpr unsigned long miseEnVeille = 0x4;       // PBT_APMSUSPEND

} // namespace sessionwindows
