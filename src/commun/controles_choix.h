#pragma once

// Choice controls Qt lacks: a choice chip and a check box with a title and a line under it,
// both pressable anywhere on their surface.

#include "commun/onde_encre.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QCheckBox;
class QVariantAnimation;

// One choice chip: gold when selected, lighter navy otherwise, with a thin gold border. It is a
// checkable button for screen readers; only its owner changes its checked state (a press emits
// clicked and leaves the state as it is).
class PuceDeChoix : public BoutonAOnde
{
    Q_OBJECT
public:
    explicit PuceDeChoix(const QString &libelle, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *evenement) override;
    void nextCheckState() override {}
    void checkStateSet() override;

private:
    QRgb premierPlan() const;
};

// A check box on the left of a title and a finer line under it; a press anywhere on the row
// flips it. The QCheckBox itself ("case()") carries the focus and the accessible texts.
class CaseADeuxLignes : public QWidget
{
    Q_OBJECT
public:
    CaseADeuxLignes(const QString &titre, const QString &sousTitre, QWidget *parent = nullptr);

    QCheckBox *caseACocher() const { return m_case; }

protected:
    void mousePressEvent(QMouseEvent *evenement) override;
    void mouseReleaseEvent(QMouseEvent *evenement) override;

private:
    QCheckBox *m_case;
};
