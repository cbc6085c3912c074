/*
 * Keeps a demo site supplied with a TLS server certificate signed by an authority made on the
 * spot. The entry point loads the three PEM files of a folder and returns them if they still form
 * a working chain; otherwise it makes a fresh authority, key and server certificate and writes
 * them over the old ones. OpenSSL objects are held by owning pointers, and a failed step in making
 * or writing them ends in an ErreurSite. While a certificate is built the order matters: public
 * key first, then names and extensions, signature last, since the signature covers all the rest.
 */
#include "certificats.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace site {

namespace fs = std::filesystem;

namespace {

constexpr const char *nomAutorite = "autorite.pem";
constexpr const char *nomServeur = "serveur.pem";
constexpr const char *nomCleServeur = "serveur-cle.pem";
constexpr long dureeJours = 365;
// With 365 days of validity, a pair is replaced from about day 358 on, so a site just started does
// not expire within its first week.
constexpr long margeJours = 7;
constexpr const char *organisation = "VELMARIN (démonstration locale)";

// These deleters let every exit free the object, including the exceptions thrown by echecOpenSsl.
struct LibererBio { void operator()(BIO *b) const { BIO_free(b); } };
struct LibererStore { void operator()(X509_STORE *s) const { X509_STORE_free(s); } };
struct LibererStoreCtx { void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); } };
using BioPossede = std::unique_ptr<BIO, LibererBio>;

// Empties this thread's OpenSSL error queue before throwing, so a later call does not pick up this
// failure as its own. Being noreturn, it lets callers go on without an else.
[[noreturn]] void echecOpenSsl(const char *quoi)
{
    ERR_clear_error();
    throw ErreurSite(std::string("Impossible de fabriquer les certificats du site (") + quoi + ").");
}

ClePossedee nouvelleCle()
{
    ClePossedee cle(EVP_EC_gen("P-256"));
    if (!cle)
        echecOpenSsl("clé");
    return cle;
}

// Builds a two-part name (O, then CN) and copies it into the certificate. With commeEmetteur the
// same name also becomes the issuer, which is what a self-signed authority needs; the server gets
// its issuer from the authority instead.
void poserNom(X509 *cert, const char *nomCommun, bool commeEmetteur)
{
    X509_NAME *nom = X509_NAME_new();
    const auto utf8 = [](const char *t) { return reinterpret_cast<const unsigned char *>(t); };
    // The && chain stops at the first failure but still reaches the free below. OpenSSL limits O
    // and CN to 64 characters each, so a longer label would fail here.
    const bool ok = X509_NAME_add_entry_by_txt(nom, "O", MBSTRING_UTF8, utf8(organisation), -1, -1, 0) == 1
        && X509_NAME_add_entry_by_txt(nom, "CN", MBSTRING_UTF8, utf8(nomCommun), -1, -1, 0) == 1
        && X509_set_subject_name(cert, nom) == 1
        && (!commeEmetteur || X509_set_issuer_name(cert, nom) == 1);
    X509_NAME_free(nom);
    if (!ok)
        echecOpenSsl("nom");
}

// Turns a textual value into an extension. The context supplies what the text refers to: "hash" is
// computed from cert's public key, "keyid" is read from emetteur, so both must already be in
// place.
void ajouterExtension(X509 *cert, X509 *emetteur, int nid, const char *valeur)
{
    X509V3_CTX contexte;
    X509V3_set_ctx_nodb(&contexte);
    X509V3_set_ctx(&contexte, emetteur, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &contexte, nid, valeur);
    if (!extension)
        echecOpenSsl("extension");
    const bool ok = X509_add_ext(cert, extension, -1) == 1;
    // X509_add_ext stores a copy, so this one is freed whether or not the call succeeded.
    X509_EXTENSION_free(extension);
    if (!ok)
        echecOpenSsl("extension");
}

// The part common to both certificates: random serial, version, dates and public key. Names,
// extensions and signature are left to the callers.
X509Possede nouveauCertificat(EVP_PKEY *cle)
{
    X509Possede cert(X509_new());
    unsigned char serie[16];
    if (!cert || RAND_bytes(serie, sizeof serie) != 1)
        echecOpenSsl("certificat");
    // Clearing the top bit keeps the serial positive in 16 bytes: a first byte of 0xF3 becomes
    // 0x73, where DER would otherwise add a leading zero byte.
    serie[0] &= 0x7F;
    BIGNUM *nombre = BN_bin2bn(serie, sizeof serie, nullptr);
    // Version is counted from zero: 2 means X.509 v3, the one that allows extensions.
    const bool ok = nombre && BN_to_ASN1_INTEGER(nombre, X509_get_serialNumber(cert.get()))
        && X509_set_version(cert.get(), 2) == 1
        // An hour back, so a clock slightly behind still accepts it.
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), dureeJours * 86400)
        && X509_set_pubkey(cert.get(), cle) == 1;
    BN_free(nombre);
    if (!ok)
        echecOpenSsl("certificat");
    return cert;
}

