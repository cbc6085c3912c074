// The client's floor for the server's certificates: the policy on certificates and chains made by
// the openssl CLI, then the client against the local HTTPS site serving them.
//
// This process runs OpenSSL as a TLS library that takes weak certificates would (Schannel under
// Wine does): security level 0, the P-224 group offered. A plain socket's handshake with each weak
// site succeeds, so every refusal seen here is the client's own.

#include "acces_serveur/api.h"
#include "acces_serveur/api_echange.h"
#include "acces_serveur/politique_certificats.h"
#include "client_de_test.h"
#include "site_de_test.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSslSocket>
#include <QTest>

using namespace std::chrono_literals;

// Each table row describes certificates as links, made of openssl key and signing options, and
// faire() turns a root, intermediates and a server link into a real chain. The rows then feed one
// of three judges: faiblesseDuCertificat on the DER of one certificate, faiblesseDeLaChaine on a
// reported list plus authorities, and the client itself against a local HTTPS site. The
// constructor must settle the OpenSSL configuration before Qt loads the library. The types are
// declared to Qt's meta-type system because QtTest stores the columns as typed data that QFETCH
// reads back.
Q_DECLARE_METATYPE(MailleDeTest)
Q_DECLARE_METATYPE(ChaineDeTest)
Q_DECLARE_METATYPE(Faiblesse)

char *toString(Faiblesse faiblesse)
{
    // QCOMPARE prints these names when two values differ. QtTest frees the text with delete[], so
    // each branch returns a qstrdup copy, never a bare literal. With no default case, the compiler
    // can warn when an enumerator is added and not named here.
    switch (faiblesse) {
    case Faiblesse::aucune: return qstrdup("aucune");
    case Faiblesse::illisible: return qstrdup("illisible");
    case Faiblesse::cleRsaCourte: return qstrdup("cleRsaCourte");
    case Faiblesse::cleDsaCourte: return qstrdup("cleDsaCourte");
    case Faiblesse::cleEcCourte: return qstrdup("cleEcCourte");
    case Faiblesse::courbeInconnue: return qstrdup("courbeInconnue");
    case Faiblesse::signatureFaible: return qstrdup("signatureFaible");
    }
    // Reached only by a value that matches none of the cases above.
    return qstrdup("?");
}

