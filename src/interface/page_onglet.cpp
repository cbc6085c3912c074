/*
 * Creates the scrolling page and its column, and swaps columns while keeping the reader's place. A
 * column starts without a parent and belongs to the page once remplacerColonne sets it.
 */
#include "interface/page_onglet.h"

#include <QScrollBar>
#include <QVBoxLayout>

QScrollArea *nouvellePageDefilante(QWidget *parent)
{
    auto *page = new QScrollArea(parent);
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->viewport()->setAutoFillBackground(false);
    return page;
}

QWidget *nouvelleColonne(QVBoxLayout **pile)
{
    auto *colonne = new QWidget;
    colonne->setAutoFillBackground(false);
    *pile = new QVBoxLayout(colonne);
    (*pile)->setContentsMargins(margesOnglet);
    (*pile)->setSpacing(0);
    return colonne;
}

void remplacerColonne(QScrollArea *page, QWidget *colonne)
{
    // Read before setWidget, which deletes the old column and changes the range. The bar clamps
    // the restored value: 400 becomes 250 if the new maximum is 250.
    const int position = page->verticalScrollBar()->value();
    page->setWidget(colonne);
    // setWidget has already sized the range from the column's hints.
    page->verticalScrollBar()->setValue(position);
}