X509Possede nouvelleAutorite(EVP_PKEY *cle)
{
    X509Possede ca = nouveauCertificat(cle);
    poserNom(ca.get(), "VELMARIN — autorité du site de démonstration", true);
    // A path length of 0 lets this authority sign end certificates but no further authority.
    ajouterExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    ajouterExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server's authority key identifier is copied from this one, so it has to exist before
    // nouveauServeur runs.
    ajouterExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    // Whoever trusts this authority trusts it for the loopback address alone.
    ajouterExtension(ca.get(), ca.get(), NID_name_constraints,
                     "critical,permitted;IP:127.0.0.1/255.255.255.255,permitted;DNS:localhost");
    if (X509_sign(ca.get(), cle, EVP_sha256()) == 0)
        echecOpenSsl("signature");
    return ca;
}

// The certificate carries cle but is signed with cleCa; swapping the two would give a chain that
// does not verify.
X509Possede nouveauServeur(EVP_PKEY *cle, X509 *ca, EVP_PKEY *cleCa)
{
    X509Possede serveur = nouveauCertificat(cle);
    poserNom(serveur.get(), "localhost", false);
    if (X509_set_issuer_name(serveur.get(), X509_get_subject_name(ca)) != 1)
        echecOpenSsl("émetteur");
    ajouterExtension(serveur.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
    ajouterExtension(serveur.get(), ca, NID_key_usage, "critical,digitalSignature");
    ajouterExtension(serveur.get(), ca, NID_ext_key_usage, "serverAuth");
    // These names must stay within the authority's permitted names and cover the ones sontSains
    // checks, or each start would make a new pair.
    ajouterExtension(serveur.get(), ca, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    ajouterExtension(serveur.get(), ca, NID_authority_key_identifier, "keyid:always");
    if (X509_sign(serveur.get(), cleCa, EVP_sha256()) == 0)
        echecOpenSsl("signature");
    return serveur;
}

std::string enPem(X509 *cert)
{
    BioPossede bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1)
        echecOpenSsl("PEM");
    char *donnees = nullptr;
    const long taille = BIO_get_mem_data(bio.get(), &donnees);
    // The memory BIO owns its buffer and does not end it with a zero, so the text is copied by
    // length before the BIO is freed.
    return std::string(donnees, static_cast<std::size_t>(taille));
}

std::string enPem(EVP_PKEY *cle)
{
    BioPossede bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM holds the key unencrypted; preparer writes it with mode 0600.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), cle, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        echecOpenSsl("PEM");
    char *donnees = nullptr;
    const long taille = BIO_get_mem_data(bio.get(), &donnees);
    return std::string(donnees, static_cast<std::size_t>(taille));
}

// Takes the error as an argument because the close and unlink done before calling it may overwrite
// errno.
[[noreturn]] void echecFichier(const fs::path &chemin, int erreur)
{
    throw ErreurSite("Impossible d’écrire « " + chemin.string() + " » : " + std::strerror(erreur) + ".");
}

// Written beside the target then renamed, so a crash never leaves half a key; the mode is
// set at creation, so the key is never readable by others, not even for a moment.
void ecrireFichier(const fs::path &chemin, const std::string &contenu, mode_t mode)
{
    // Same folder as the target, so the rename stays on one file system and replaces the target in
    // one step. A leftover of the same name is removed first, since O_EXCL refuses an existing
    // file.
    const fs::path temporaire = chemin.string() + ".tmp-" + std::to_string(::getpid());
    ::unlink(temporaire.c_str());
    const int fd = ::open(temporaire.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        echecFichier(chemin, errno);
    std::size_t ecrit = 0;
    while (ecrit < contenu.size()) {
        const ssize_t n = ::write(fd, contenu.data() + ecrit, contenu.size() - ecrit);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is treated as an I/O error, otherwise the loop could spin
        // forever.
        if (n <= 0) {
            const int erreur = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporaire.c_str());
            echecFichier(chemin, erreur);
        }
        ecrit += static_cast<std::size_t>(n);
    }
    int erreur = 0;
    // The umask may have removed bits at open: 0644 under umask 077 gives 0600, and fchmod
    // restores it. fsync comes before the rename so the final name does not point to data not yet
    // on disk.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        erreur = errno;
    // The descriptor is closed even after an error, and the first error is the one reported.
    if (::close(fd) != 0 && erreur == 0)
        erreur = errno;
    if (erreur == 0 && ::rename(temporaire.c_str(), chemin.c_str()) != 0)
        erreur = errno;
    if (erreur != 0) {
        ::unlink(temporaire.c_str());
        echecFichier(chemin, erreur);
    }
}

