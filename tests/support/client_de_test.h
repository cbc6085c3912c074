#pragma once

// A ClientVelmarin for the tests: it trusts the test authority, keeps its session file in a
// temporary directory of its own and uses short time limits.

#include "acces_serveur/api.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Short limits for the tests: connection 1 s; phases of 10 s / 15 s / 30 s become 0.5 s / 0.75 s / 1.5 s.
DelaisClient delaisCourts();

class ClientDeTest
{
public:
    // Trusts the test authority unless other authorities are given.
    explicit ClientDeTest(const QString &base, DelaisClient delais = delaisCourts(),
                          std::optional<QList<QSslCertificate>> autorites = std::nullopt);

    ClientVelmarin &operator*() { return *m_client; }
    ClientVelmarin *operator->() { return m_client.get(); }
    const QString &repertoire() const { return m_repertoireChemin; }
    // Destroys the client now (its temporary directory stays until this object goes).
    void detruire() { m_client.reset(); }

private:
    QTemporaryDir m_repertoire;   // outlives the client: declared first
    QString m_repertoireChemin;
    std::unique_ptr<ClientVelmarin> m_client;
};

// What a server call gave: its object, or its ErreurApi.
struct Issue
{
    std::optional<QJsonObject> objet;
    std::optional<ErreurApi> erreur;

    QString message() const { return erreur ? erreur->message() : QString(); }
};

// The call as a task that never throws: its ErreurApi is kept in the Issue.
QCoro::Task<Issue> capter(QCoro::Task<QJsonObject> tache);

// Runs the call to its end on a nested event loop. QCoro::waitFor never returns when the task
// throws, so the ErreurApi is caught here; any other exception stops the test process.
Issue attendre(QCoro::Task<QJsonObject> &&tache);
