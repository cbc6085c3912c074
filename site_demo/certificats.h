#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace site {

// A failure the site reports to whoever started it, in French, ready to print.
class ErreurSite : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct LibererX509 { void operator()(X509 *x) const { X509_free(x); } };
struct LibererCle { void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); } };
using X509Possede = std::unique_ptr<X509, LibererX509>;
using ClePossedee = std::unique_ptr<EVP_PKEY, LibererCle>;

// The site's own certificate authority and server certificate (SAN 127.0.0.1 and localhost).
// The authority's key is never written: when the server certificate needs renewing, a new
// authority is made with it, so no file on disk can sign anything else.
struct Certificats
{
    std::filesystem::path fichierAutorite;   // PEM, to hand to the client (VELMARIN_CERTIFICATS)
    X509Possede serveur;
    ClePossedee cleServeur;

    // Reuses the files of the folder when they are sound and valid for a week more;
    // makes new ones otherwise. Throws ErreurSite.
    static Certificats preparer(const std::filesystem::path &dossier);
};

} // namespace site
