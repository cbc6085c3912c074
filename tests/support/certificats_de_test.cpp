/*
 * Makes short-lived authorities and server certificates by running the openssl CLI in one
 * temporary directory, then loads the PEM files into Qt's SSL types. The first call to instance()
 * runs the constructor, which writes serveur.ext, creates two authorities and has each sign one
 * server certificate. chaine() reuses that directory and extension file for longer chains with
 * keys and signatures chosen by the caller. Steps hand over their results as files, so an issuer's
 * .pem and .key must exist before it signs. A failed command or unreadable certificate ends in
 * echouer(), which aborts.
 */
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
    // Standard error joins standard output, so the single readAll() below carries openssl's own
    // explanation into the failure message.
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.start(QStringLiteral(VELMARIN_OPENSSL), arguments);
    // waitForFinished() is false both when the program could not start and when the 60 s run out.
    // The exit status comes before the code because a crashed process has no meaningful exit code.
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
    // -nodes leaves the private key unencrypted: openssl asks for no passphrase, and QSslKey can
    // read the file without one.
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

// With -x509, req writes a self-signed certificate instead of a signing request; CA:TRUE and
// keyCertSign mark it as able to sign the server certificates.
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

// Needs the authority's .pem and .key and serveur.ext already in repertoire. The first command
// makes the key and a request, the second has the authority sign that request.
IdentiteServeur faireServeur(const QString &repertoire, const QString &nom, const QString &autorite)
{
    openssl(repertoire, QStringList{QStringLiteral("req")} + cleEc()
                            + QStringList{QStringLiteral("-keyout"), nom + QStringLiteral(".key"),
                                          QStringLiteral("-out"), nom + QStringLiteral(".csr"),
                                          QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
    // The names and usages come from serveur.ext at signing; the request above sets none.
    // -CAcreateserial creates the authority's serial number file when it is missing.
    openssl(repertoire, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), nom + QStringLiteral(".csr"),
                         QStringLiteral("-CA"), autorite + QStringLiteral(".pem"),
                         QStringLiteral("-CAkey"), autorite + QStringLiteral(".key"),
                         QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("3"),
                         QStringLiteral("-extfile"), QStringLiteral("serveur.ext"),
                         QStringLiteral("-out"), nom + QStringLiteral(".pem")});
    IdentiteServeur identite;
    identite.certificat = QSslCertificate(lire(repertoire + u'/' + nom + QStringLiteral(".pem")), QSsl::Pem);
    // QSsl::Ec has to match the key kind cleEc() asks for; otherwise the key comes out null and
    // the process stops.
    identite.cle = QSslKey(lire(repertoire + u'/' + nom + QStringLiteral(".key")), QSsl::Ec, QSsl::Pem);
    if (identite.certificat.isNull() || identite.cle.isNull())
        echouer(nom + QStringLiteral(" : certificat ou clé illisible"));
    return identite;
}

QSslCertificate lireCertificat(const QString &chemin)
{
    QSslCertificate certificat(lire(chemin), QSsl::Pem);
    if (certificat.isNull())
        echouer(chemin + QStringLiteral(" : certificat illisible"));
    return certificat;
}

// The key of a server certificate made on demand; null for a kind QSslKey does not take (Ed25519).
QSslKey lireCle(const QString &chemin)
{
    const QByteArray pem = lire(chemin);
    // QSslKey must be told the algorithm and is null when the PEM holds another kind, so each is
    // tried in turn: an RSA key fails as Ec, then loads as Rsa.
    for (const QSsl::KeyAlgorithm algorithme : {QSsl::Ec, QSsl::Rsa, QSsl::Dsa}) {
        QSslKey cle(pem, algorithme, QSsl::Pem);
        if (!cle.isNull())
            return cle;
    }
    return {};
}

} // namespace

