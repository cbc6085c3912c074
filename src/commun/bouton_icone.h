#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

// A push button whose icon sits 8 pixels before its label, as the design's buttons have it (Qt
// leaves about 4 and gives no setting for it). Background, border, font and colours still come
// from the window's style sheet; the icon and the label are drawn centred together.
class BoutonIcone : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int ecartIcone = 8;

    BoutonIcone(const QIcon &icone, const QString &texte, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;
};
