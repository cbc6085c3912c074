#include "commun/bouton_icone.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

// What QPushButton's own size hint counts between the icon and the text.
constexpr int ecartDeQt = 4;

} // namespace

BoutonIcone::BoutonIcone(const QIcon &icone, const QString &texte, QWidget *parent)
    : QPushButton(icone, texte, parent)
{
}

QSize BoutonIcone::sizeHint() const
{
    QSize taille = QPushButton::sizeHint();
    if (!icon().isNull() && !text().isEmpty())
        taille.rwidth() += ecartIcone - ecartDeQt;
    return taille;
}

QSize BoutonIcone::minimumSizeHint() const
{
    QSize taille = QPushButton::minimumSizeHint();
    if (!icon().isNull() && !text().isEmpty())
        taille.rwidth() += ecartIcone - ecartDeQt;
    return taille;
}

void BoutonIcone::paintEvent(QPaintEvent *)
{
    QStylePainter peintre(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The surface as the style sheet draws it; the label below, by hand.
    peintre.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect contenu = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize icone = icon().isNull() ? QSize() : iconSize();
    const int largeurTexte = fontMetrics().horizontalAdvance(text());
    const int ecart = icone.isEmpty() || text().isEmpty() ? 0 : ecartIcone;
    const int largeur = icone.width() + ecart + largeurTexte;
    // Centred as a whole; from the left edge when the button is narrower than its label.
    int x = std::max(contenu.left(), contenu.center().x() + 1 - largeur / 2);
    if (!icone.isEmpty()) {
        const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : underMouse() ? QIcon::Active : QIcon::Normal;
        const QRect place(QPoint(x, contenu.center().y() + 1 - icone.height() / 2), icone);
        icon().paint(&peintre, place, Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
        x += icone.width() + ecart;
    }
    const QRect zoneTexte(x, contenu.top(), std::max(0, contenu.right() + 1 - x), contenu.height());
    peintre.drawItemText(zoneTexte, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, option.palette,
                         isEnabled(), text(), QPalette::ButtonText);
}
