#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The palette, as 0xAARRGGBB.
namespace Palette {
inline constexpr QRgb marineProfond = 0xFF0A1931;
inline constexpr QRgb marine = 0xFF0F2245;
inline constexpr QRgb marineClair = 0xFF14294F;
inline constexpr QRgb or_ = 0xFFD4AF37;
inline constexpr QRgb orClair = 0xFFE8C766;
inline constexpr QRgb blancCasse = 0xFFE9EEF7;
inline constexpr QRgb creme = 0xFFFFF8E7;
inline constexpr QRgb grisBleu = 0xFFA9B7CE;
inline constexpr QRgb grisBleuAttenue = 0xFF7C8CA6;
inline constexpr QRgb rouge = 0xFFEF4444;
inline constexpr QRgb ambre = 0xFFF59E0B;
inline constexpr QRgb cyan = 0xFF06B6D4;
inline constexpr QRgb orFin = 0x38D4AF37;
} // namespace Palette

// A colour with its alpha replaced (not multiplied), as the drawings expect.
inline QColor avecAlpha(QRgb couleur, double alpha)
{
    QColor c = QColor::fromRgba(couleur);
    c.setAlphaF(alpha);
    return c;
}

// Loads the embedded fonts (icons) and maps the design's families onto the installed ones.
// Idempotent; the application calls it once, tests may call it freely.
void chargerPolices();

// The Material Icons font at a pixel size. Icons are written by their ligature name
// ("arrow_back", "backspace"), which the font turns into the glyph.
QFont policeIcones(qreal taillePixels);
