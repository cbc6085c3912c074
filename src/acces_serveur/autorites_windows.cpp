#include "acces_serveur/autorites_windows.h"

#include "acces_serveur/politique_certificats.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincrypt.h>

#include <memory>
#endif

bool seulementUneAutoriteInconnue(const QList<QSslError> &erreurs)
{
    return !erreurs.isEmpty() && std::all_of(erreurs.cbegin(), erreurs.cend(), [](const QSslError &e) {
        return e.error() == QSslError::UnableToGetIssuerCertificate || e.error() == QSslError::CertificateUntrusted;
    });
}

#ifdef Q_OS_WIN

namespace {

struct FermerMagasin
{
    void operator()(HCERTSTORE magasin) const { CertCloseStore(magasin, 0); }
};
struct LibererContexte
{
    void operator()(PCCERT_CONTEXT contexte) const { CertFreeCertificateContext(contexte); }
};
struct LibererChaine
{
    void operator()(PCCERT_CHAIN_CONTEXT chaine) const { CertFreeCertificateChain(chaine); }
};

bool ajouter(HCERTSTORE magasin, const QSslCertificate &certificat)
{
    const QByteArray der = certificat.toDer();
    return !der.isEmpty()
        && CertAddEncodedCertificateToStore(magasin, X509_ASN_ENCODING,
                                            reinterpret_cast<const BYTE *>(der.constData()), DWORD(der.size()),
                                            CERT_STORE_ADD_ALWAYS, nullptr);
}

} // namespace

bool chaineAttacheeAuxAutorites(const QList<QSslCertificate> &chaine, const QList<QSslCertificate> &autorites)
{
    if (chaine.isEmpty() || autorites.isEmpty())
        return false;
    // The authorities and the server's intermediates, in a store of this check's own: nothing is
    // added to the user's or the system's stores.
    std::unique_ptr<void, FermerMagasin> magasin(
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!magasin)
        return false;
    for (const QSslCertificate &autorite : autorites) {
        if (!ajouter(magasin.get(), autorite))
            return false;
    }
    for (qsizetype i = 1; i < chaine.size(); ++i) {
        if (!ajouter(magasin.get(), chaine.at(i)))
            return false;
    }
    const QByteArray serveur = chaine.first().toDer();
    std::unique_ptr<const CERT_CONTEXT, LibererContexte> feuille(CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(serveur.constData()), DWORD(serveur.size())));
    if (!feuille)
        return false;

    CERT_CHAIN_PARA parametres{};
    parametres.cbSize = sizeof(parametres);
    parametres.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    parametres.RequestedUsage.Usage.cUsageIdentifier = 1;
    LPSTR usage = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    parametres.RequestedUsage.Usage.rgpszUsageIdentifier = &usage;
    // This runs on the window's thread (Qt delivers sslErrors there): Windows may use what it has
    // cached, but fetches nothing (missing issuers, revocation lists) and does not update its roots
    // over the network. Revocation is not asked for.
    const DWORD sansReseau = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE;
    PCCERT_CHAIN_CONTEXT brute = nullptr;
    if (!CertGetCertificateChain(nullptr, feuille.get(), nullptr, magasin.get(), &parametres, sansReseau, nullptr, &brute))
        return false;
    std::unique_ptr<const CERT_CHAIN_CONTEXT, LibererChaine> resultat(brute);

    // One simple chain, sound in every respect but the trust Windows puts in its root.
    if (resultat->cChain != 1 || (resultat->TrustStatus.dwErrorStatus & ~DWORD(CERT_TRUST_IS_UNTRUSTED_ROOT)) != 0)
        return false;
    const CERT_SIMPLE_CHAIN *simple = resultat->rgpChain[0];
    if (simple->cElement < 1)
        return false;
    QList<QSslCertificate> construite;
    for (DWORD i = 0; i < simple->cElement; ++i) {
        const CERT_CONTEXT *element = simple->rgpElement[i]->pCertContext;
        construite.append(QSslCertificate(
            QByteArray(reinterpret_cast<const char *>(element->pbCertEncoded), int(element->cbCertEncoded)), QSsl::Der));
    }
    const QByteArray derRacine = construite.last().toDer();
    if (!std::any_of(autorites.cbegin(), autorites.cend(),
                     [&derRacine](const QSslCertificate &autorite) { return autorite.toDer() == derRacine; }))
        return false;
    // The client's floor, on the chain Windows built, its anchor included: refused here, the
    // handshake fails and nothing is sent.
    return faiblesseDeLaChaine(construite, {}) == Faiblesse::aucune;
}

#else

bool chaineAttacheeAuxAutorites(const QList<QSslCertificate> &, const QList<QSslCertificate> &)
{
    return false;
}

#endif
