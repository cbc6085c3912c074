#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

#include <optional>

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

// Which presses start a BoutonAOnde's ripple.
enum class AppuisOnde
{
    // A mouse press, and Enter from the middle: chips and member tiles.
    sourisEtEntree,
    // Every press and release the button itself reports, as a physical key is pressed: Space too,
    // a drag off the button (the ink fades) and back onto it, a press by an assistive technology.
    tousLesAppuis,
};

// A pointing-hand button whose surface ripples from where the mouse pressed it, or from its middle
// when a key presses it. Its subclass paints onde() inside its own shape.
class BoutonAOnde : public QAbstractButton
{
public:
    explicit BoutonAOnde(QWidget *parent = nullptr, AppuisOnde appuis = AppuisOnde::sourisEtEntree);

protected:
    const OndeEncre &onde() const { return *m_onde; }

    void mousePressEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;
    void keyPressEvent(QKeyEvent *evenement) override;

private:
    QPointF centreOnde() const;

    AppuisOnde m_appuis;
    OndeEncre *m_onde;
    // Where the left button went down, until it comes up; any other press starts from the middle.
    std::optional<QPointF> m_pointSouris;
};