// A missing or unreadable file gives an empty string, which the PEM readers then turn into a null
// pointer.
std::string lireFichier(const fs::path &chemin)
{
    std::ifstream flux(chemin, std::ios::binary);
    std::ostringstream contenu;
    if (flux)
        contenu << flux.rdbuf();
    return contenu.str();
}

// The BIO reads the string in place without copying it, so the string must outlive it; callers
// declare the text before the BIO for that reason.
BioPossede bioDe(const std::string &texte)
{
    return BioPossede(BIO_new_mem_buf(texte.data(), static_cast<int>(texte.size())));
}

X509Possede lireCertificat(const fs::path &chemin)
{
    const std::string texte = lireFichier(chemin);
    BioPossede bio = bioDe(texte);
    return X509Possede(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

int sansMotDePasse(char *, int, int, void *)
{
    return 0;   // never prompt on the terminal for an encrypted key
}

ClePossedee lireCle(const fs::path &chemin)
{
    const std::string texte = lireFichier(chemin);
    BioPossede bio = bioDe(texte);
    return ClePossedee(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, sansMotDePasse, nullptr) : nullptr);
}

// The chain as a client will check it, a week from now: the pair stays usable for a while.
bool sontSains(X509 *ca, X509 *serveur, EVP_PKEY *cle)
{
    // Catches a key and a certificate left over from different runs.
    if (X509_check_private_key(serveur, cle) != 1
        || X509_check_host(serveur, "localhost", 0, 0, nullptr) != 1)
        return false;
    std::unique_ptr<X509_STORE, LibererStore> magasin(X509_STORE_new());
    std::unique_ptr<X509_STORE_CTX, LibererStoreCtx> contexte(X509_STORE_CTX_new());
    // The store takes its own reference, so ca still belongs to the caller. It is the only trust
    // anchor the check knows.
    if (!magasin || !contexte || X509_STORE_add_cert(magasin.get(), ca) != 1
        || X509_STORE_CTX_init(contexte.get(), magasin.get(), serveur, nullptr) != 1)
        return false;
    X509_VERIFY_PARAM *parametres = X509_STORE_CTX_get0_param(contexte.get());
    // On day 360 of 365 the chain is checked as of day 367, fails, and is renewed.
    X509_VERIFY_PARAM_set_time(parametres, std::time(nullptr) + margeJours * 86400);
    X509_VERIFY_PARAM_set1_ip_asc(parametres, "127.0.0.1");
    X509_VERIFY_PARAM_set_purpose(parametres, X509_PURPOSE_SSL_SERVER);
    const bool valide = X509_verify_cert(contexte.get()) == 1;
    ERR_clear_error();
    return valide;
}

// An existing folder is used as it is, permissions included; only a folder made here is restricted
// to its owner.
void preparerDossier(const fs::path &dossier)
{
    std::error_code erreur;
    if (fs::is_directory(dossier, erreur))
        return;
    if (!fs::create_directories(dossier, erreur) || erreur)
        throw ErreurSite("Impossible de créer le dossier des certificats « " + dossier.string() + " » : "
                         + erreur.message() + ".");
    fs::permissions(dossier, fs::perms::owner_all, erreur);
}

} // namespace

Certificats Certificats::preparer(const fs::path &dossier)
{
    preparerDossier(dossier);
    Certificats resultat;
    resultat.fichierAutorite = dossier / nomAutorite;
    X509Possede ca = lireCertificat(resultat.fichierAutorite);
    resultat.serveur = lireCertificat(dossier / nomServeur);
    resultat.cleServeur = lireCle(dossier / nomCleServeur);
    // The null tests come first because sontSains uses all three objects. Any missing or malformed
    // file therefore leads to a full renewal.
    if (ca && resultat.serveur && resultat.cleServeur
        && sontSains(ca.get(), resultat.serveur.get(), resultat.cleServeur.get()))
        return resultat;

    // The old authority's key was never saved, so the server certificate cannot be renewed alone.
    // This new key is freed on return.
    ClePossedee cleCa = nouvelleCle();
    ca = nouvelleAutorite(cleCa.get());
    resultat.cleServeur = nouvelleCle();
    resultat.serveur = nouveauServeur(resultat.cleServeur.get(), ca.get(), cleCa.get());
    // The files are replaced one at a time. If the run stops midway, the next start finds a mix
    // that fails sontSains and makes everything again.
    ecrireFichier(dossier / nomCleServeur, enPem(resultat.cleServeur.get()), 0600);
    ecrireFichier(dossier / nomServeur, enPem(resultat.serveur.get()), 0644);
    ecrireFichier(dossier / nomAutorite, enPem(ca.get()), 0644);
    return resultat;
}

} // namespace site
