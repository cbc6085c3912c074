#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

class QPainter;
class QPainterPath;
class QWidget;

// The ink ripple of a pressed surface: a disc that spreads from the press and fades on release.
// Its owner widget paints it inside its own shape; the ripple asks that widget to repaint.
class OndeEncre : public QObject
{
public:
    explicit OndeEncre(QWidget *surface);

    void lancer(QPointF centre);
    void estomper();
    // Clipped to forme; couleur is taken at 18 % opacity at the press, fading to nothing.
    void peindre(QPainter &peintre, const QPainterPath &forme, QRgb couleur) const;

private:
    QWidget *m_surface;
    QVariantAnimation m_expansion;
    QVariantAnimation m_estompe;
    QPointF m_centre;
    qreal m_progres = 0;
    qreal m_opacite = 0;
};

// A pointing-hand button whose surface ripples from a mouse press, or from its centre when Enter
// presses it. Its subclass paints onde() inside its own shape.
class BoutonAOnde : public QAbstractButton
{
public:
    explicit BoutonAOnde(QWidget *parent = nullptr);

protected:
    const OndeEncre &onde() const { return *m_onde; }

    void mousePressEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;

private:
    OndeEncre *m_onde;
};
