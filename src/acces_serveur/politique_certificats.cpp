#include "acces_serveur/politique_certificats.h"

#include <QNetworkReply>
#include <QSslConfiguration>

#include <array>
#include <bit>
#include <optional>
#include <utility>

namespace {

// ---- A bounds-checked DER reader: just what a certificate's outer structure needs.

constexpr quint8 sequence = 0x30;
constexpr quint8 entier = 0x02;
constexpr quint8 chaineDeBits = 0x03;
constexpr quint8 identifiant = 0x06;
constexpr quint8 contexte0 = 0xA0;

class LecteurDer
{
public:
    explicit LecteurDer(QByteArrayView octets) : m_reste(octets) {}

    bool fini() const { return m_reste.isEmpty(); }
    QByteArrayView reste() const { return m_reste; }

    // The contents of the next element if it is whole and has this tag; nothing read otherwise.
    std::optional<QByteArrayView> lire(quint8 etiquette)
    {
        if (m_reste.size() < 2 || quint8(m_reste[0]) != etiquette)
            return std::nullopt;
        qsizetype debut = 2;
        quint64 longueur = quint8(m_reste[1]);
        if (longueur & 0x80) {
            // Long form, at most 4 bytes; the indefinite form (0x80) is not DER.
            const qsizetype octets = qsizetype(longueur & 0x7F);
            if (octets == 0 || octets > 4 || m_reste.size() < 2 + octets)
                return std::nullopt;
            longueur = 0;
            for (qsizetype i = 0; i < octets; ++i)
                longueur = (longueur << 8) | quint8(m_reste[2 + i]);
            debut += octets;
        }
        if (longueur > quint64(m_reste.size() - debut))
            return std::nullopt;
        const QByteArrayView contenu = m_reste.sliced(debut, qsizetype(longueur));
        m_reste = m_reste.sliced(debut + qsizetype(longueur));
        return contenu;
    }

private:
    QByteArrayView m_reste;
};

// An object identifier's contents in dotted form ("1.2.840.10045.2.1"); empty when malformed.
QByteArray enPoints(QByteArrayView contenu)
{
    QByteArray texte;
    quint64 arc = 0;
    int chiffres = 0;
    bool premier = true;
    for (const char c : contenu) {
        const quint8 octet = quint8(c);
        if (chiffres == 0 && octet == 0x80)
            return {};  // not minimal
        if (++chiffres > 9)
            return {};  // beyond 63 bits: no identifier used here is that long
        arc = (arc << 7) | (octet & 0x7F);
        if (octet & 0x80)
            continue;
        if (premier) {
            const quint64 tete = arc < 80 ? arc / 40 : 2;
            texte += QByteArray::number(tete) + '.' + QByteArray::number(arc - 40 * tete);
            premier = false;
        } else {
            texte += '.' + QByteArray::number(arc);
        }
        arc = 0;
        chiffres = 0;
    }
    return chiffres == 0 ? texte : QByteArray();
}

// Bits of a positive INTEGER's contents, leading zero bytes aside.
int bits(QByteArrayView contenu)
{
    while (!contenu.isEmpty() && contenu.front() == 0)
        contenu = contenu.sliced(1);
    if (contenu.isEmpty())
        return 0;
    return int(contenu.size() - 1) * 8 + std::bit_width(quint8(contenu.front()));
}

// ---- The policy

struct Courbe
{
    const char *oid;
    int bits;
};

// The named curves whose size is known. Any other curve is refused: its strength cannot be told.
constexpr std::array courbes{
    Courbe{"1.2.840.10045.3.1.1", 192},  // P-192 (prime192v1)
    Courbe{"1.2.840.10045.3.1.2", 192},  // prime192v2
    Courbe{"1.2.840.10045.3.1.3", 192},  // prime192v3
    Courbe{"1.2.840.10045.3.1.4", 239},  // prime239v1
    Courbe{"1.2.840.10045.3.1.5", 239},  // prime239v2
    Courbe{"1.2.840.10045.3.1.6", 239},  // prime239v3
    Courbe{"1.2.840.10045.3.1.7", 256},  // P-256
    Courbe{"1.3.132.0.31", 192},         // secp192k1
    Courbe{"1.3.132.0.32", 224},         // secp224k1
    Courbe{"1.3.132.0.33", 224},         // P-224
    Courbe{"1.3.132.0.10", 256},         // secp256k1
    Courbe{"1.3.132.0.34", 384},         // P-384
    Courbe{"1.3.132.0.35", 521},         // P-521
    Courbe{"1.3.36.3.3.2.8.1.1.3", 192},  // brainpoolP192r1
    Courbe{"1.3.36.3.3.2.8.1.1.5", 224},  // brainpoolP224r1
    Courbe{"1.3.36.3.3.2.8.1.1.7", 256},  // brainpoolP256r1
    Courbe{"1.3.36.3.3.2.8.1.1.9", 320},  // brainpoolP320r1
    Courbe{"1.3.36.3.3.2.8.1.1.11", 384}, // brainpoolP384r1
    Courbe{"1.3.36.3.3.2.8.1.1.13", 512}, // brainpoolP512r1
};

constexpr const char *rsa = "1.2.840.113549.1.1.1";
constexpr const char *rsaPss = "1.2.840.113549.1.1.10";
constexpr const char *dsa = "1.2.840.10040.4.1";
constexpr const char *ec = "1.2.840.10045.2.1";

// Signature algorithms that name a broken digest.
constexpr std::array signaturesFaibles{
    "1.2.840.113549.1.1.2",  // md2WithRSAEncryption
    "1.2.840.113549.1.1.3",  // md4WithRSAEncryption
    "1.2.840.113549.1.1.4",  // md5WithRSAEncryption
    "1.2.840.113549.1.1.5",  // sha1WithRSAEncryption
    "1.3.14.3.2.3",          // md5WithRSA (OIW)
    "1.3.14.3.2.29",         // sha1WithRSA (OIW)
    "1.3.14.3.2.27",         // dsaWithSHA1 (OIW)
    "1.2.840.10040.4.3",     // dsa-with-sha1
    "1.2.840.10045.4.1",     // ecdsa-with-SHA1
};

// Digests, for RSA-PSS, which names its digest in its parameters.
constexpr std::array empreintesFaibles{
    "1.2.840.113549.2.2",  // MD2
    "1.2.840.113549.2.4",  // MD4
    "1.2.840.113549.2.5",  // MD5
    "1.3.14.3.2.26",       // SHA-1
};

template <std::size_t N>
bool parmi(const QByteArray &oid, const std::array<const char *, N> &liste)
{
    for (const char *element : liste)
        if (oid == element)
            return true;
    return false;
}

// An AlgorithmIdentifier's contents: its identifier, dotted, and what follows it (the parameters).
std::optional<std::pair<QByteArray, QByteArrayView>> lireAlgorithme(QByteArrayView contenu)
{
    LecteurDer lecteur(contenu);
    const std::optional<QByteArrayView> oid = lecteur.lire(identifiant);
    if (!oid)
        return std::nullopt;
    QByteArray points = enPoints(*oid);
    if (points.isEmpty())
        return std::nullopt;
    return std::pair{std::move(points), lecteur.reste()};
}

// Whether a signature AlgorithmIdentifier names a broken digest; nothing when unreadable.
std::optional<bool> signatureFaible(QByteArrayView algorithme)
{
    const auto lu = lireAlgorithme(algorithme);
    if (!lu)
        return std::nullopt;
    const auto &[oid, parametres] = *lu;
    if (parmi(oid, signaturesFaibles))
        return true;
    if (oid != rsaPss)
        return false;
    // RSASSA-PSS-params: the digest, [0], is SHA-1 when absent (so are absent parameters).
    if (parametres.isEmpty())
        return true;
    LecteurDer lecteur(parametres);
    const std::optional<QByteArrayView> pss = lecteur.lire(sequence);
    if (!pss)
        return std::nullopt;
    LecteurDer champs(*pss);
    const std::optional<QByteArrayView> empreinte = champs.lire(contexte0);
    if (!empreinte)
        return true;
    LecteurDer dedans(*empreinte);
    const std::optional<QByteArrayView> algorithmeEmpreinte = dedans.lire(sequence);
    const auto empreinteLue = algorithmeEmpreinte ? lireAlgorithme(*algorithmeEmpreinte) : std::nullopt;
    if (!empreinteLue)
        return std::nullopt;
    return parmi(empreinteLue->first, empreintesFaibles);
}

// The weakness of a SubjectPublicKeyInfo's contents.
Faiblesse faiblesseDeLaCle(QByteArrayView infoCle)
{
    LecteurDer lecteur(infoCle);
    const std::optional<QByteArrayView> algorithme = lecteur.lire(sequence);
    const std::optional<QByteArrayView> cle = lecteur.lire(chaineDeBits);
    const auto lu = algorithme ? lireAlgorithme(*algorithme) : std::nullopt;
    if (!lu || !cle || cle->isEmpty() || cle->front() != 0)
        return Faiblesse::illisible;
    const auto &[oid, parametres] = *lu;
    if (oid == rsa || oid == rsaPss) {
        // RSAPublicKey ::= SEQUENCE { modulus INTEGER, publicExponent INTEGER }
        LecteurDer bitsDeCle(cle->sliced(1));
        const std::optional<QByteArrayView> cleRsa = bitsDeCle.lire(sequence);
        const std::optional<QByteArrayView> module = cleRsa ? LecteurDer(*cleRsa).lire(entier) : std::nullopt;
        if (!module)
            return Faiblesse::illisible;
        return bits(*module) < 2048 ? Faiblesse::cleRsaCourte : Faiblesse::aucune;
    }
    if (oid == dsa) {
        // Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER }; absent, they are the
        // issuer's, which this certificate alone cannot tell.
        LecteurDer lecteurParametres(parametres);
        const std::optional<QByteArrayView> dss = lecteurParametres.lire(sequence);
        const std::optional<QByteArrayView> p = dss ? LecteurDer(*dss).lire(entier) : std::nullopt;
        if (!p)
            return Faiblesse::illisible;
        return bits(*p) < 2048 ? Faiblesse::cleDsaCourte : Faiblesse::aucune;
    }
    if (oid == ec) {
        LecteurDer lecteurParametres(parametres);
        const std::optional<QByteArrayView> nom = lecteurParametres.lire(identifiant);
        const QByteArray courbe = nom ? enPoints(*nom) : QByteArray();
        for (const Courbe &connue : courbes)
            if (courbe == connue.oid)
                return connue.bits < 256 ? Faiblesse::cleEcCourte : Faiblesse::aucune;
        return Faiblesse::courbeInconnue;
    }
    return Faiblesse::aucune;
}

// What the policy reads from one certificate.
struct Lecture
{
    QByteArrayView emetteur;   // the issuer's Name, as encoded
    QByteArrayView sujet;      // the subject's Name, as encoded
    Faiblesse cle = Faiblesse::aucune;
    bool signatureFaible = false;

