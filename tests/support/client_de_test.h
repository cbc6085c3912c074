#pragma once

// A ClientVelmarin for the tests: it trusts the test authority, keeps its session file in a
// temporary directory of its own and uses short time limits.

#include "api.h"

#include <QTemporaryDir>

#include <memory>

// Short limits for the tests: connection 1 s; phases of 10 s / 15 s / 30 s become 0.5 s / 0.75 s / 1.5 s.
DelaisClient delaisCourts();

class ClientDeTest
{
public:
    explicit ClientDeTest(const QString &base, DelaisClient delais = delaisCourts());

    ClientVelmarin &operator*() { return *m_client; }
    ClientVelmarin *operator->() { return m_client.get(); }
    const QString &repertoire() const { return m_repertoireChemin; }

private:
    QTemporaryDir m_repertoire;   // outlives the client: declared first
    QString m_repertoireChemin;
    std::unique_ptr<ClientVelmarin> m_client;
};
