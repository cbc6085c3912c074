#pragma once

// Small widgets every screen uses: styled text, icon glyphs and tinted rounded boxes.

#include "commun/disposition_a_elements.h"
#include "commun/fabrique_accessible.h"
#include "commun/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QTextLayout>
#include <QWidget>

// How one text is drawn. Sizes are logical pixels; hauteurLigne is a multiple of the size
// (0 keeps the font's own line height).
struct StyleTexte {
    qreal taille = 14;
    int poids = 400;
    QRgb couleur = Palette::blancCasse;
    qreal hauteurLigne = 0;
    qreal espacement = 0;
    Qt::Alignment alignement = Qt::AlignLeft;
};

// A wrapping label whose size hint is its text's natural width, so a label centred in a
// column hugs its text and wraps only when the column is narrower. It lays its text out and
// paints it itself: a word longer than the line breaks anywhere (QLabel cannot break inside a
// word, and one long word from the server made a whole column wider than the window). Each
// width is laid out once; its accessible name is its text. A selectable label (setText-
// InteractionFlags) is left to QLabel, whose selection it needs.
class Libelle : public QLabel
{
    Q_OBJECT
public:
    Libelle(const QString &texte, const StyleTexte &style, QWidget *parent = nullptr);

    void definirTexte(const QString &texte);
    QString texte() const { return text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int largeur) const override;

protected:
    void changeEvent(QEvent *evenement) override;
    void paintEvent(QPaintEvent *evenement) override;

private:
    bool selectionnable() const;
    // The layout of the text in lines of that width (pixels inside the margins), kept until the
    // width, the text or the font changes; gives the height it takes.
    int disposer(int largeurLigne) const;
    int margesHorizontales() const;
    int margesVerticales() const;
    void oublierMesures() const;
    // Forgets the measures when the text, the alignment or the margin changed behind
    // definirTexte's back (QLabel's setters send no event).
    void verifierMesures() const;

    StyleTexte m_style;
    mutable QTextLayout m_disposition;
    mutable int m_largeurDisposee = -1;
    mutable int m_hauteurDisposee = 0;
    // Layouts ask the same measures many times per pass.
    mutable QSize m_indication;
    mutable QSize m_minimum;
    mutable QHash<int, int> m_hauteurs;
    mutable QString m_texteMesure;
    mutable Qt::Alignment m_alignementMesure;
    mutable int m_margeMesuree = 0;
};

// A glyph of the icon font. Its text is the glyph's ligature name ("error_outline"), which a
// screen reader would read out: it is exposed as an image whose name is only the accessible
// name given to it (none for a decorative icon).
class IconeGlyphe : public QLabel
{
    Q_OBJECT
public:
    explicit IconeGlyphe(const QString &nom, QWidget *parent = nullptr);
};

// One icon glyph of the icon font, taille pixels square, in the given colour.
QLabel *iconeTexte(const QString &nom, qreal taille, QRgb couleur, QWidget *parent = nullptr);

// A name's initial in gold on a lighter navy disc (member tiles, the profile's avatar).
class DisqueInitiale : public QWidget
{
public:
    DisqueInitiale(QString initiale, int diametre, int taillePolice, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_initiale;
    int m_taillePolice;
};

// A rounded box filled and bordered (1 pixel, inside its edge) in the given colours; its
// layout is the caller's.
class Boite : public QWidget
{
    Q_OBJECT
public:
    Boite(QColor fond, QColor bord, qreal rayon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evenement) override;

private:
    QColor m_fond;
    QColor m_bord;
    qreal m_rayon;
};

// What a screen reader says when something appears next to the control that then takes the
// focus: a notification node of its own, holding nothing and taking no room. A notification that
// contained the focused control would be said twice, when it appears and again as the focus's
// surroundings.
class Annonce : public QWidget
{
    Q_OBJECT
public:
    explicit Annonce(const QString &texte, QWidget *parent = nullptr);
};

// Holds one widget centred both ways, never wider than largeurMaximale, inside the layout's
// contents margins. Unlike a box layout with an alignment, it asks the widget for its height
// at the width it will really get, so wrapped texts in a bounded column are never cut short;
// in a scroll area it makes the whole page scroll once the column is taller than the view.
class DispositionCentree : public DispositionAElements
{
public:
    DispositionCentree(QWidget *parent, int largeurMaximale, QMargins marges);

    void addItem(QLayoutItem *element) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &zone) override;

private:
    int largeurColonne(int largeurDisponible) const;
    int hauteurColonne(int largeurColonne) const;
    QLayoutItem *element() const { return itemAt(0); }

    int m_largeurMaximale;
};

// Qt gives a widget the accessible role of its class; a painted widget that stands for something
// else (a message, a static text) gets its own role through a factory, installed once per type.
template <QAccessible::Role roleDonne> class AccessibiliteDeRole : public QAccessibleWidget
{
public:
    explicit AccessibiliteDeRole(QWidget *widget) : QAccessibleWidget(widget, roleDonne) {}
};

template <typename T, QAccessible::Role role> void donnerRoleAccessible()
{
    installerAccessibilite<T, AccessibiliteDeRole<role>>();
}

// Whether the window's focus lies inside zone, or nowhere: a part about to replace what it shows
// may then place the focus itself without taking it from another part of the window.
bool focusDedansOuNullePart(const QWidget *zone);

