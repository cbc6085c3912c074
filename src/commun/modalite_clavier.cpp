#include "commun/modalite_clavier.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Keys that move the focus or act on the focused control. Typing text, or a shortcut with
// Ctrl, Alt or Meta, says nothing of where the user looks.
bool toucheDeNavigation(const QKeyEvent *touche)
{
    if (touche->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (touche->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

} // namespace

ModaliteClavier &ModaliteClavier::instance()
{
    // Tied to the application object: a test that makes a new one gets a new tracker.
    static QPointer<ModaliteClavier> unique;
    if (!unique)
        unique = new ModaliteClavier(QCoreApplication::instance());
    return *unique;
}

bool ModaliteClavier::enCours()
{
    return instance().active();
}

ModaliteClavier::ModaliteClavier(QObject *application) : QObject(application)
{
    application->installEventFilter(this);
}

bool ModaliteClavier::eventFilter(QObject *objet, QEvent *evenement)
{
    switch (evenement->type()) {
    case QEvent::KeyPress:
        if (toucheDeNavigation(static_cast<QKeyEvent *>(evenement)))
            definir(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        definir(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(objet, evenement);
}

void ModaliteClavier::definir(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // What paints the focused control's keyboard state (a view's current row) paints again.
    if (QWidget *focus = QApplication::focusWidget()) {
        focus->update();
        if (auto *zone = qobject_cast<QAbstractScrollArea *>(focus))
            zone->viewport()->update();
    }
    emit changee(m_active);
}
