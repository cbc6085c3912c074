#include "espace_connecte/page_onglet.h"

#include "commun/defilement_stable.h"
#include "commun/fabrique_accessible.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString pageADefiler = QStringLiteral("page à faire défiler");
const QString pageSansNom = QStringLiteral("Page à faire défiler");

class PageDefilante : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;
};

// Qt shows a scroll area as a nameless "filler". A page says what it is, named after its tab.
// A page of text alone takes the keyboard itself: a pane that says it scrolls and which keys
// scroll it, read whole when it takes the focus. A page that holds controls is only where the
// focused control lies: it is the tab's page, said by the tab's name as the focus enters it. As
// a pane, a screen reader would read out, on every entry, those of its texts that are long
// enough and no control's label, a dump with the figures left out.
class PageAccessible : public QAccessibleWidget
{
public:
    explicit PageAccessible(PageDefilante *page) : QAccessibleWidget(page, QAccessible::Pane) {}

    QAccessible::Role role() const override { return arret() ? QAccessible::Pane : QAccessible::PropertyPage; }

    QString text(QAccessible::Text quoi) const override
    {
        const bool arret = this->arret();
        if (quoi == QAccessible::Name) {
            const QString nom = widget()->accessibleName();
            if (!arret)
                return nom;
            return nom.isEmpty() ? pageSansNom : nom + QStringLiteral(", ") + pageADefiler;
        }
        if (quoi == QAccessible::Description && arret)
            return QStringLiteral("Les flèches et les touches Page précédente et Page suivante la font défiler.");
        return QAccessibleWidget::text(quoi);
    }

private:
    bool arret() const { return widget()->focusPolicy() & Qt::TabFocus; }
};

// Whether Tab can stop on something inside the column.
bool tientUnControle(const QWidget *colonne)
{
    const QList<QWidget *> enfants = colonne->findChildren<QWidget *>();
    return std::any_of(enfants.cbegin(), enfants.cend(), [colonne](const QWidget *enfant) {
        return (enfant->focusPolicy() & Qt::TabFocus) && enfant->isVisibleTo(colonne);
    });
}

} // namespace

QScrollArea *nouvellePageDefilante(QWidget *parent)
{
    installerAccessibilite<PageDefilante, PageAccessible>();
    auto *page = new PageDefilante(parent);
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->viewport()->setAutoFillBackground(false);
    // Over the column's right margin: a page that scrolls is as wide as one that does not.
    defilementStable(page);
    // No stop until a column says otherwise (remplacerColonne).
    page->setFocusPolicy(Qt::NoFocus);
    return page;
}

QWidget *nouvelleColonne(QVBoxLayout **pile)
{
    auto *contenu = new QWidget;
    auto *colonne = new QWidget(contenu);
    colonne->setMaximumWidth(largeurMaximaleOnglet);
    QSizePolicy politique = colonne->sizePolicy();
    politique.setHorizontalPolicy(QSizePolicy::Expanding);
    colonne->setSizePolicy(politique);
    *pile = new QVBoxLayout(colonne);
    (*pile)->setContentsMargins(margesOnglet);
    (*pile)->setSpacing(0);
    // The column takes every pixel up to its maximum; the side stretches share the rest.
    auto *rangee = new QHBoxLayout(contenu);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    rangee->addStretch(1);
    rangee->addWidget(colonne, 1000);
    rangee->addStretch(1);
    return contenu;
}

void remplacerColonne(QScrollArea *page, QWidget *colonne)
{
    const int position = page->verticalScrollBar()->value();
    // Tab goes to controls, not containers: the page follows the focused control, and Page Up
    // and Page Down reach it from any of them. Only a page of text alone takes the focus, or the
    // keyboard could not scroll it.
    page->setFocusPolicy(tientUnControle(colonne) ? Qt::NoFocus : Qt::StrongFocus);
    page->setWidget(colonne);
    // setWidget has already sized the range from the column's hints.
    page->verticalScrollBar()->setValue(position);
}
