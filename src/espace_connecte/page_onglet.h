#pragma once

// The vertical scrolling page the session and profile tabs draw in.

#include <QScrollArea>

class QVBoxLayout;

// Margins of a tab's column inside its page.
inline constexpr QMargins margesOnglet{16, 16, 16, 24};
// On a wide window the column, margins included, stays this wide and centred: rows whose
// label and value sit at opposite ends stay readable.
inline constexpr int largeurMaximaleOnglet = 752;

// Where the column starts in a view of that width.
inline int retraitColonne(int largeurVue)
{
    return largeurVue > largeurMaximaleOnglet ? (largeurVue - largeurMaximaleOnglet) / 2 : 0;
}

// A frameless scroll area over the window's background, scrolling vertically only. Assistive
// technologies see it named after its accessible name: a pane that says it scrolls when it is a
// Tab stop of its own (it holds no control), else the tab's page.
QScrollArea *nouvellePageDefilante(QWidget *parent);

// A page's content: a column with the tab's margins and no spacing (gaps are added by hand),
// at most largeurMaximaleOnglet wide and centred. Gives the page's widget; *pile is the
// column's layout.
QWidget *nouvelleColonne(QVBoxLayout **pile);

// Puts the column in the page in place of the previous one (deleted), keeping the scroll
// position as far as the new column allows. The page is a Tab stop only when the column holds
// no control that Tab reaches: otherwise Tab goes from control to control and the page follows.
void remplacerColonne(QScrollArea *page, QWidget *colonne);
