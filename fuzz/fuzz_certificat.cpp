// The certificate floor's DER reader over arbitrary bytes, as a server may send them.
//
// Properties: the reader stays within the bytes it is given (the sanitizers watch an exact-size
// buffer); a certificate judged as the anchor is never judged more harshly than elsewhere, and the
// two verdicts differ only by a weak signature, which the anchor alone is excused.

#include "commun.h"

#include "acces_serveur/politique_certificats.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    // A buffer of exactly the input's size: one byte read too far is a heap overflow.
    const std::vector<char> octets(donnees, donnees + taille);
    const QByteArrayView der(octets.data(), qsizetype(octets.size()));
    const Faiblesse ailleurs = faiblesseDuCertificat(der, false);
    const Faiblesse commeAncre = faiblesseDuCertificat(der, true);
    if (ailleurs == Faiblesse::signatureFaible)
        fuzz::exiger(commeAncre == Faiblesse::aucune, "l’ancre seule est excusée d’une signature faible");
    else
        fuzz::exiger(commeAncre == ailleurs, "l’ancre est jugée comme ailleurs, sa signature à part");
    return 0;
}
