#include "commun/chiffres_clavier.h"

#include <QKeyEvent>

namespace {

// The physical keys 1, 2, … 9, 0 of the main row, as the platform numbers them: X11 and Wayland
// give the XKB key code (the evdev code plus 8), Windows the set-1 scan code.
#ifdef Q_OS_WIN
constexpr quint32 codeDuUn = 0x02;
#else
constexpr quint32 codeDuUn = 10;
#endif

std::optional<int> chiffreDeLaRangee(quint32 code)
{
    if (code < codeDuUn || code > codeDuUn + 9)
        return std::nullopt;
    return int((code - codeDuUn + 1) % 10);
}

} // namespace

std::optional<int> chiffreDeLaTouche(const QKeyEvent &evenement)
{
    const Qt::KeyboardModifiers autres = evenement.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (autres != Qt::NoModifier)
        return std::nullopt;
    const bool pave = evenement.modifiers() & Qt::KeypadModifier;
    // The numeric pad never shares the main row's codes; without Num Lock it gives arrows and
    // such, which are not digits.
    if (!pave) {
        if (const std::optional<int> chiffre = chiffreDeLaRangee(evenement.nativeScanCode()))
            return chiffre;
    }
    // The pad, and a digit that comes with no physical key (an on-screen keyboard, an input
    // method, a key event made by another program) or from a key elsewhere on some layout.
    if (evenement.key() >= Qt::Key_0 && evenement.key() <= Qt::Key_9)
        return evenement.key() - Qt::Key_0;
    return std::nullopt;
}
