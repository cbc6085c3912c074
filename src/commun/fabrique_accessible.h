#pragma once

#include <QAccessible>

// Makes Qt build the accessible interface I for every widget of type W. Installed once per pair,
// the first time a W is built, so nothing is registered for widgets the program never shows.
template <class W, class I>
void installerAccessibilite()
{
    static const bool installee = [] {
        QAccessible::installFactory([](const QString &, QObject *objet) -> QAccessibleInterface * {
            if (auto *widget = dynamic_cast<W *>(objet))
                return new I(widget);
            return nullptr;
        });
        return true;
    }();
    Q_UNUSED(installee);
}
