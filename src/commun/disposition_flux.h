#pragma once

#include "commun/disposition_a_elements.h"

// Lays its items out in lines that wrap, each line centred, with fixed gaps across and down.
// Qt has no such layout; choice chips need one. Its height follows its width, so a column
// holding it grows when the chips wrap onto more lines.
class DispositionFlux : public DispositionAElements
{
public:
    DispositionFlux(QWidget *parent, int ecartHorizontal, int ecartVertical);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int largeur) const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &zone) override;

private:
    // Places the items inside zone (or only measures when placer is false); gives the height used.
    int disposer(const QRect &zone, bool placer) const;

    int m_ecartHorizontal;
    int m_ecartVertical;
};
