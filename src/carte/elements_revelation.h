#pragma once

// The small widgets of the card number's reveal.

#include "commun/elements_communs.h"

#include <QLabel>
#include <QWidget>

// The panel of the shown number: a 2-pixel gold border. It is what takes the focus when the number
// appears, and its name is the announcement: a screen reader says that the number is shown, never
// the number itself, which anyone in the room would hear. The number is one Tab further.
class CadreNumero : public QWidget
{
public:
    explicit CadreNumero(const QString &annonce, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *evenement) override;
};

// The number itself: one Tab after its panel, so that it is read when the user goes to it, for as
// long as it is shown. Its accessible name is the label's own text (the scrubbed allocation, no
// copy), and it is a paragraph rather than a label so that an announcement, which reads the labels
// inside a notification, never says the number by itself.
//
// A label that takes the focus builds a text document of its own, a second copy of the number
// that Qt would free unscrubbed: this one takes the focus without it (the focus policy is set
// after the text, and the label's own handling of the polish and of the focus, which build the
// document, is skipped). It draws its plain text itself, as a label without the focus does.
class NumeroRevele : public QLabel
{
public:
    // Shows numero without a copy of its own: it shares the caller's (scrubbed) allocation.
    NumeroRevele(const QString &numero, QWidget *parent);

protected:
    bool event(QEvent *evenement) override;
    void focusInEvent(QFocusEvent *evenement) override;
    void focusOutEvent(QFocusEvent *evenement) override;
};

// A box whose appearance a screen reader announces: its name is what it says.
class BoiteAnnoncee : public Boite
{
public:
    BoiteAnnoncee(QColor fond, QColor bord, qreal rayon, QWidget *parent);
};
