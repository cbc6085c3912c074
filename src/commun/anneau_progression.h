#pragma once

#include <QColor>
#include <QWidget>

#include <chrono>

class Annonce;
class QTimer;
class QVariantAnimation;

// The turning progress ring used while something waits for the server. It turns only while
// visible, so hidden rings cost nothing. A screen reader hears "Chargement en cours" only when
// the wait lasts, whether or not the ring holds the focus: an answer that comes at once is said
// by itself, without a loading word before it (nor a word about a ring already gone with its
// screen).
class AnneauDeProgression : public QWidget
{
    Q_OBJECT
public:
    // How long a wait goes unannounced.
    static constexpr std::chrono::milliseconds delaiAvantAnnonce{400};

    AnneauDeProgression(qreal diametre, qreal trait, QColor couleur, QWidget *parent = nullptr);

    // For tests that need an answer surely below the threshold: every ring shown afterwards
    // waits this long before its word. delaiAvantAnnonce otherwise.
    static void definirDelaiAvantAnnonce(std::chrono::milliseconds delai);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void annoncer();

    qreal m_diametre;
    qreal m_trait;
    QColor m_couleur;
    qreal m_angle = 0;
    QVariantAnimation *m_rotation;
    QTimer *m_delaiAnnonce;
    Annonce *m_annonce;
};
