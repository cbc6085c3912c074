#include "certificats_de_test.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void echouer(const QString &quoi)
{
    // The tests cannot run without certificates: stop with the reason rather than fail later.
    std::fprintf(stderr, "Certificats de test impossibles : %s\n", qPrintable(quoi));
    std::abort();
}

void openssl(const QString &repertoire, const QStringList &arguments)
{
    QProcess processus;
    processus.setWorkingDirectory(repertoire);
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.start(QStringLiteral(VELMARIN_OPENSSL), arguments);
    if (!processus.waitForFinished(60000) || processus.exitStatus() != QProcess::NormalExit
        || processus.exitCode() != 0)
        echouer(QStringLiteral("openssl %1 : %2").arg(arguments.join(u' '),
                                                       QString::fromLocal8Bit(processus.readAll())));
}

QByteArray lire(const QString &chemin)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        echouer(chemin + QStringLiteral(" illisible"));
    return fichier.readAll();
}

void ecrire(const QString &chemin, const QByteArray &contenu)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size())
        echouer(chemin + QStringLiteral(" impossible à écrire"));
}

// EC keys: quick to make, so every test process can afford its own.
QStringList cleEc()
{
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

void faireAutorite(const QString &repertoire, const QString &nom, const QString &sujet)
{
    openssl(repertoire, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + cleEc()
                            + QStringList{QStringLiteral("-keyout"), nom + QStringLiteral(".key"),
                                          QStringLiteral("-out"), nom + QStringLiteral(".pem"),
                                          QStringLiteral("-days"), QStringLiteral("3"),
                                          QStringLiteral("-subj"), sujet,
                                          QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                          QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

IdentiteServeur faireServeur(const QString &repertoire, const QString &nom, const QString &autorite)
{
    openssl(repertoire, QStringList{QStringLiteral("req")} + cleEc()
                            + QStringList{QStringLiteral("-keyout"), nom + QStringLiteral(".key"),
                                          QStringLiteral("-out"), nom + QStringLiteral(".csr"),
                                          QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
    openssl(repertoire, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), nom + QStringLiteral(".csr"),
                         QStringLiteral("-CA"), autorite + QStringLiteral(".pem"),
                         QStringLiteral("-CAkey"), autorite + QStringLiteral(".key"),
                         QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("3"),
                         QStringLiteral("-extfile"), QStringLiteral("serveur.ext"),
                         QStringLiteral("-out"), nom + QStringLiteral(".pem")});
    IdentiteServeur identite;
    identite.certificat = QSslCertificate(lire(repertoire + u'/' + nom + QStringLiteral(".pem")), QSsl::Pem);
    identite.cle = QSslKey(lire(repertoire + u'/' + nom + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem);
    if (identite.certificat.isNull() || identite.cle.isNull())
        echouer(nom + QStringLiteral(" : certificat ou clé illisible"));
    return identite;
}

} // namespace

const CertificatsDeTest &CertificatsDeTest::instance()
{
    static const CertificatsDeTest certificats;
    return certificats;
}

CertificatsDeTest::CertificatsDeTest()
{
    static QTemporaryDir dossier;
    if (!dossier.isValid())
        echouer(QStringLiteral("pas de répertoire temporaire"));
    m_repertoire = dossier.path();
    ecrire(m_repertoire + QStringLiteral("/serveur.ext"),
           "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
           "basicConstraints=critical,CA:FALSE\n"
           "keyUsage=critical,digitalSignature,keyEncipherment\n"
           "extendedKeyUsage=serverAuth\n");

    faireAutorite(m_repertoire, QStringLiteral("autorite"), QStringLiteral("/CN=Autorite de test VELMARIN"));
    faireAutorite(m_repertoire, QStringLiteral("inconnue"), QStringLiteral("/CN=Autorite inconnue"));
    m_serveur = faireServeur(m_repertoire, QStringLiteral("serveur"), QStringLiteral("autorite"));
    m_serveurInconnu = faireServeur(m_repertoire, QStringLiteral("serveur-inconnu"), QStringLiteral("inconnue"));

    m_fichierAutorite = m_repertoire + QStringLiteral("/autorite.pem");
    m_autorite = QSslCertificate(lire(m_fichierAutorite), QSsl::Pem);
    if (m_autorite.isNull())
        echouer(QStringLiteral("autorité illisible"));
}
