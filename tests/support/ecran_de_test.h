#pragma once

// Helpers for tests of screens: a themed window to show widgets in, what the window shows at a
// widget's place, and colour searches on those pixels.

#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace ecran {

// A colour at alpha a over an opaque background, as the screen shows it.
inline QRgb sur(QRgb couleur, double alpha, QRgb fond = Palette::marineProfond)
{
    const auto canal = [&](int c, int f) { return qRound(c * alpha + f * (1 - alpha)); };
    return qRgb(canal(qRed(couleur), qRed(fond)), canal(qGreen(couleur), qGreen(fond)),
                canal(qBlue(couleur), qBlue(fond)));
}

inline bool proche(QRgb lu, QRgb attendu, int tolerance)
{
    return qAbs(qRed(lu) - qRed(attendu)) <= tolerance && qAbs(qGreen(lu) - qGreen(attendu)) <= tolerance
        && qAbs(qBlue(lu) - qBlue(attendu)) <= tolerance;
}

inline bool proche(const QColor &lu, const QColor &attendu, int tolerance)
{
    return proche(lu.rgb(), attendu.rgb(), tolerance);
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

inline QByteArray decrire(QRgb lu, QRgb attendu)
{
    return QStringLiteral("read %1, expected %2").arg(couleurCss(lu), couleurCss(attendu)).toUtf8();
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

} // namespace ecran

#define VERIFIER_COULEUR(lu, attendu, tolerance) \
    QVERIFY2(ecran::proche((lu), (attendu), (tolerance)), ecran::decrire((lu), (attendu)).constData())
