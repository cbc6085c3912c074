#pragma once

// Helpers for tests of the keyboard focus: Tab pressed as the user presses it, and the focus ring
// looked for on the window's pixels. Included by ecran_de_test.h; on its own where a test has
// names of its own that the screens' headers would hide.

#include "commun/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QList>
#include <QTest>
#include <QWidget>

namespace ecran {

inline bool proche(QRgb lu, QRgb attendu, int tolerance)
{
    return qAbs(qRed(lu) - qRed(attendu)) <= tolerance && qAbs(qGreen(lu) - qGreen(attendu)) <= tolerance
        && qAbs(qBlue(lu) - qBlue(attendu)) <= tolerance;
}

inline bool proche(const QColor &lu, const QColor &attendu, int tolerance)
{
    return proche(lu.rgb(), attendu.rgb(), tolerance);
}

// Tab, pressed as the user presses it, until the control has the focus: the focus ring shows only
// to someone working with the keyboard. False when Tab never reaches it.
inline bool tabulerJusqua(const QWidget *cible, int limite = 80)
{
    for (int i = 0; i < limite && !cible->hasFocus(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : cible->window(), Qt::Key_Tab);
    }
    return cible->hasFocus();
}

// The widgets Tab stops on, pressed as the user presses it, from the focused one round the window
// and back to it (at most limite presses).
inline QList<QWidget *> tourDeTabulation(int limite = 80)
{
    QList<QWidget *> arrets;
    QWidget *depart = QApplication::focusWidget();
    if (!depart)
        return arrets;
    arrets << depart;
    for (int i = 0; i < limite; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == depart)
            break;
        arrets << focus;
    }
    return arrets;
}

// Along a line of pixels (from depart, longueur steps of pas): how many separate runs of pixels
// differ between two images of the same place. One outline that appears is one run.
inline int traitsChanges(const QImage &avant, const QImage &apres, QPoint depart, QPoint pas, int longueur,
                         int tolerance = 8)
{
    int traits = 0;
    bool dansUnTrait = false;
    for (int i = 0; i < longueur; ++i) {
        const QPoint p = depart + i * pas;
        const bool change = avant.rect().contains(p) && !proche(avant.pixel(p), apres.pixel(p), tolerance);
        traits += change && !dansUnTrait ? 1 : 0;
        dansUnTrait = change;
    }
    return traits;
}

// What the window shows around the control, marge pixels past each of its sides.
inline QImage autourDe(const QWidget *controle, int marge = 12)
{
    QWidget *fenetre = controle->window();
    const QRect zone(controle->mapTo(fenetre, QPoint(-marge, -marge)), controle->size() + QSize(2 * marge, 2 * marge));
    return fenetre->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
}

// For two images from autourDe (before and after the focus came): on each side of the control,
// top, bottom, left, right, the runs of changed pixels along the line that crosses the middle of
// that side from marge pixels inside the control to marge - 2 outside.
inline QList<int> traitsSurLesCotes(const QImage &avant, const QImage &apres, int marge = 12)
{
    const QRect bord = avant.rect().adjusted(marge, marge, -marge, -marge);
    const struct { QPoint bord; QPoint pas; } cotes[] = {
        {QPoint(bord.center().x(), bord.top()), QPoint(0, -1)},
        {QPoint(bord.center().x(), bord.bottom()), QPoint(0, 1)},
        {QPoint(bord.left(), bord.center().y()), QPoint(-1, 0)},
        {QPoint(bord.right(), bord.center().y()), QPoint(1, 0)},
    };
    QList<int> traits;
    for (const auto &cote : cotes)
        traits << traitsChanges(avant, apres, cote.bord - (marge - 1) * cote.pas, cote.pas, 2 * marge - 2);
    return traits;
}

// How many pixels of the window the keyboard focus changes: the window as shown, against the same
// window with the focus taken away for a moment (nothing runs in between). Zero means no focus
// ring, nor any other mark of the focus, anywhere.
inline int pixelsDuFocus(QWidget *fenetre, QImage *avecLeFocus = nullptr)
{
    const QImage avec = fenetre->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QWidget *focus = QApplication::focusWidget();
    if (focus)
        focus->clearFocus();
    const QImage sans = fenetre->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    if (avecLeFocus)
        *avecLeFocus = avec;
    int differents = 0;
    for (int y = 0; y < avec.height(); ++y)
        for (int x = 0; x < avec.width(); ++x)
            differents += avec.pixel(x, y) != sans.pixel(x, y) ? 1 : 0;
    return differents;
}

// Whether the window draws the focus ring round the control: on each side of it that the window
// shows (inside the scroll areas it lies in), a gold line 2 or 3 pixels thick within 10 pixels of
// its edge, with something else on both sides of the line.
inline bool anneauAutour(const QWidget *controle)
{
    QWidget *fenetre = controle->window();
    const QImage pixels = fenetre->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect bord(controle->mapTo(fenetre, QPoint(0, 0)), controle->size());
    QRect montre = pixels.rect();
    for (const QWidget *p = controle->parentWidget(); p && p != fenetre; p = p->parentWidget()) {
        if (const auto *zone = qobject_cast<const QAbstractScrollArea *>(p))
            montre &= QRect(zone->viewport()->mapTo(fenetre, QPoint(0, 0)), zone->viewport()->size());
    }
    const struct { QPoint depart; QPoint pas; } cotes[] = {
        {QPoint(bord.center().x(), bord.top() - 1), QPoint(0, -1)},
        {QPoint(bord.center().x(), bord.bottom() + 1), QPoint(0, 1)},
        {QPoint(bord.left() - 1, bord.center().y()), QPoint(-1, 0)},
        {QPoint(bord.right() + 1, bord.center().y()), QPoint(1, 0)},
    };
    int vus = 0;
    for (const auto &cote : cotes) {
        if (!montre.contains(cote.depart + 9 * cote.pas) || !montre.contains(cote.depart))
            continue;
        ++vus;
        int debut = -1, epaisseur = 0;
        for (int d = 0; d < 10; ++d) {
            const bool or_ = proche(pixels.pixel(cote.depart + d * cote.pas), Palette::or_, 16);
            if (or_ && debut < 0)
                debut = d;
            else if (!or_ && debut >= 0)
                break;
            epaisseur += or_ ? 1 : 0;
        }
        if (debut < 0 || epaisseur < 2 || epaisseur > 3 || debut + epaisseur >= 10)
            return false;
    }
    return vus > 0;
}

} // namespace ecran
