#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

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

// Text in the design's family at a size in logical pixels (rounded to a whole pixel, as Qt
// lays text out: 13.5 gives 14), a CSS weight (400 regular, 500 medium, 600 semi-bold, 700 bold, 800 extra-bold) and a
// letter spacing in pixels.
QFont policeTexte(qreal taillePixels, int poids = 400, qreal espacement = 0,
                  const QString &famille = QStringLiteral("Segoe UI"));

// An icon drawn from the icon font's glyph at whatever size and device ratio it is asked for,
// so it stays sharp on HiDPI screens. Disabled mode draws the colour at 38 %.
QIcon iconePolice(const QString &nom, QRgb couleur);

// The colour as a style sheet writes it: "#AARRGGBB".
QString couleurCss(QRgb couleur);

// The window's look. The style sheet reads three dynamic properties, to be set before the
// widget is first shown (or followed by repolir()):
//   QPushButton "variante": "rempli" (filled gold), "contour" (outlined, light gold),
//               "texte" (text button, gold; also the look of a button without the property).
//   QPushButton "ton": "erreur" (red) or "info" (cyan) text, for a button inside a banner.
//   QFrame "classe": "carte" (surface card), "barreApplication" (header bar),
//               "separateur" (1-pixel divider), "avis" (transient notice).
struct ThemeVelmarin {
    QPalette palette;
    QFont police;             // the application's default text
    QFont policeBoutons;      // every push button's label
    QString feuilleDeStyle;

    // Sets the style, the palette, the fonts and the style sheet on the whole application.
    void appliquer(QApplication &application) const;
};

ThemeVelmarin themeVelmarin();

// Makes the style sheet read a dynamic property again after it changed on a visible widget.
void repolir(QWidget *widget);
