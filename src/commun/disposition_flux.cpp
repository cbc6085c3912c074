/*
 * Breaks a run of items into centred lines that fit the width given, passing over items that
 * report themselves empty. disposer() does the line breaking both for measuring and for placing,
 * so heightForWidth() promises the height that setGeometry() then fills at the same width. The two
 * size hints give the extremes around it: all on one line, or no narrower than the widest item.
 */
#include "commun/disposition_flux.h"

#include <QWidget>

#include <algorithm>

DispositionFlux::DispositionFlux(QWidget *parent, int ecartHorizontal, int ecartVertical)
    : DispositionAElements(parent), m_ecartHorizontal(ecartHorizontal), m_ecartVertical(ecartVertical)
{
    setContentsMargins(0, 0, 0, 0);
}

QSize DispositionFlux::sizeHint() const
{
    // Everything on one line, as wide as it would like to be.
    int largeur = 0;
    int hauteur = 0;
    int visibles = 0;
    for (const QLayoutItem *element : elements()) {
        if (element->isEmpty())
            continue;
        const QSize taille = element->sizeHint();
        largeur += taille.width();
        hauteur = std::max(hauteur, taille.height());
        ++visibles;
    }
    // Gaps lie between visible items only; the test keeps a layout with none from subtracting a
    // gap.
    if (visibles > 1)
        largeur += (visibles - 1) * m_ecartHorizontal;
    const QMargins m = contentsMargins();
    return {largeur + m.left() + m.right(), hauteur + m.top() + m.bottom()};
}

QSize DispositionFlux::minimumSize() const
{
    // One item a line: as narrow as the widest item.
    QSize minimum;
    for (const QLayoutItem *element : elements())
        if (!element->isEmpty())
            minimum = minimum.expandedTo(element->minimumSize());
    const QMargins m = contentsMargins();
    return minimum + QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool DispositionFlux::hasHeightForWidth() const
{
    return true;
}

int DispositionFlux::heightForWidth(int largeur) const
{
    return disposer(QRect(0, 0, largeur, 0), false);
}

Qt::Orientations DispositionFlux::expandingDirections() const
{
    return {};
}

void DispositionFlux::setGeometry(const QRect &zone)
{
    QLayout::setGeometry(zone);
    disposer(zone, true);
}

int DispositionFlux::disposer(const QRect &zone, bool placer) const
{
    const QMargins m = contentsMargins();
    const QRect interieur = zone.marginsRemoved(m);
    const int disponible = std::max(0, interieur.width());

    struct Ligne {
        QList<QPair<QLayoutItem *, QSize>> elements;
        int largeur = 0;
        int hauteur = 0;
    };
    QList<Ligne> lignes;
    for (QLayoutItem *element : elements()) {
        if (element->isEmpty())
            continue;
        QSize taille = element->sizeHint();
        // An item wider than the whole line gets the line's width rather than overflowing it.
        taille.setWidth(std::min(taille.width(), disponible));
        const int ajout = taille.width();
        // A new line starts when the gap and the item together would pass the width. With 100
        // available, gaps of 10 and items 40, 40 and 30 wide, the first two take 90; the third
        // would make 130, so it opens a second line.
        if (lignes.isEmpty() || (!lignes.last().elements.isEmpty()
                                 && lignes.last().largeur + m_ecartHorizontal + ajout > disponible))
            lignes.append(Ligne{});
        Ligne &ligne = lignes.last();
        ligne.largeur += (ligne.elements.isEmpty() ? 0 : m_ecartHorizontal) + ajout;
        ligne.hauteur = std::max(ligne.hauteur, taille.height());
        ligne.elements.append({element, taille});
    }

    int y = interieur.top();
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const Ligne &ligne = lignes.at(i);
        if (placer) {
            // In that example the first line starts 5 in from the left and the second 35.
            int x = interieur.left() + (disponible - ligne.largeur) / 2;
            for (const auto &[element, taille] : ligne.elements) {
                // Items of one line share its middle.
                const int haut = y + (ligne.hauteur - taille.height()) / 2;
                element->setGeometry(QRect(QPoint(x, haut), taille));
                x += taille.width() + m_ecartHorizontal;
            }
        }
        y += ligne.hauteur + (i + 1 < lignes.size() ? m_ecartVertical : 0);
    }
    // Counted from the top of the zone, so measuring at 0 and placing lower down agree; with
    // nothing visible only the margins remain.
    return y - interieur.top() + m.top() + m.bottom();
}
