#include "programme/durcissement_processus.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cwchar>
#include <string>
#include <vector>
#else
#include <sys/resource.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#endif

#ifdef _WIN32

namespace {

constexpr DWORD droitsDeLUtilisateur = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
constexpr DWORD droitsDuProprietaire = READ_CONTROL;
// OWNER RIGHTS: an entry for it replaces the rights the owner has without one (READ_CONTROL and
// WRITE_DAC), so that the user's other processes cannot give themselves more by rewriting the DACL.
constexpr const wchar_t *sidDroitsDuProprietaire = L"S-1-3-4";

// The SID of the user the process runs as, as text.
std::wstring sidDeLUtilisateur()
{
    HANDLE jeton = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton))
        return {};
    std::wstring texte;
    DWORD taille = 0;
    GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    std::vector<unsigned char> tampon(taille);
    LPWSTR sid = nullptr;
    if (taille > 0 && GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille)
        && ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER *>(tampon.data())->User.Sid, &sid)) {
        texte = sid;
        LocalFree(sid);
    }
    CloseHandle(jeton);
    return texte;
}

std::wstring enHexadecimal(DWORD valeur)
{
    wchar_t texte[16];
    std::swprintf(texte, 16, L"0x%lx", static_cast<unsigned long>(valeur));
    return texte;
}

// One entry per SID, access allowed, no flags (a process inherits no entry from anywhere).
std::wstring daclEnSddl(const std::wstring &sidUtilisateur)
{
    return L"D:(A;;" + enHexadecimal(droitsDeLUtilisateur) + L";;;" + sidUtilisateur + L")(A;;"
           + enHexadecimal(droitsDuProprietaire) + L";;;" + sidDroitsDuProprietaire + L")";
}

} // namespace

bool durcirLeProcessus()
{
    const std::wstring sid = sidDeLUtilisateur();
    if (sid.empty())
        return false;
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(daclEnSddl(sid).c_str(), SDDL_REVISION_1, &descripteur,
                                                              nullptr))
        return false;
    BOOL presente = FALSE;
    BOOL parDefaut = FALSE;
    PACL dacl = nullptr;
    // The pseudo-handle of the current process carries every right, WRITE_DAC included.
    const bool reussi = GetSecurityDescriptorDacl(descripteur, &presente, &dacl, &parDefaut) && presente && dacl
                        && SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT,
                                           DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr)
                               == ERROR_SUCCESS;
    LocalFree(descripteur);
    return reussi;
}

#else

bool durcirLeProcessus()
{
    // Hard limit too: nothing in the process can raise it again.
    const rlimit aucun{0, 0};
    bool reussi = setrlimit(RLIMIT_CORE, &aucun) == 0;
#ifdef __linux__
    // Also stops ptrace attach and /proc/PID/mem reads by the user's other processes (gcore, gdb -p).
    // The process still reads its own /proc/self entries.
    reussi = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && reussi;
#endif
    return reussi;
}

#endif
