#include "noyau/ecran_ouverture_base.h"

// Out of line so the class's virtual table lives in one object file.
EcranOuverture::~EcranOuverture() = default;

QWidget *EcranOuverture::focusInitial() const
{
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}
