#pragma once

#include "donnees/modeles.h"

#include <QColor>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;
class QPainterPath;

// The drawing of one fictitious card, laid out in a fixed 1011 x 638 design grid and scaled
// uniformly to the width it is given.
class PeintreCarte
{
public:
    static constexpr qreal largeurDessin = 1011;
    static constexpr qreal hauteurDessin = 638;

    explicit PeintreCarte(CarteBancaire carte);

    const CarteBancaire &carte() const { return m_carte; }

    // Draws the card into (0, 0)-(taille); the painter is handed back in the state it came in.
    void peindre(QPainter &canvas, const QSizeF &taille) const;

    // True when the two cards differ in anything the drawing or its accessible label shows:
    // every field of the record but plafond and depense.
    bool doitRepeindre(const PeintreCarte &precedent) const;

    // The card's background colour: six hexadecimal digits, one optional '#', blanks around.
    static std::optional<QRgb> lireCouleur(const std::optional<QString> &texte);

private:
    void peindreFond(QPainter &canvas) const;
    void peindreCadres(QPainter &canvas) const;
    void peindreEntete(QPainter &canvas) const;
    void peindreChamps(QPainter &canvas) const;
    void peindreAvertissement(QPainter &canvas) const;
    void etiquette(QPainter &canvas, const QString &texte, qreal x) const;

    CarteBancaire m_carte;
};

// Paints a card into any painter (a widget, an image in a test or a benchmark).
void peindreCarte(QPainter &canvas, const CarteBancaire &carte, const QSizeF &taille);

// The guilloche is the one costly shape of the card: one path for the whole process, built on
// first use and shared by every card drawn afterwards.
const QPainterPath &cheminGuillochis();
// How many times the guilloche path has been built in this process (at most 1).
int constructionsDuGuillochis();

// The card as a widget: keeps the 1011:638 aspect through heightForWidth, casts a soft shadow,
// clips to rounded corners, and exposes only its accessible label.
class CarteBancaireDessinee : public QWidget
{
    Q_OBJECT

public:
    explicit CarteBancaireDessinee(CarteBancaire carte, QWidget *parent = nullptr);

    const CarteBancaire &carte() const { return m_peintre.carte(); }
    // Repaints only when the drawing changes: a card that differs only in plafond or depense
    // does not trigger a repaint.
    void setCarte(const CarteBancaire &carte);

    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;

    static QString libelleAccessible(const CarteBancaire &carte);

protected:
    void paintEvent(QPaintEvent *evenement) override;

private:
    PeintreCarte m_peintre;
    // The last painting, reused until the card or the size changes; the shadow effect asks
    // for the widget's content far more often than the drawing changes.
    QPixmap m_rendu;
};
