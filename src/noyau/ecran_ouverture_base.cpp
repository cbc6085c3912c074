#include "noyau/ecran_ouverture_base.h"

// Out of line so the class's virtual table lives in one object file.
EcranOuverture::~EcranOuverture() = default;

QWidget *EcranOuverture::focusInitial() const
{
    // The window's whole chain: where the screen itself sits in it depends on when its children
    // were made and parented.
    QWidget *debut = window();
    for (QWidget *widget = debut->nextInFocusChain(); widget && widget != debut; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}
