/*
 * Takes an exclusive kernel lock on a file in one non-blocking attempt, with one implementation
 * for Windows and one for the other systems. prendre() opens the file when none is open yet and
 * keeps it open even if the lock is held elsewhere, so a retry goes straight to the lock call.
 * relacher() closes it and resets both fields, after which prendre() can start over.
 */
#include "noyau/verrou_exclusif.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "acces_serveur/fichiers_prives.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

VerrouExclusif::VerrouExclusif(QString chemin)
    : m_chemin(std::move(chemin))
{
}

VerrouExclusif::~VerrouExclusif()
{
    relacher();
}

#ifndef Q_OS_WIN

VerrouExclusif::Etat VerrouExclusif::prendre()
{
    if (m_tenu)
        return Etat::tenu;
    if (m_descripteur < 0) {
        bool refuse = false;
        m_descripteur = prive::ouvrirFichier(m_chemin, O_RDWR | O_CREAT, &refuse);
        if (m_descripteur < 0)
            return Etat::refuse;
    }
    const int descripteur = static_cast<int>(m_descripteur);
    int resultat;
    // A signal may interrupt flock() even with LOCK_NB; that says nothing about the lock, so the
    // call is repeated.
    do
        resultat = ::flock(descripteur, LOCK_EX | LOCK_NB);
    while (resultat != 0 && errno == EINTR);
    if (resultat == 0) {
        m_tenu = true;
        return Etat::tenu;
    }
    // The descriptor stays open on both results, for the next attempt; relacher() or the
    // destructor closes it.
    return errno == EWOULDBLOCK ? Etat::pris : Etat::refuse;
}

void VerrouExclusif::relacher()
{
    // Closing the only descriptor of the open file drops its flock.
    if (m_descripteur >= 0)
        ::close(static_cast<int>(m_descripteur));
    m_descripteur = -1;
    m_tenu = false;
}

#else

VerrouExclusif::Etat VerrouExclusif::prendre()
{
    if (m_tenu)
        return Etat::tenu;
    HANDLE fichier = reinterpret_cast<HANDLE>(m_descripteur);
    // INVALID_HANDLE_VALUE is also -1, so this value cannot be mistaken for an open file.
    if (m_descripteur == -1) {
        // Shared for reading and writing, so that a later start can open it and find it locked; not
        // for deletion, so that nobody removes or renames it while it is held. A reparse point (a link)
        // is opened itself, not followed, and refused below.
        fichier = CreateFileW(reinterpret_cast<const wchar_t *>(m_chemin.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (fichier == INVALID_HANDLE_VALUE)
            return GetLastError() == ERROR_SHARING_VIOLATION ? Etat::pris : Etat::refuse;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(fichier, &info)
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
            || GetFileType(fichier) != FILE_TYPE_DISK) {
            // Closed before m_descripteur is set: it stays -1, and the next call opens the path
            // afresh.
            CloseHandle(fichier);
            return Etat::refuse;
        }
        m_descripteur = reinterpret_cast<std::intptr_t>(fichier);
    }
    // Zeroed, it places the lock at offset 0, for one byte; an empty file will do, since a range
    // past the end can be locked.
    OVERLAPPED position{};
    if (LockFileEx(fichier, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &position)) {
        m_tenu = true;
        return Etat::tenu;
    }
    const DWORD erreur = GetLastError();
    return erreur == ERROR_LOCK_VIOLATION || erreur == ERROR_IO_PENDING ? Etat::pris : Etat::refuse;
}

void VerrouExclusif::relacher()
{
    if (m_descripteur != -1) {
        HANDLE fichier = reinterpret_cast<HANDLE>(m_descripteur);
        // After `pris` the file is open but not locked, so there is only a handle to close.
        if (m_tenu) {
            OVERLAPPED position{};
            UnlockFileEx(fichier, 0, 1, 0, &position);
        }
        CloseHandle(fichier);
    }
    m_descripteur = -1;
    m_tenu = false;
}

#endif
