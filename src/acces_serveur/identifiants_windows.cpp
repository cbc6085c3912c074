/*
 * Writes, reads and deletes generic credentials by target name, converting each name to a wide
 * string and wiping its own buffers of the secret after use.
 */
#include "acces_serveur/identifiants_windows.h"

#include <windows.h>
#include <wincred.h>

namespace identifiants {

namespace {

std::wstring large(const QString &texte)
{
    return texte.toStdWString();
}

} // namespace

bool ecrire(const QString &cible, const QByteArray &octets)
{
    // Named locals, because the structure holds mutable pointers into them until CredWriteW
    // returns.
    std::wstring nom = large(cible);
    std::wstring utilisateur = L"VELMARIN";
    // Shares the caller's bytes until data() detaches it, so the wipe below clears this copy
    // alone.
    QByteArray copie = octets;
    CREDENTIALW identifiant{};
    identifiant.Type = CRED_TYPE_GENERIC;
    identifiant.TargetName = nom.data();
    identifiant.UserName = utilisateur.data();
    identifiant.CredentialBlobSize = DWORD(copie.size());
    identifiant.CredentialBlob = reinterpret_cast<LPBYTE>(copie.data());
    identifiant.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool ecrit = CredWriteW(&identifiant, 0) != FALSE;
    SecureZeroMemory(copie.data(), size_t(copie.size()));
    return ecrit;
}

Lecture lire(const QString &cible, Identifiant &lu)
{
    const std::wstring nom = large(cible);
    PCREDENTIALW identifiant = nullptr;
    // On either failure, lu keeps what the caller had in it.
    if (!CredReadW(nom.c_str(), CRED_TYPE_GENERIC, 0, &identifiant))
        return GetLastError() == ERROR_NOT_FOUND ? Lecture::absent : Lecture::echec;
    // A deep copy, since the source buffer is wiped and freed below.
    lu.octets = QByteArray(reinterpret_cast<const char *>(identifiant->CredentialBlob),
                           qsizetype(identifiant->CredentialBlobSize));
    lu.persistance = identifiant->Persist;
    if (identifiant->CredentialBlobSize > 0)
        SecureZeroMemory(identifiant->CredentialBlob, identifiant->CredentialBlobSize);
    CredFree(identifiant);
    return Lecture::trouve;
}

bool effacer(const QString &cible)
{
    const std::wstring nom = large(cible);
    // A credential already missing counts as deleted, so deleting twice succeeds.
    return CredDeleteW(nom.c_str(), CRED_TYPE_GENERIC, 0) != FALSE || GetLastError() == ERROR_NOT_FOUND;
}

unsigned long persistanceLocale()
{
    return CRED_PERSIST_LOCAL_MACHINE;
}

} // namespace identifiants
