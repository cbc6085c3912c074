#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslError>

// Windows: Qt's Schannel backend hands an explicit CA list to Windows as a PKCS #12 bundle, which
// some Windows implementations cannot import (Wine's refuses one without a private key), and the
// list would replace the system's roots, loaded on demand. The extra authorities of
// VELMARIN_CERTIFICATS are therefore checked by the client itself, with Windows' own chain engine,
// when TLS reports that the server's chain ends at an authority it does not know.

// Whether every error is one of those that an extra authority can answer: the issuer not found,
// or a root that Windows does not trust. Any other error (host name, dates, signature, purpose...)
// stands, whatever the authorities.
bool seulementUneAutoriteInconnue(const QList<QSslError> &erreurs);

// Whether Windows builds the server's chain up to one of the authorities, for server
// authentication, with no error but the root being unknown to the system, and whether that chain
// meets the client's floor for keys and digests (politique_certificats.h). Nothing is fetched from
// the network and revocation is not checked. The first certificate
// of chaine is the server's; the others are the intermediates it sent. Always false off Windows.
bool chaineAttacheeAuxAutorites(const QList<QSslCertificate> &chaine, const QList<QSslCertificate> &autorites);
