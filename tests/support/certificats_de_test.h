#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

// Certificates for the local test sites, made once per test process with the openssl CLI in a
// temporary directory that lives until the process ends.
struct IdentiteServeur
{
    QSslCertificate certificat;
    QSslKey cle;
};

// One certificate of a chain made on demand: its key, as openssl req's -newkey takes it with its
// options ("rsa:1024"; "ec", "-pkeyopt", "ec_paramgen_curve:P-224"; "dsa:<params file>"...), and
// the options its issuer signs it with ("-sha1"; "-sha256", "-sigopt", "rsa_padding_mode:pss"; none
// for an Ed25519 issuer).
struct MailleDeTest
{
    QStringList cle{QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256")};
    QStringList signature{QStringLiteral("-sha256")};
};

// A chain made by the openssl CLI: a self-signed authority, intermediates, and a server certificate
// for 127.0.0.1 and localhost.
struct ChaineDeTest
{
    QSslCertificate racine;
    QList<QSslCertificate> intermediaires;   // the root's child first
    IdentiteServeur serveur;                 // its key null where QSslKey takes no such kind (Ed25519)

    // What the server sends: its own certificate, then the intermediates from its issuer upwards.
    QList<QSslCertificate> envoyee() const;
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

    // A new chain under a name of its own (files "<nom>-*" in the same directory).
    ChaineDeTest chaine(const QString &nom, const MailleDeTest &racine, const QList<MailleDeTest> &intermediaires,
                        const MailleDeTest &feuille) const;
    // Runs the openssl CLI in that directory (for parameter files that -newkey names); a failure
    // stops the test process.
    void openssl(const QStringList &arguments) const;
    const QString &repertoire() const { return m_repertoire; }

private:
    CertificatsDeTest();

    QString m_repertoire;
    QString m_fichierAutorite;
    QSslCertificate m_autorite;
    IdentiteServeur m_serveur;
    IdentiteServeur m_serveurInconnu;
};
