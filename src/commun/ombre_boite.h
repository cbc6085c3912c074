#pragma once

// A drop shadow cast by a rounded box of a given corner radius, rather than by the painted content:
// a drawing whose corners grow rounder than its widget's box keeps the box's shadow.

#include <QGraphicsEffect>
#include <QImage>
#include <QSizeF>

class OmbreDeBoite : public QGraphicsEffect
{
public:
    static constexpr int decalage = 10;   // downward
    static constexpr int flou = 12;       // blur radius

    // rayonCoins in the widget's logical pixels.
    explicit OmbreDeBoite(qreal rayonCoins, QObject *parent = nullptr);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *peintre) override;

private:
    QImage ombre(const QSizeF &taille, qreal ratio) const;

    qreal m_rayonCoins;
    QImage m_ombre;
    QSizeF m_taille;
    qreal m_ratio = 0;
};