QList<QSslCertificate> ChaineDeTest::envoyee() const
{
    QList<QSslCertificate> chaine{serveur.certificat};
    // The list starts at the root's child, so it is walked backwards: [I0, I1] gives server, I1,
    // I0. The index is signed, so an empty list starts at -1 and skips the loop. The root is left
    // out, as the client must already hold it to trust it.
    for (qsizetype i = intermediaires.size() - 1; i >= 0; --i)
        chaine.append(intermediaires.at(i));
    return chaine;
}

// The :: in the call is needed: inside the class, this member hides the free function of the same
// name.
void CertificatsDeTest::openssl(const QStringList &arguments) const
{
    ::openssl(m_repertoire, arguments);
}

// For nom "a" and two intermediates, a-racine signs a-intermediaire0, which signs
// a-intermediaire1, which signs a-serveur. Without intermediates the root signs the server
// directly. Using the same nom again overwrites the earlier files.
ChaineDeTest CertificatsDeTest::chaine(const QString &nom, const MailleDeTest &racine,
                                       const QList<MailleDeTest> &intermediaires, const MailleDeTest &feuille) const
{
    ecrire(m_repertoire + QStringLiteral("/autorite.ext"),
           "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    const QString prefixe = nom + u'-';
    const auto chemin = [this](const QString &fichier) { return m_repertoire + u'/' + fichier; };
    ChaineDeTest resultat;

    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey")} + racine.cle
            + QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"), prefixe + QStringLiteral("racine.key"),
                          QStringLiteral("-out"), prefixe + QStringLiteral("racine.pem"), QStringLiteral("-days"),
                          QStringLiteral("3"), QStringLiteral("-subj"), QStringLiteral("/CN=Racine ") + nom,
                          QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                          QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}
            + racine.signature);
    resultat.racine = lireCertificat(chemin(prefixe + QStringLiteral("racine.pem")));

    // Each certificate below is a request signed by the one above.
    QString parent = prefixe + QStringLiteral("racine");
    // Captures parent by reference: each call signs with the certificate made by the previous one,
    // so calls must go from the root down to the server.
    const auto signer = [&](const QString &fichier, const MailleDeTest &maille, const QString &sujet,
                            const QString &extensions) {
        openssl(QStringList{QStringLiteral("req"), QStringLiteral("-newkey")} + maille.cle
                + QStringList{QStringLiteral("-nodes"), QStringLiteral("-keyout"), fichier + QStringLiteral(".key"),
                              QStringLiteral("-out"), fichier + QStringLiteral(".csr"), QStringLiteral("-subj"), sujet});
        openssl(QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), fichier + QStringLiteral(".csr"),
                            QStringLiteral("-CA"), parent + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                            parent + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                            QStringLiteral("3"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
                            fichier + QStringLiteral(".pem")}
                + maille.signature);
        // Moved on only after signing; any earlier, -CA would name the certificate still to be
        // made.
        parent = fichier;
        return lireCertificat(chemin(fichier + QStringLiteral(".pem")));
    };
    for (qsizetype i = 0; i < intermediaires.size(); ++i)
        resultat.intermediaires.append(signer(prefixe + QStringLiteral("intermediaire%1").arg(i), intermediaires.at(i),
                                              QStringLiteral("/CN=Intermediaire %1 %2").arg(i).arg(nom),
                                              QStringLiteral("autorite.ext")));
    resultat.serveur.certificat =
        signer(prefixe + QStringLiteral("serveur"), feuille, QStringLiteral("/CN=localhost"), QStringLiteral("serveur.ext"));
    // May be null without stopping the process, unlike the key in faireServeur(), so chains with a
    // key kind QSslKey does not take can still be made.
    resultat.serveur.cle = lireCle(chemin(prefixe + QStringLiteral("serveur.key")));
    return resultat;
}

const CertificatsDeTest &CertificatsDeTest::instance()
{
    static const CertificatsDeTest certificats;
    return certificats;
}

CertificatsDeTest::CertificatsDeTest()
{
    // Static because the files must outlast the constructor. Its construction ends before the
    // instance's own, so at exit it is destroyed after the instance.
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