    bool autoEmis() const { return emetteur == sujet; }
};

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
// TBSCertificate ::= SEQUENCE { [0] version OPTIONAL, serialNumber, signature, issuer, validity,
//                               subject, subjectPublicKeyInfo, ... }
std::optional<Lecture> lire(QByteArrayView der)
{
    LecteurDer racine(der);
    const std::optional<QByteArrayView> certificat = racine.lire(sequence);
    if (!certificat || !racine.fini())
        return std::nullopt;
    LecteurDer parties(*certificat);
    const std::optional<QByteArrayView> aSigner = parties.lire(sequence);
    const std::optional<QByteArrayView> algorithme = parties.lire(sequence);
    if (!aSigner || !algorithme || !parties.lire(chaineDeBits))
        return std::nullopt;

    LecteurDer champs(*aSigner);
    champs.lire(contexte0);  // the version, when present
    const std::optional<QByteArrayView> serie = champs.lire(entier);
    const std::optional<QByteArrayView> algorithmeInterne = champs.lire(sequence);
    const std::optional<QByteArrayView> emetteur = champs.lire(sequence);
    const std::optional<QByteArrayView> validite = champs.lire(sequence);
    const std::optional<QByteArrayView> sujet = champs.lire(sequence);
    const std::optional<QByteArrayView> infoCle = champs.lire(sequence);
    if (!serie || !algorithmeInterne || !emetteur || !validite || !sujet || !infoCle)
        return std::nullopt;

    // The signature's algorithm is written twice, outside and inside what is signed: either one
    // naming a broken digest is enough.
    const std::optional<bool> dehors = signatureFaible(*algorithme);
    const std::optional<bool> dedans = signatureFaible(*algorithmeInterne);
    if (!dehors || !dedans)
        return std::nullopt;
    return Lecture{*emetteur, *sujet, faiblesseDeLaCle(*infoCle), *dehors || *dedans};
}

Faiblesse juger(const Lecture &lecture, bool ancre)
{
    if (lecture.cle != Faiblesse::aucune)
        return lecture.cle;
    return lecture.signatureFaible && !ancre ? Faiblesse::signatureFaible : Faiblesse::aucune;
}

} // namespace

