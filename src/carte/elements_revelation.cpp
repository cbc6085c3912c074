/*
 * Gives the number's panel, the number label and the notification box their accessible roles and
 * looks. The panel is named by the announcement passed in, while the label's accessible interface
 * reads the number from the label at each request. The label's constructor order and its three
 * event overrides depend on each other: together they let it take the focus while bypassing
 * QLabel's own focus handling.
 */
#include "carte/elements_revelation.h"

#include "commun/fabrique_accessible.h"
#include "commun/theme.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

namespace {

class AccessibiliteDuNumero : public QAccessibleWidget
{
public:
    explicit AccessibiliteDuNumero(NumeroRevele *numero) : QAccessibleWidget(numero, QAccessible::Paragraph) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the Name is answered here, so it follows any later setText and ignores a name set
        // with setAccessibleName.
        return t == QAccessible::Name ? static_cast<QLabel *>(widget())->text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State etat = QAccessibleWidget::state();
        etat.readOnly = true;
        return etat;
    }
};

} // namespace

CadreNumero::CadreNumero(const QString &annonce, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cadreNumero"));
    donnerRoleAccessible<CadreNumero, QAccessible::Section>();
    setAccessibleName(annonce);
    setFocusPolicy(Qt::TabFocus);
}

void CadreNumero::paintEvent(QPaintEvent *)
{
    QPainter peintre(this);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(QPen(avecAlpha(Palette::or_, 0.7), 2.0));
    peintre.setBrush(QColor::fromRgba(Palette::marine));
    // The 2-pixel pen is centred on the outline, so the 1-pixel inset keeps its outer half inside
    // the widget: at width 200 the outline runs from 1 to 199 and the stroke from 0 to 200.
    peintre.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
}

NumeroRevele::NumeroRevele(const QString &numero, QWidget *parent) : QLabel(parent)
{
    installerAccessibilite<NumeroRevele, AccessibiliteDuNumero>();
    setObjectName(QStringLiteral("numeroComplet"));
    // Plain text, no interaction: nothing to select, no context menu, nothing to copy.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setContextMenuPolicy(Qt::NoContextMenu);
    setWordWrap(true);
    setFont(policeTexte(21, 700, 3.0));
    QPalette couleurs = palette();
    couleurs.setColor(QPalette::WindowText, QColor::fromRgba(Palette::creme));
    setPalette(couleurs);
    setText(numero);
    // After the interaction flags, which would take the focus policy back to none, and after the
    // text, which a focusable label would copy into a text document.
    setFocusPolicy(Qt::TabFocus);
}

bool NumeroRevele::event(QEvent *evenement)
{
    // Polish still reaches the base classes, and every other event type keeps QLabel's handling.
    if (evenement->type() == QEvent::Polish)
        return QFrame::event(evenement);
    return QLabel::event(evenement);
}

void NumeroRevele::focusInEvent(QFocusEvent *evenement)
{
    QFrame::focusInEvent(evenement);
}

void NumeroRevele::focusOutEvent(QFocusEvent *evenement)
{
    QFrame::focusOutEvent(evenement);
}

BoiteAnnoncee::BoiteAnnoncee(QColor fond, QColor bord, qreal rayon, QWidget *parent)
    : Boite(fond, bord, rayon, parent)
{
    donnerRoleAccessible<BoiteAnnoncee, QAccessible::Notification>();
}
