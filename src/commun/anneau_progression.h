#pragma once

#include <QColor>
#include <QWidget>

class Annonce;
class QTimer;
class QVariantAnimation;

// The turning progress ring used while something waits for the server. It turns only while
// visible, so hidden rings cost nothing. A screen reader hears "Chargement en cours" only when
// the wait lasts: an answer that comes at once is said by itself, without a loading word before
// it (nor a word about a ring already gone with its screen).
class AnneauDeProgression : public QWidget
{
    Q_OBJECT
public:
    AnneauDeProgression(qreal diametre, qreal trait, QColor couleur, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    qreal m_diametre;
    qreal m_trait;
    QColor m_couleur;
    qreal m_angle = 0;
    QVariantAnimation *m_rotation;
    QTimer *m_delaiAnnonce;
    Annonce *m_annonce;
};