Faiblesse faiblesseDuCertificat(QByteArrayView der, bool ancre)
{
    const std::optional<Lecture> lecture = lire(der);
    return lecture ? juger(*lecture, ancre) : Faiblesse::illisible;
}

Faiblesse faiblesseDeLaChaine(const QList<QSslCertificate> &chaine, const QList<QSslCertificate> &autorites)
{
    if (chaine.isEmpty())
        return Faiblesse::aucune;
    // Every candidate's DER is kept alive here: the readings point into it.
    QList<QByteArray> candidats;
    for (const QSslCertificate &autorite : autorites)
        candidats.append(autorite.toDer());
    for (qsizetype i = 1; i < chaine.size(); ++i)
        candidats.append(chaine.at(i).toDer());
    QList<std::optional<Lecture>> lectures;
    for (const QByteArray &der : std::as_const(candidats))
        lectures.append(lire(der));
    QList<bool> parcourus(candidats.size(), false);

    const QByteArray feuille = chaine.first().toDer();
    std::optional<Lecture> courant = lire(feuille);
    // Each step uses up one candidate: the walk ends.
    while (true) {
        if (!courant)
            return Faiblesse::illisible;
        std::optional<qsizetype> suivant;
        if (!courant->autoEmis()) {
            for (qsizetype i = 0; i < candidats.size() && !suivant; ++i)
                if (!parcourus[i] && lectures[i] && lectures[i]->sujet == courant->emetteur)
                    suivant = i;
        }
        // A self-issued certificate ends the path as its anchor; one whose issuer is unknown
        // ends it too, but its signature was made by that issuer and is judged.
        const Faiblesse faiblesse = juger(*courant, courant->autoEmis());
        if (faiblesse != Faiblesse::aucune || !suivant)
            return faiblesse;
        parcourus[*suivant] = true;
        courant = lectures[*suivant];
    }
}

