#pragma once

#include <QObject>

class QEvent;

// Whether the user is working with the keyboard, as desktop toolkits and browsers tell it to show
// a focus ring only then (CSS's focus-visible): a Tab, Shift+Tab, arrow, page, Enter, Space or
// Escape key turns it on; a mouse press, a touch or a pen press turns it off. Focus that the
// program places itself follows the last input, so it shows a ring only after a key.
//
// One tracker for the application, watching every event from its first use on; the focus ring
// and anything else that paints the keyboard's place consult it.
class ModaliteClavier : public QObject
{
    Q_OBJECT

public:
    static ModaliteClavier &instance();

    // Shorthand for instance().active().
    static bool enCours();

    bool active() const { return m_active; }

signals:
    // Emitted after the focused control has been asked to repaint.
    void changee(bool active);

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    explicit ModaliteClavier(QObject *application);

    void definir(bool active);

    bool m_active = false;
};
