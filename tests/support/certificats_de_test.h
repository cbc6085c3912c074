#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Certificates for the local test sites, made once per test process with the openssl CLI in a
// temporary directory that lives until the process ends.
struct IdentiteServeur
{
    QSslCertificate certificat;
    QSslKey cle;
};

class CertificatsDeTest
{
public:
    // Made at the first call; a failure of the openssl CLI stops the test process with its output.
    static const CertificatsDeTest &instance();

    // The test authority, to trust (ReglagesClient::autorites).
    QList<QSslCertificate> autorites() const { return {m_autorite}; }
    // The PEM file of that authority (what VELMARIN_CERTIFICATS names).
    const QString &fichierAutorite() const { return m_fichierAutorite; }

    // Signed by the test authority; SAN 127.0.0.1 and localhost.
    const IdentiteServeur &serveur() const { return m_serveur; }
    // Same names, signed by an authority nobody trusts.
    const IdentiteServeur &serveurInconnu() const { return m_serveurInconnu; }

private:
    CertificatsDeTest();

    QString m_repertoire;
    QString m_fichierAutorite;
    QSslCertificate m_autorite;
    IdentiteServeur m_serveur;
    IdentiteServeur m_serveurInconnu;
};
