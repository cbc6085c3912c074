/*
 * Judges from environment variables and a file check, contacting no bus, whether a session bus
 * exists, and overrides the address only when none does.
 */
#include "acces_serveur/bus_de_session.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
constexpr bool avecBusDeSession = true;
#else
constexpr bool avecBusDeSession = false;
#endif

bool busDeSession()
{
    if (!avecBusDeSession)
        return false;
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // With an empty path, QDir would look for "bus" in the current directory.
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

bool sansBusDeSessionLance()
{
    // Once the address below is set, busDeSession() returns true, so a second call stops here and
    // returns false.
    if (!avecBusDeSession || busDeSession())
        return false;
    // An address of a kind libdbus does not know: refused without starting anything.
    return qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}
