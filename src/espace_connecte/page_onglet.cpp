#include "espace_connecte/page_onglet.h"

#include <QHBoxLayout>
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
    page->setWidget(colonne);
    // setWidget has already sized the range from the column's hints.
    page->verticalScrollBar()->setValue(position);
}
