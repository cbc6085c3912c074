/*
 * Builds test clients from a base address, time limits and authorities, and turns a call's outcome
 * into an Issue. attendre() wraps the task in capter() before waiting, so an ErreurApi comes back
 * as data.
 */
#include "client_de_test.h"

#include "certificats_de_test.h"

DelaisClient delaisCourts()
{
    return DelaisClient{.connexion = std::chrono::milliseconds(1000), .echelle = 0.05};
}

ClientDeTest::ClientDeTest(const QString &base, DelaisClient delais, std::optional<QList<QSslCertificate>> autorites)
    : m_repertoireChemin(m_repertoire.path())
{
    ReglagesClient reglages;
    reglages.base = base;
    // value_or() evaluates its argument even when authorities are given, so the first client makes
    // the test certificates either way.
    reglages.autorites = autorites.value_or(CertificatsDeTest::instance().autorites());
    reglages.repertoire = m_repertoireChemin;
    reglages.delais = delais;
    m_client = std::make_unique<ClientVelmarin>(std::move(reglages));
}

QCoro::Task<Issue> capter(QCoro::Task<QJsonObject> tache)
{
    Issue issue;
    try {
        issue.objet = co_await std::move(tache);
    } catch (const ErreurApi &erreur) {
        issue.erreur = erreur;
    } catch (const std::exception &autre) {
        qFatal("Exception inattendue : %s", autre.what());
    }
    co_return issue;
}

Issue attendre(QCoro::Task<QJsonObject> &&tache)
{
    return QCoro::waitFor(capter(std::move(tache)));
}
