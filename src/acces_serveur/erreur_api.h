#pragma once

// The failure of a server call, apart from the client, so that a screen or the card can name it
// without taking in the whole client.

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// The failure of a server call: a French sentence ready to show.
class ErreurApi : public std::exception
{
public:
    // statut: the HTTP status of an answer the server gave with the refusal, if any.
    ErreurApi(QString message, bool reessayable, std::optional<int> statut = std::nullopt);
    const QString &message() const { return m_message; }
    bool reessayable() const { return m_reessayable; }
    // The server answered and refused what was asked (a 4xx status), as opposed to a failure on
    // the way or on the server's side.
    bool refus() const { return m_statut && *m_statut >= 400 && *m_statut < 500; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_reessayable;
    std::optional<int> m_statut;
};