namespace {

// One shared instance serves every table, so the parameter files and the chains are made in the
// same place.
const CertificatsDeTest &certificats()
{
    return CertificatsDeTest::instance();
}

// The signature options belong to the certificate that carries the signature, not to the key
// beside them: the issuer's key signs with that digest. A P-256 link with -sha1 under an RSA root
// thus comes out as sha1WithRSAEncryption.
MailleDeTest maille(QStringList cle, QStringList signature = {QStringLiteral("-sha256")})
{
    return MailleDeTest{std::move(cle), std::move(signature)};
}

// The name goes to openssl as it stands, so it must be one openssl knows, such as prime192v1 or
// P-224.
MailleDeTest courbe(const QString &nom, QStringList signature = {QStringLiteral("-sha256")})
{
    return maille({QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:") + nom},
                  std::move(signature));
}

// rsa(2047) gives the key option rsa:2047, so sizes just beside the floor can be asked for
// exactly.
MailleDeTest rsa(int bits, QStringList signature = {QStringLiteral("-sha256")})
{
    return maille({QStringLiteral("rsa:%1").arg(bits)}, std::move(signature));
}

// The link with its default members, which the rows below expect to pass. It fills the places a
// row is not about, so that a refusal can come only from the link under test.
const MailleDeTest p256 = MailleDeTest{};
const QStringList sha1{QStringLiteral("-sha1")};
const QStringList md5{QStringLiteral("-md5")};

// A parameter file made once, for keys that openssl makes from parameters (DSA, explicit curves).
QString parametres(const QString &nom, const QStringList &arguments)
{
    // The file name is the only cache key: two calls with one name and different arguments would
    // both get the first file. Callers therefore put what varies in the name, as dsa2048.pem does.
    const QString fichier = certificats().repertoire() + u'/' + nom;
    if (!QFile::exists(fichier))
        certificats().openssl(arguments + QStringList{QStringLiteral("-out"), fichier});
    return fichier;
}

// DSA keys are drawn from a parameter file, which is slow to generate. Several rows ask for
// dsa(2048), and only the first call pays for it; each certificate still gets a key of its own.
MailleDeTest dsa(int bits)
{
    const QString fichier = parametres(QStringLiteral("dsa%1.pem").arg(bits),
                                       {QStringLiteral("genpkey"), QStringLiteral("-genparam"), QStringLiteral("-algorithm"),
                                        QStringLiteral("DSA"), QStringLiteral("-pkeyopt"),
                                        QStringLiteral("dsa_paramgen_bits:%1").arg(bits)});
    return maille({QStringLiteral("dsa:") + fichier});
}

// Incremented before use, so the names run c1, c2, c3 across all the tables of the process.
int rang = 0;
// A chain under a name of its own for each call.
ChaineDeTest faire(const MailleDeTest &racine, const QList<MailleDeTest> &intermediaires, const MailleDeTest &feuille)
{
    return certificats().chaine(QStringLiteral("c%1").arg(++rang), racine, intermediaires, feuille);
}

} // namespace

class TestPolitiqueCertificats : public QObject
{
    Q_OBJECT

public:
    TestPolitiqueCertificats();

private slots:
    void certificat_data();
    void certificat();
    void ancre_data();
    void ancre();
    void derAbime_data();
    void derAbime();
    void chaine_data();
    void chaine();
    void site_data();
    void site();
    void http2Propose_data();
    void http2Propose();
    void connexionsDAvance_data();
    void connexionsDAvance();
};

TestPolitiqueCertificats::TestPolitiqueCertificats()
{
    // ctest sets it from the process's start: a sanitizer build's start-up loads OpenSSL before main.
    // Set here too for a run by hand, where it is read when Qt first loads OpenSSL, after this.
    // Key generation by the openssl CLI is not affected.
    if (!qEnvironmentVariableIsSet("OPENSSL_CONF"))
        qputenv("OPENSSL_CONF", VELMARIN_OPENSSL_TOLERANT);
}

// ---- One certificate: the server's, judged as part of a chain (not as its anchor)

void TestPolitiqueCertificats::certificat_data()
{
    // The root signs the server's certificate directly. Only the latter is judged, so the root
    // matters here for the kind of signature it produces.
    QTest::addColumn<MailleDeTest>("racine");
    QTest::addColumn<MailleDeTest>("feuille");
    QTest::addColumn<Faiblesse>("attendue");

    QTest::newRow("RSA 2048, SHA-256") << rsa(2048) << rsa(2048) << Faiblesse::aucune;
    // With the row above, this pins the RSA floor exactly: 2048 passes and 2047 does not.
    QTest::newRow("RSA 2047: one bit short") << rsa(2048) << rsa(2047) << Faiblesse::cleRsaCourte;
    QTest::newRow("RSA 1024") << p256 << rsa(1024) << Faiblesse::cleRsaCourte;
    QTest::newRow("RSA-PSS key, 2048 bits")
        << p256 << maille({QStringLiteral("rsa-pss"), QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:2048")})
        << Faiblesse::aucune;
    QTest::newRow("RSA-PSS key, 1024 bits")
        << p256 << maille({QStringLiteral("rsa-pss"), QStringLiteral("-pkeyopt"), QStringLiteral("rsa_keygen_bits:1024")})
        << Faiblesse::cleRsaCourte;
    // The issuer is a 2048-bit DSA key signing with SHA-256, so the 1024-bit key is the only thing
    // left to refuse.
    QTest::newRow("DSA 1024") << dsa(2048) << dsa(1024) << Faiblesse::cleDsaCourte;
    QTest::newRow("DSA 2048") << p256 << dsa(2048) << Faiblesse::aucune;
    QTest::newRow("P-192") << p256 << courbe(QStringLiteral("prime192v1")) << Faiblesse::cleEcCourte;
    QTest::newRow("P-224") << p256 << courbe(QStringLiteral("P-224")) << Faiblesse::cleEcCourte;
    QTest::newRow("brainpoolP224r1") << p256 << courbe(QStringLiteral("brainpoolP224r1")) << Faiblesse::cleEcCourte;
    QTest::newRow("P-256") << p256 << p256 << Faiblesse::aucune;
    QTest::newRow("P-384") << p256 << courbe(QStringLiteral("P-384")) << Faiblesse::aucune;
    QTest::newRow("P-521") << p256 << courbe(QStringLiteral("P-521")) << Faiblesse::aucune;
    QTest::newRow("secp256k1") << p256 << courbe(QStringLiteral("secp256k1")) << Faiblesse::aucune;
    QTest::newRow("brainpoolP256r1") << p256 << courbe(QStringLiteral("brainpoolP256r1")) << Faiblesse::aucune;
    // The key is as strong as in the P-256 row. It is refused because the certificate spells out
    // the curve's numbers instead of naming the curve, and the policy judges curves by name.
    QTest::newRow("P-256 written with explicit parameters: its size is not named")
        << p256
        << maille({QStringLiteral("ec:")
                   + parametres(QStringLiteral("p256-explicite.pem"),
                                {QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
                                 QStringLiteral("-param_enc"), QStringLiteral("explicit")})})
        << Faiblesse::courbeInconnue;
    // Ed25519 has its hash built in, so neither link passes a digest option. The Ed448 row below
    // keeps the default -sha256 because its signature is made by the P-256 root.
    QTest::newRow("Ed25519 signed by Ed25519")
        << maille({QStringLiteral("ed25519")}, {}) << maille({QStringLiteral("ed25519")}, {}) << Faiblesse::aucune;
    QTest::newRow("Ed448") << p256 << maille({QStringLiteral("ed448")}) << Faiblesse::aucune;

    // From here the server's key is sound and the signature varies. The algorithm named in the row
    // comes from the root's key type combined with the digest in the server's link.
    QTest::newRow("sha1WithRSAEncryption") << rsa(2048) << courbe(QStringLiteral("P-256"), sha1) << Faiblesse::signatureFaible;
    QTest::newRow("md5WithRSAEncryption") << rsa(2048) << courbe(QStringLiteral("P-256"), md5) << Faiblesse::signatureFaible;
    QTest::newRow("ecdsa-with-SHA1") << p256 << courbe(QStringLiteral("P-256"), sha1) << Faiblesse::signatureFaible;
    QTest::newRow("ecdsa-with-SHA384")
        << p256 << courbe(QStringLiteral("P-256"), {QStringLiteral("-sha384")}) << Faiblesse::aucune;
    QTest::newRow("dsa-with-SHA1") << dsa(2048) << courbe(QStringLiteral("P-256"), sha1) << Faiblesse::signatureFaible;
    QTest::newRow("RSA-PSS over SHA-256")
        << rsa(2048)
        << courbe(QStringLiteral("P-256"), {QStringLiteral("-sha256"), QStringLiteral("-sigopt"), QStringLiteral("rsa_padding_mode:pss")})
        << Faiblesse::aucune;
    QTest::newRow("RSA-PSS over SHA-1 (its default digest, left unwritten)")
        << rsa(2048)
        << courbe(QStringLiteral("P-256"), {QStringLiteral("-sha1"), QStringLiteral("-sigopt"), QStringLiteral("rsa_padding_mode:pss")})
        << Faiblesse::signatureFaible;
    // Both faults are present, a 1024-bit key and a SHA-1 signature, so the row fixes the order of
    // the checks: key first, then signature.
    QTest::newRow("a short key is told before a weak signature") << rsa(2048) << rsa(1024, sha1) << Faiblesse::cleRsaCourte;
}

void TestPolitiqueCertificats::certificat()
{
    QFETCH(MailleDeTest, racine);
    QFETCH(MailleDeTest, feuille);
    QFETCH(Faiblesse, attendue);

    const ChaineDeTest chaine = faire(racine, {}, feuille);
    // False says the certificate is not the anchor, so its signature is judged as well as its key.
    QCOMPARE(faiblesseDuCertificat(chaine.serveur.certificat.toDer(), false), attendue);
}

// ---- The anchor: its own signature vouches for nothing, its key does

void TestPolitiqueCertificats::ancre_data()
{
    // Two expected results per root, since the same bytes are judged once as the anchor and once
    // as an ordinary certificate.
    QTest::addColumn<MailleDeTest>("racine");
    QTest::addColumn<Faiblesse>("commeAncre");
    QTest::addColumn<Faiblesse>("ailleurs");

    QTest::newRow("self-signed with SHA-1") << rsa(2048, sha1) << Faiblesse::aucune << Faiblesse::signatureFaible;
    QTest::newRow("self-signed with MD5") << rsa(2048, md5) << Faiblesse::aucune << Faiblesse::signatureFaible;
    // The key is judged in both roles, so being the anchor does not excuse a short one.
    QTest::newRow("RSA 1024, SHA-256") << rsa(1024) << Faiblesse::cleRsaCourte << Faiblesse::cleRsaCourte;
    QTest::newRow("P-224") << courbe(QStringLiteral("P-224")) << Faiblesse::cleEcCourte << Faiblesse::cleEcCourte;
    QTest::newRow("P-256, SHA-256") << p256 << Faiblesse::aucune << Faiblesse::aucune;
}

void TestPolitiqueCertificats::ancre()
{
    QFETCH(MailleDeTest, racine);
    QFETCH(Faiblesse, commeAncre);
    QFETCH(Faiblesse, ailleurs);

    // The server link is there only because a chain needs one; the root's own DER is what gets
    // judged.
    const QByteArray der = faire(racine, {}, p256).racine.toDer();
    QCOMPARE(faiblesseDuCertificat(der, true), commeAncre);
    QCOMPARE(faiblesseDuCertificat(der, false), ailleurs);
}

// ---- DER the reader must refuse without reading past its end

void TestPolitiqueCertificats::derAbime_data()
{
    QTest::addColumn<QByteArray>("der");

    const QByteArray sain = faire(p256, {}, p256).serveur.certificat.toDer();
    // Long forms with two length bytes, for the certificate and for what is signed.
    QVERIFY(sain.startsWith("\x30\x82") && sain.mid(4, 2) == "\x30\x82");
    // The untouched certificate must pass first, otherwise the refusals expected below would prove
    // nothing about the damage done to it.
    QCOMPARE(faiblesseDuCertificat(sain, false), Faiblesse::aucune);
    // Each lambda works on a copy, so sain stays intact from one row to the next.
    const auto modifie = [&sain](qsizetype position, char octet) {
        QByteArray der = sain;
        der[position] = octet;
        return der;
    };
    // Adds one to a two-byte big-endian length, carry included: 01 FF is 511, becomes 512 and is
    // written back as 02 00. The position is that of the high byte, 2 for the whole certificate
    // and 6 for the signed part, which relies on the long forms checked above.
    const auto longueurAccrue = [&sain](qsizetype position) {
        QByteArray der = sain;
        const int longueur = (quint8(der[position]) << 8 | quint8(der[position + 1])) + 1;
        der[position] = char(longueur >> 8);
        der[position + 1] = char(longueur & 0xFF);
        return der;
    };

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte short") << sain.chopped(1);
    QTest::newRow("half of it") << sain.left(sain.size() / 2);
    // The outer length is still right, but a byte is left over after the certificate, which must
    // be refused too.
    QTest::newRow("one byte too many") << sain + '\0';
    QTest::newRow("outer length one past the end") << longueurAccrue(2);
    // The outer length still fits. The signed part now swallows the first byte of the element
    // after it, so the reader loses its place inside the certificate, not at its end.
    QTest::newRow("what is signed, one byte longer than written") << longueurAccrue(6);
    // 0x80 announces contents closed by an end marker, which BER allows and DER forbids.
    QTest::newRow("indefinite length") << modifie(1, '\x80');
    // 0x85 announces five length bytes, here 00 00 00 01 00, which is 256, and 256 bytes are asked
    // of the sound certificate to follow. The size 7 is given because the literal holds zero
    // bytes, where the array would otherwise stop.
    QTest::newRow("length on five bytes") << QByteArray("\x30\x85\x00\x00\x00\x01\x00", 7) + sain.mid(4, 256);
    QTest::newRow("a set, not a sequence") << modifie(0, '\x31');
    QTest::newRow("a lone tag") << QByteArray("\x30", 1);
    QTest::newRow("text") << QByteArray("-----BEGIN CERTIFICATE-----");
}

void TestPolitiqueCertificats::derAbime()
{
    QFETCH(QByteArray, der);
    // The anchor's exemption covers only its signature, so unreadable bytes give the same answer
    // in both roles.
    QCOMPARE(faiblesseDuCertificat(der, false), Faiblesse::illisible);
    QCOMPARE(faiblesseDuCertificat(der, true), Faiblesse::illisible);
}

// ---- Chains: the path from the server's certificate to its anchor

void TestPolitiqueCertificats::chaine_data()
{
    // The first list is what the TLS session reported, with the server's certificate at its head;
    // the second holds the authorities known to the client.
    QTest::addColumn<QList<QSslCertificate>>("chaine");
    QTest::addColumn<QList<QSslCertificate>>("autorites");
    QTest::addColumn<Faiblesse>("attendue");

    // envoyee() gives the server's certificate and then the intermediates, without the root. Rows
    // that want the root reported add it themselves.
    const ChaineDeTest saine = faire(rsa(2048), {rsa(2048)}, p256);
    QTest::newRow("sound, the root among the authorities")
        << saine.envoyee() << QList{saine.racine} << Faiblesse::aucune;
    // The root stands before the intermediate that it signed, so the path has to be followed from
    // issuer to issuer and not by position in the list.
    QTest::newRow("sound, reported out of order with its root")
        << QList{saine.serveur.certificat, saine.racine, saine.intermediaires.first()} << QList<QSslCertificate>{}
        << Faiblesse::aucune;
    QTest::newRow("no TLS session: nothing to judge") << QList<QSslCertificate>{} << QList{saine.racine} << Faiblesse::aucune;

    const ChaineDeTest p224 = faire(p256, {courbe(QStringLiteral("P-224"))}, p256);
    QTest::newRow("P-224 intermediate") << p224.envoyee() << QList{p224.racine} << Faiblesse::cleEcCourte;

    const ChaineDeTest intermediaireSha1 = faire(rsa(2048), {courbe(QStringLiteral("P-256"), sha1)}, p256);
    QTest::newRow("intermediate signed with SHA-1 by the root")
        << intermediaireSha1.envoyee() << QList{intermediaireSha1.racine} << Faiblesse::signatureFaible;
    // Without the root the path ends at the intermediate, but that does not make the intermediate
    // an anchor: it is not self-signed, so its SHA-1 signature counts.
    QTest::newRow("intermediate signed with SHA-1 by a root nobody reported: its signature is still judged")
        << intermediaireSha1.envoyee() << QList<QSslCertificate>{} << Faiblesse::signatureFaible;

    const ChaineDeTest racineSha1 = faire(rsa(2048, sha1), {p256}, p256);
    QTest::newRow("root self-signed with SHA-1, among the authorities")
        << racineSha1.envoyee() << QList{racineSha1.racine} << Faiblesse::aucune;
    // No authority is given here, so the root must be recognised as the anchor from the reported
    // list alone.
    QTest::newRow("root self-signed with SHA-1, sent by the server")
        << racineSha1.envoyee() + QList{racineSha1.racine} << QList<QSslCertificate>{} << Faiblesse::aucune;

    const ChaineDeTest racine1024 = faire(rsa(1024), {}, p256);
    QTest::newRow("1024-bit RSA root among the authorities, not sent")
        << racine1024.envoyee() << QList{racine1024.racine} << Faiblesse::cleRsaCourte;
    // The same reported chain as in the row above. Only the missing authority changes the answer,
    // since a root found in neither list cannot be examined.
    QTest::newRow("1024-bit RSA root nobody reported (a system root) is not judged")
        << racine1024.envoyee() << QList<QSslCertificate>{} << Faiblesse::aucune;

    // One weak certificate used twice: appended to a chain it did not sign, it is ignored; at the
    // head of its own chain, it is refused.
    const ChaineDeTest etrangere = faire(p256, {}, rsa(1024));
    QTest::newRow("a weak certificate off the path is not judged")
        << saine.envoyee() + QList{etrangere.serveur.certificat} << QList{saine.racine} << Faiblesse::aucune;
    QTest::newRow("the server's own certificate, weak") << etrangere.envoyee() << QList{etrangere.racine}
                                                        << Faiblesse::cleRsaCourte;
    // The list holds a single certificate, both the server's and the anchor. The anchor's rule
    // wins, so its SHA-1 signature is not held against it.
    QTest::newRow("self-signed server certificate with SHA-1, trusted as such")
        << QList{racineSha1.racine} << QList{racineSha1.racine} << Faiblesse::aucune;
}

void TestPolitiqueCertificats::chaine()
{
    QFETCH(QList<QSslCertificate>, chaine);
    QFETCH(QList<QSslCertificate>, autorites);
    QFETCH(Faiblesse, attendue);
    QCOMPARE(faiblesseDeLaChaine(chaine, autorites), attendue);
}

// ---- The client against the local site

void TestPolitiqueCertificats::site_data()
{
    // acceptee speaks of the client only; the plain socket in site() must complete its handshake
    // on every row, refused ones included.
    QTest::addColumn<ChaineDeTest>("chaine");
    QTest::addColumn<QSsl::SslProtocol>("protocole");
    QTest::addColumn<bool>("acceptee");

    const QSsl::SslProtocol tous = QSsl::SecureProtocols;
    QTest::newRow("1024-bit RSA server key") << faire(p256, {}, rsa(1024)) << tous << false;
    QTest::newRow("server certificate signed with SHA-1")
        << faire(rsa(2048), {}, courbe(QStringLiteral("P-256"), sha1)) << tous << false;
    // TLS 1.3 has no signature scheme for a P-224 key: such a server speaks TLS 1.2.
    QTest::newRow("P-224 server key") << faire(p256, {}, courbe(QStringLiteral("P-224"))) << QSsl::TlsV1_2 << false;
    QTest::newRow("P-224 intermediate") << faire(p256, {courbe(QStringLiteral("P-224"))}, p256) << tous << false;
    // The client can know this key only from the authorities it was given, since the server sends
    // its own certificate alone.
    QTest::newRow("1024-bit RSA authority, which the server does not send") << faire(rsa(1024), {}, p256) << tous << false;
    QTest::newRow("root self-signed with SHA-1: the anchor's own signature is not judged")
        << faire(rsa(2048, sha1), {}, p256) << tous << true;
    QTest::newRow("RSA 2048 throughout, with an intermediate") << faire(rsa(2048), {rsa(2048)}, rsa(2048)) << tous << true;
    QTest::newRow("P-256 throughout, with an intermediate") << faire(p256, {p256}, p256) << tous << true;
}

void TestPolitiqueCertificats::site()
{
    QFETCH(ChaineDeTest, chaine);
    QFETCH(QSsl::SslProtocol, protocole);
    QFETCH(bool, acceptee);

    SiteDeTest site(QStringLiteral("127.0.0.1"), chaine.serveur, chaine.envoyee().mid(1), protocole);
    QVERIFY(site.enEcoute());
    site.route("GET", "/api/version").corps(QJsonObject{{"reference", "5.0.8"}});
    site.route("POST", "/api/acces/connexion-membre").corps("{}");

    // TLS itself takes this chain: a plain socket trusting the same root completes its handshake.
    QSslSocket temoin;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({chaine.racine});
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    temoin.setSslConfiguration(configuration);
    temoin.connectToHostEncrypted(QStringLiteral("127.0.0.1"), site.port());
    QTRY_VERIFY_WITH_TIMEOUT(temoin.isEncrypted() || temoin.state() == QAbstractSocket::UnconnectedState, 30000);
    QVERIFY2(temoin.isEncrypted(), qPrintable(temoin.errorString()));
    temoin.disconnectFromHost();

    ClientDeTest client(site.adresse(), DelaisClient{}, QList{chaine.racine});
    const Issue connexion = attendre(client->connecterMembre(TexteSecret(QStringLiteral("2580")), QStringLiteral("m-1")));
    if (acceptee) {
        QVERIFY2(connexion.objet, qPrintable(connexion.message()));
        const Issue version = attendre(client->version());
        QVERIFY2(version.objet, qPrintable(version.message()));
        QCOMPARE(version.objet->value("reference").toString(), QStringLiteral("5.0.8"));
        QCOMPARE(site.requetes().size(), 2);
        return;
    }
    // The first exchange of a client has a connection of its own: refused before anything was
    // sent, the personal code never left.
    QCOMPARE(connexion.message(), messages::tls());
    QVERIFY(connexion.erreur->reessayable());
    QVERIFY(site.requetes().isEmpty());
    // Later ones may ride a connection Qt opened ahead (politique_certificats.h): refused all the
    // same, the version check's second attempt included.
    const Issue version = attendre(client->version());
    QCOMPARE(version.message(), messages::tls());
    QVERIFY(version.erreur->reessayable());
    QVERIFY(site.requetes("/api/acces/connexion-membre").isEmpty());
}

// ---- A site that offers HTTP/2

void TestPolitiqueCertificats::http2Propose_data()
{
    QTest::addColumn<ChaineDeTest>("chaine");
    QTest::addColumn<bool>("acceptee");
    QTest::newRow("P-224 intermediate") << faire(p256, {courbe(QStringLiteral("P-224"))}, p256) << false;
    QTest::newRow("1024-bit RSA server key") << faire(p256, {}, rsa(1024)) << false;
    QTest::newRow("P-256 throughout, with an intermediate") << faire(p256, {p256}, p256) << true;
}

// Offered HTTP/2 by a server whose chain the floor refuses, the client sends nothing at all, not
// the version check's two attempts, not the device cookie it holds; a sound server offering it is
// spoken to, over HTTP/1.1.
void TestPolitiqueCertificats::http2Propose()
{
    QFETCH(ChaineDeTest, chaine);
    QFETCH(bool, acceptee);

    SiteDeTest site(QStringLiteral("127.0.0.1"), chaine.serveur, chaine.envoyee().mid(1));
    QVERIFY(site.enEcoute());
    site.proposerHttp2();
    site.route("GET", "/api/version").corps(QJsonObject{{"reference", "5.0.8"}});

    ClientDeTest client(site.adresse(), DelaisClient{}, QList{chaine.racine});
    {
        const QJsonObject appareil{{"nom", "vm_appareil"}, {"valeur", "appareil-30-jours"},
                                   {"expire_le", "2999-01-01T00:00:00.000Z"}, {"domaine", "127.0.0.1"},
                                   {"chemin", "/"}, {"securise", true}};
        QFile fichier(client.repertoire() + QStringLiteral("/temoins.json"));
        QVERIFY(fichier.open(QIODevice::WriteOnly));
        fichier.write(QJsonDocument(QJsonObject{{"temoins", QJsonArray{appareil}}}).toJson());
    }
    client->entrepot().charger();
    QCOMPARE(client->entrepot().temoins().size(), 1);

    const Issue version = attendre(client->version());
    if (acceptee) {
        QVERIFY2(version.objet, qPrintable(version.message()));
        QCOMPARE(version.objet->value("reference").toString(), QStringLiteral("5.0.8"));
        QCOMPARE(site.requetes().size(), 1);
        QCOMPARE(site.requetes().first().enTete("cookie"), QByteArray("vm_appareil=appareil-30-jours"));
        return;
    }
    QCOMPARE(version.message(), messages::tls());
    QVERIFY(version.erreur->reessayable());
    // The calls after it find no connection left that Qt opened ahead towards that server.
    const Issue types = attendre(client->typesDeCompte());
    QCOMPARE(types.message(), messages::tls());
    const Issue connexion = attendre(client->connecterMembre(TexteSecret(QStringLiteral("2580")), QStringLiteral("m-1")));
    QCOMPARE(connexion.message(), messages::tls());
    // Not one byte went over the refused handshakes, though every attempt reached them.
    QCOMPARE(site.octetsRecus(), 0);
    QVERIFY(site.requetes().isEmpty());
    QVERIFY(site.connexions() >= 5);
}

// ---- Connections opened ahead

void TestPolitiqueCertificats::connexionsDAvance_data()
{
    QTest::addColumn<ChaineDeTest>("chaine");
    QTest::addColumn<bool>("acceptee");
    // How long the site takes over the member's request: longer than the handshakes, or none at all,
    // when the member's connection comes free while the others are still being set up.
    QTest::addColumn<int>("delaiMembreMs");
    QTest::newRow("P-224 intermediate") << faire(p256, {courbe(QStringLiteral("P-224"))}, p256) << false << 300;
    QTest::newRow("1024-bit RSA server key") << faire(p256, {}, rsa(1024)) << false << 300;
    QTest::newRow("server certificate signed with SHA-1")
        << faire(rsa(2048), {}, courbe(QStringLiteral("P-256"), sha1)) << false << 300;
    QTest::newRow("P-256 throughout, with an intermediate") << faire(p256, {p256}, p256) << true << 300;
    QTest::newRow("P-224 intermediate, member answered at once")
        << faire(p256, {courbe(QStringLiteral("P-224"))}, p256) << false << 0;
    QTest::newRow("P-256 throughout, member answered at once") << faire(p256, {p256}, p256) << true << 0;
}

// A server whose first connection shows a sound chain and whose later ones show `chaine`. The
// client opens two connections ahead while the member's request holds the first, as the opening
// does. Refused, those carry nothing, and the next call does not ride the sound connection the
// manager still holds: it goes over a new one, and is refused there.
void TestPolitiqueCertificats::connexionsDAvance()
{
    QFETCH(ChaineDeTest, chaine);
    QFETCH(bool, acceptee);
    QFETCH(int, delaiMembreMs);

    const ChaineDeTest saine = faire(p256, {}, p256);
    SiteDeTest site(QStringLiteral("127.0.0.1"), saine.serveur, {});
    QVERIFY(site.enEcoute());
    site.garderLesConnexions();
    site.route("GET", "/api/version").corps(QJsonObject{{"reference", "5.0.8"}});
    site.route("POST", "/api/acces/connexion-membre").corps("{}").delai(std::chrono::milliseconds(delaiMembreMs));
    site.route("GET", "/api/acces/types").corps("{}");
    site.route("GET", "/api/etat").corps("{}").delai(200ms);

    ClientDeTest client(site.adresse(), DelaisClient{}, QList{saine.racine, chaine.racine});
    const Issue premiere = attendre(client->version());
    QVERIFY2(premiere.objet, qPrintable(premiere.message()));
    site.servir(chaine.serveur, chaine.envoyee().mid(1));

    auto connexion = capter(client->connecterMembre(TexteSecret(QStringLiteral("2580")), QStringLiteral("m-1")));
    client->ouvrirConnexionsDAvance(2);
    // Asked again while they are being set up: nothing more is opened beside them.
    client->ouvrirConnexionsDAvance(2);
    // The member's request rides the sound connection, answered before or after the handshakes.
    const Issue membre = QCoro::waitFor(std::move(connexion));
    QVERIFY2(membre.objet, qPrintable(membre.message()));
    QTRY_COMPARE_WITH_TIMEOUT(site.connexions(), 3, 10000);
    QCOMPARE(site.requetes().size(), 2);
    QCOMPARE(site.requetes().last().connexion, 1);
    const qint64 octetsSains = site.octetsRecus();

    if (acceptee) {
        QTRY_COMPARE_WITH_TIMEOUT(site.connexionsChiffrees(), 3, 10000);
        // Three calls at once ride the member's connection and the two opened ahead.
        auto etat = capter(client->etat());
        auto version = capter(client->version());
        auto types = capter(client->typesDeCompte());
        QVERIFY2(QCoro::waitFor(std::move(etat)).objet, "etat");
        QVERIFY2(QCoro::waitFor(std::move(version)).objet, "version");
        QVERIFY2(QCoro::waitFor(std::move(types)).objet, "types");
        QCOMPARE(site.connexions(), 3);
        QSet<int> prises;
        for (const RequeteRecue &requete : site.requetes().mid(2))
            prises.insert(requete.connexion);
        QCOMPARE(prises, QSet<int>({1, 2, 3}));
        return;
    }
    // Cut by the client as soon as their handshakes ended, before anything went over them (the sound
    // one goes too, with the managers left, once the member's request is over).
    QTRY_VERIFY_WITH_TIMEOUT(site.connexionsFermees() >= 2, 10000);

    const Issue version = attendre(client->version());
    QCOMPARE(version.message(), messages::tls());
    QVERIFY(version.erreur->reessayable());
    QVERIFY(site.connexions() >= 4);
    QCOMPARE(site.octetsRecus(), octetsSains);
    QCOMPARE(site.requetes().size(), 2);
}

// Runs the tests under a QCoreApplication, which gives the sockets an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestPolitiqueCertificats)
#include "test_politique_certificats.moc"
