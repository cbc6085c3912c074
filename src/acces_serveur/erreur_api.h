#pragma once

// The failure of a server call, apart from the client, so that a screen or the card can name it
// without taking in the whole client.

#include <QByteArray>
#include <QString>

#include <exception>

// The failure of a server call: a French sentence ready to show.
class ErreurApi : public std::exception
{
public:
    ErreurApi(QString message, bool reessayable);
    const QString &message() const { return m_message; }
    bool reessayable() const { return m_reessayable; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_reessayable;
};
