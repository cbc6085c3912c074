#pragma once

#include <QSizeF>
#include <QWidget>

class QPainter;

// The drawing of the emptying tube: a glass capsule of gold liquid, full at 1 and empty at 0.
class PeintreTube
{
public:
    explicit PeintreTube(double niveau) : m_niveau(niveau) {}

    double niveau() const { return m_niveau; }

    // Draws the tube into (0, 0)-(taille); levels outside 0-1 are drawn as the nearest bound.
    void peindre(QPainter &canvas, const QSizeF &taille) const;

    // True when the levels differ; a level that is not a number always counts as a change.
    bool doitRepeindre(const PeintreTube &precedent) const;

private:
    double m_niveau;
};

// The ten-second countdown shown beside the revealed number: it only draws the level it is
// given; the clock that lowers it belongs to the reveal.
class TubeQuiSeVide : public QWidget
{
    Q_OBJECT

public:
    static constexpr int largeur = 26;
    static constexpr int hauteur = 92;

    explicit TubeQuiSeVide(double niveau = 1.0, QWidget *parent = nullptr);

    double niveau() const { return m_peintre.niveau(); }
    // Repaints only when the level really changes, so unchanged animation frames cost nothing.
    void setNiveau(double niveau);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;

private:
    PeintreTube m_peintre;
};
