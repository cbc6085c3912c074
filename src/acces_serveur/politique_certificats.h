#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMetaObject>
#include <QSslCertificate>

#include <optional>

class QNetworkReply;

// The client's own floor for the server's certificates, the same on every platform: TLS libraries
// disagree (OpenSSL at Debian's level 2 refuses 1024-bit RSA and SHA-1 but takes a P-224 key;
// Schannel under Wine takes all three). Refused: RSA or DSA keys under 2048 bits, elliptic-curve
// keys under 256 bits or on a curve that cannot be sized, and signatures made with MD2, MD4, MD5
// or SHA-1 (RSA, DSA, ECDSA, or RSA-PSS over such a hash), anywhere along the chain except the
// trust anchor's own signature, which vouches for nothing. Other key and signature kinds (Ed25519,
// Ed448...) are left to the TLS library that accepted them.

enum class Faiblesse {
    aucune,
    illisible,        // not a certificate this reader understands: nothing about it can be vouched for
    cleRsaCourte,
    cleDsaCourte,
    cleEcCourte,
    courbeInconnue,   // an unnamed (explicit) or unknown curve: its size cannot be told
    signatureFaible,
};

// One certificate in DER. `ancre`: it ends the chain as its trust anchor, so its own signature is
// not judged (its key is).
Faiblesse faiblesseDuCertificat(QByteArrayView der, bool ancre);

// The first weakness along the path from the server's certificate (the first of `chaine`) to its
// anchor. Each issuer is looked for by name among `autorites` (the extra authorities, preferred
// as chain builders prefer trusted certificates) then the rest of `chaine` (what TLS reported:
// the certificates the server sent with OpenSSL, the chain Windows built with Schannel). The path
// ends at a self-issued certificate, the anchor, or where no issuer is known (a system root the
// platform did not report: that last certificate's signature is judged, the root is not). An
// empty chain (no TLS session) has nothing to judge.
Faiblesse faiblesseDeLaChaine(const QList<QSslCertificate> &chaine, const QList<QSslCertificate> &autorites);

// Applies the policy to one reply. At `encrypted` (the TLS session set up, nothing sent yet) a
// weak chain aborts the reply at once, before its request leaves: the request goes out from Qt's
// network thread as soon as the slot returns. But Qt says `encrypted` only to a reply waiting for
// that connection when its handshake ends: a connection Qt opened ahead, with no request waiting
// then, later carries one without it (a connection kept open after a first exchange was judged
// with that exchange). refusee(), once the reply has finished, also judges the chain the reply
// reports then, unless it is the one judged at `encrypted`, so such an answer is refused too,
// though its request went out. Where the check is part of the handshake (the extra authorities on
// Windows, autorites_windows.h), nothing is sent at all.
class GardeCertificats
{
public:
    GardeCertificats(QNetworkReply &reponse, QList<QSslCertificate> autorites);
    ~GardeCertificats();
    GardeCertificats(const GardeCertificats &) = delete;
    GardeCertificats &operator=(const GardeCertificats &) = delete;

    bool refusee() const;

private:
    QNetworkReply &m_reponse;
    QList<QSslCertificate> m_autorites;
    QMetaObject::Connection m_connexion;
    std::optional<QList<QSslCertificate>> m_chaineJugee; // at `encrypted`, the last time it came
    bool m_refusee = false;
};
