#pragma once

// The bottom navigation bar of the connected space: a row of destinations, each an icon over a
// label, the selected one with its filled icon in gold on a gold pill.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;

struct DestinationNavigation
{
    QString libelle;
    QString iconeContour;   // ligature of the icon when not selected
    QString iconePleine;    // ligature of the icon when selected
    // The font has no outlined form of some icons: their filled glyph is then drawn as its
    // contour only.
    bool contourTrace = false;
};

// One destination; checkable, so the bar's button group keeps exactly one selected.
class BoutonDestination : public QAbstractButton
{
    Q_OBJECT
public:
    BoutonDestination(DestinationNavigation destination, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;
    // Enter presses a destination as Space does, like every button of the window.
    void keyPressEvent(QKeyEvent *evenement) override;

private:
    void peindreIcone(QPainter &peintre, const QRectF &zone) const;

    DestinationNavigation m_destination;
};

// Children: "destination0", "destination1"... in the order given. Focus and selection go
// together: only the selected tab is a Tab stop, a click on a tab gives it the focus, and the
// arrows select as they move.
class BarreDeNavigation : public QWidget
{
    Q_OBJECT
public:
    explicit BarreDeNavigation(const QList<DestinationNavigation> &destinations, QWidget *parent = nullptr);

    int selection() const;
    // Selects without emitting choisie(). The focus follows when it was on another tab.
    void selectionner(int index);
    // From a tab, by an arrow, Home or End: the tab reached takes the focus and the selection.
    void deplacer(BoutonDestination *depuis, int touche);

    static constexpr int hauteur = 80;

signals:
    // The user chose a destination other than the selected one.
    void choisie(int index);

protected:
    void paintEvent(QPaintEvent *evenement) override;

private:
    void suivreLaSelection();

    QButtonGroup *m_groupe;
    int m_choisie = -1;
};
