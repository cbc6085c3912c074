/*
 * Constructing the class blocks until the mock owns its bus name, so a test can call it on the
 * next line. The free function then sends one method call, waits for the reply and returns it,
 * error replies included.
 */
#pragma once

// One python3-dbusmock process on a private bus (tests/support/session_dbus.sh), ended by its own id,
// and the calls that drive it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QTest>

class SimulacreDbus
{
public:
    SimulacreDbus(const QStringList &arguments, QDBusConnection bus, const QString &nom) : m_bus(bus)
    {
        m_processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's interpreter, which carries python3-dbusmock, whatever else comes first on the PATH.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        m_processus.start(python, QStringList{"-m", "dbusmock"} + arguments);
        QVERIFY2(m_processus.waitForStarted(), "python3 -m dbusmock");
        // A started process has not yet claimed its name, so this polls for up to 10 s. `nom` must
        // be the name that `arguments` make the mock take, or the wait runs out and the test
        // fails.
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.interface()->isServiceRegistered(nom).value(), 10000);
    }
    ~SimulacreDbus()
    {
        m_processus.terminate();
        // Kills only when the polite request has had 3 s without effect; the last wait then
        // collects the killed process.
        if (!m_processus.waitForFinished(3000))
            m_processus.kill();
        m_processus.waitForFinished(3000);
    }
    SimulacreDbus(const SimulacreDbus &) = delete;
    SimulacreDbus &operator=(const SimulacreDbus &) = delete;

private:
    QDBusConnection m_bus;
    QProcess m_processus;
};

inline QDBusMessage appelerDbus(QDBusConnection bus, const QString &service, const QString &chemin,
                                const QString &interface, const QString &methode, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, chemin, interface, methode);
    message.setArguments(arguments);
    return bus.call(message);
}
