/*
 * Watches a widget through an event filter and tallies its repaints.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paint events a widget receives.
class CompteurPeintures : public QObject
{
public:
    explicit CompteurPeintures(QWidget *cible) { cible->installEventFilter(this); }
    int nombre = 0;

protected:
    bool eventFilter(QObject *, QEvent *evenement) override
    {
        if (evenement->type() == QEvent::Paint)
            ++nombre;
        // False lets the event go on, so the widget still paints.
        return false;
    }
};
