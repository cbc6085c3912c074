#pragma once

// Helpers for tests of screens: a themed window to show widgets in, what the window shows at a
// widget's place, and colour searches on those pixels.

#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "focus_de_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ecran {

// A colour at alpha a over an opaque background, as the screen shows it.
inline QRgb sur(QRgb couleur, double alpha, QRgb fond = Palette::marineProfond)
{
    const auto canal = [&](int c, int f) { return qRound(c * alpha + f * (1 - alpha)); };
    return qRgb(canal(qRed(couleur), qRed(fond)), canal(qGreen(couleur), qGreen(fond)),
                canal(qBlue(couleur), qBlue(fond)));
}

// What the window shows where the widget lies (its parents' backgrounds included).
inline QImage image(const QWidget *widget)
{
    QWidget *fenetre = widget->window();
    const QRect zone(widget->mapTo(fenetre, QPoint(0, 0)), widget->size());
    return fenetre->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the zone (the whole image when empty) lie within tolerance of the colour.
inline int compter(const QImage &img, QRgb couleur, int tolerance = 6, QRect zone = {})
{
    if (zone.isEmpty())
        zone = img.rect();
    zone &= img.rect();
    int n = 0;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x)
            n += proche(img.pixel(x, y), couleur, tolerance) ? 1 : 0;
    return n;
}

// WCAG's relative luminance and contrast ratio (1 to 21) of two opaque colours.
inline double luminance(QRgb couleur)
{
    const auto lineaire = [](int canal) {
        const double c = canal / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineaire(qRed(couleur)) + 0.7152 * lineaire(qGreen(couleur)) + 0.0722 * lineaire(qBlue(couleur));
}

inline double contraste(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline QByteArray decrire(QRgb lu, QRgb attendu)
{
    return QStringLiteral("read %1, expected %2").arg(couleurCss(lu), couleurCss(attendu)).toUtf8();
}

// How a drawing made now differs from one made elsewhere (a committed file, another machine). Qt picks
// its SIMD paths at run time, so another processor rounds some channels one or two levels apart; a real
// change (a shape moved by a pixel, another colour) moves a channel further. Compare with a tolerance
// of toleranceProcesseur per channel, alpha included, never byte for byte.
inline constexpr int toleranceProcesseur = 2;

struct EcartImages {
    int pixelsHorsTolerance = 0; // pixels with a channel further apart than the tolerance
    int pixelsDifferents = 0;    // pixels that differ at all
    int ecartMaximal = 0;        // the largest channel difference
    QPoint premier{-1, -1};      // the first pixel out of tolerance
};

inline EcartImages comparer(const QImage &lue, const QImage &attendue, int tolerance)
{
    EcartImages ecart;
    const QImage a = lue.convertToFormat(QImage::Format_ARGB32);
    const QImage b = attendue.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({qAbs(qAlpha(p) - qAlpha(q)), qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                    qAbs(qBlue(p) - qBlue(q))});
            ecart.ecartMaximal = std::max(ecart.ecartMaximal, d);
            ecart.pixelsDifferents += d > 0;
            if (d > tolerance && ecart.pixelsHorsTolerance++ == 0)
                ecart.premier = QPoint(x, y);
        }
    return ecart;
}

inline QByteArray decrire(const EcartImages &e)
{
    return QStringLiteral("%1 pixels beyond tolerance (first at %2,%3), %4 differ, largest channel difference %5")
        .arg(e.pixelsHorsTolerance).arg(e.premier.x()).arg(e.premier.y()).arg(e.pixelsDifferents).arg(e.ecartMaximal)
        .toUtf8();
}

// A themed top-level window holding one widget, shown at the given size.
struct Fenetre {
    std::unique_ptr<QWidget> hote = std::make_unique<QWidget>();

    template <typename W> W *montrer(W *widget, QSize taille = {480, 820})
    {
        auto *pile = new QVBoxLayout(hote.get());
        pile->setContentsMargins(0, 0, 0, 0);
        pile->addWidget(widget);
        hote->resize(taille);
        hote->show();
        if (!QTest::qWaitForWindowExposed(hote.get()))
            return nullptr;
        return widget;
    }
};

// The text of the Libelle of that name under parent, or a null text when there is none.
inline QString texte(const QObject *parent, const QString &nom)
{
    const auto *libelle = parent->findChild<Libelle *>(nom);
    return libelle ? libelle->texte() : QString();
}

// Every visible text under a widget, labels and buttons alike.
inline QStringList textesDe(const QWidget *racine)
{
    QStringList textes;
    for (const QLabel *libelle : racine->findChildren<QLabel *>())
        if (libelle->isVisibleTo(racine))
            textes << libelle->text();
    for (const QAbstractButton *bouton : racine->findChildren<QAbstractButton *>())
        if (bouton->isVisibleTo(racine))
            textes << bouton->text();
    return textes;
}

// Every text any label under a widget holds, shown or not, a Libelle's as written: where a secret must
// be nowhere at all.
inline QStringList tousLesTextes(const QWidget *racine)
{
    QStringList textes;
    for (const QLabel *label : racine->findChildren<QLabel *>())
        textes << label->text();
    for (const Libelle *libelle : racine->findChildren<Libelle *>())
        textes << libelle->texte();
    return textes;
}

} // namespace ecran

#define VERIFIER_COULEUR(lu, attendu, tolerance) \
    QVERIFY2(ecran::proche((lu), (attendu), (tolerance)), ecran::decrire((lu), (attendu)).constData())

// Two drawings of one scene, the same within another processor's rounding (see ecran::comparer).
#define VERIFIER_IMAGES_PROCHES(lue, attendue)                                                         \
    do {                                                                                               \
        const QImage lue_ = (lue), attendue_ = (attendue);                                             \
        QCOMPARE(lue_.size(), attendue_.size());                                                       \
        const ecran::EcartImages ecart_ = ecran::comparer(lue_, attendue_, ecran::toleranceProcesseur); \
        QVERIFY2(ecart_.pixelsHorsTolerance == 0, ecran::decrire(ecart_).constData());                 \
    } while (false)
