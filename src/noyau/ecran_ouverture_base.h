#pragma once

#include <QWidget>

// The contract of every screen the root shows for one opening step.
//
// The root builds a screen from the opening state when the step changes, and takes it away
// when the step changes again: it is hidden at once and deleted from the event loop (the change
// may come from inside one of the screen's own handlers, so never while they run). A screen
// therefore keeps nothing but its own input (a typed code, a chosen type, a tick box): whatever
// it shows of the opening state it reads from ouverture.etat().
//
// While the step stays the same, the root calls rafraichir() at every notification instead of
// building a new screen, so the input survives. A screen that shows something of the state
// (the banner, a busy flag, a code length) redraws it there.
//
// Screens start operations of the Ouverture through lancerSansAttendre and, after every
// co_await, check a QPointer to themselves before touching anything.
class EcranOuverture : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~EcranOuverture() override;

    virtual void rafraichir() {}
};
