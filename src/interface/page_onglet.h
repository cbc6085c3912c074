#pragma once

// The vertical scrolling page the session and profile tabs draw in.

#include <QScrollArea>

class QVBoxLayout;

// Margins of a tab's column inside its page.
inline constexpr QMargins margesOnglet{16, 16, 16, 24};

// A frameless scroll area over the window's background, scrolling vertically only.
QScrollArea *nouvellePageDefilante(QWidget *parent);

// A column for a page, with the tab's margins and no spacing: gaps are added by hand.
QWidget *nouvelleColonne(QVBoxLayout **pile);

// Puts the column in the page in place of the previous one (deleted), keeping the scroll
// position as far as the new column allows.
void remplacerColonne(QScrollArea *page, QWidget *colonne);