GardeCertificats::GardeCertificats(QNetworkReply &reponse, QList<QSslCertificate> autorites)
    : m_reponse(reponse), m_autorites(std::move(autorites))
{
    m_connexion = QObject::connect(&reponse, &QNetworkReply::encrypted, &reponse, [this] {
        m_chaineJugee = m_reponse.sslConfiguration().peerCertificateChain();
        if (faiblesseDeLaChaine(*m_chaineJugee, m_autorites) == Faiblesse::aucune)
            return;
        m_refusee = true;
        // Aborting finishes the reply at once, which may resume its awaiting coroutine and destroy
        // this guard: nothing of it is touched afterwards.
        QNetworkReply &reponseRefusee = m_reponse;
        reponseRefusee.abort();
    });
}

GardeCertificats::~GardeCertificats()
{
    QObject::disconnect(m_connexion);
}

bool GardeCertificats::refusee() const
{
    if (m_refusee)
        return true;
    // The chain judged at `encrypted` is not judged again; any other (no `encrypted` came, or the
    // request was sent again over another connection) is.
    const QList<QSslCertificate> chaine = m_reponse.sslConfiguration().peerCertificateChain();
    return chaine != m_chaineJugee && faiblesseDeLaChaine(chaine, m_autorites) != Faiblesse::aucune;
}
