#pragma once

// Pull-to-refresh for a desktop: with the list at its top, drag it down with the mouse past a
// threshold and let go, or keep turning the wheel upward (three notches) at the top. A ring
// follows the pull, then turns until the owner says the refresh is over.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAbstractScrollArea;
class QTimer;

class TireePourActualiser : public QObject
{
    Q_OBJECT
public:
    // How far the ring travels for a drag of d pixels is d / 2, up to this many pixels.
    static constexpr int courseMaximale = 72;
    // The ring's travel at which letting go refreshes.
    static constexpr int seuil = 48;
    // Upward wheel at the top, in eighths of a degree (120 per notch), that refreshes.
    static constexpr int seuilMolette = 360;

    // The ring, on its disc, is a child of zone named "anneauActualisation".
    explicit TireePourActualiser(QAbstractScrollArea *zone);

    bool enCours() const { return m_enCours; }
    // Hides the turning ring; nothing happens when no refresh is running.
    void terminer();

signals:
    void declenchee();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    bool enHaut() const;
    void suivre(qreal course);
    void relacher();
    void declencher();
    void placerAnneau(qreal course);

    QAbstractScrollArea *m_zone;
    QWidget *m_anneau;
    QTimer *m_finMolette;
    bool m_enCours = false;
    bool m_tire = false;
    qreal m_departY = 0;
    qreal m_course = 0;
    int m_molette = 0;
};
