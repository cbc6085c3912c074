#pragma once

// A lock that the kernel holds for the process that took it and drops when that process ends, however
// it ends (killed, crashed, the machine restarted): nothing is ever judged from a process number
// written in a file, which may come back to another process. On Unix the lock file is opened as the
// session file is (never through a link, never waiting on a FIFO, only a regular file of the user's
// own) and locked with flock(); on Windows it is opened without sharing for deletion and locked with
// LockFileEx(). The file stays in place when the lock goes: removing it would let two starts lock two
// different files under one name. Nothing is synced to disk: a lock lives in the kernel, not in the file.

#include <QString>

#include <cstdint>

class VerrouExclusif
{
public:
    enum class Etat {
        tenu,   // this object holds the lock
        pris,   // someone else holds it
        refuse, // the lock file cannot be trusted or opened (a link, a FIFO, someone else's, no access)
    };

    explicit VerrouExclusif(QString chemin);
    ~VerrouExclusif();
    VerrouExclusif(const VerrouExclusif &) = delete;
    VerrouExclusif &operator=(const VerrouExclusif &) = delete;

    // Tries once, without waiting; again after `pris` as often as wanted.
    Etat prendre();
    bool tenu() const { return m_tenu; }
    // Lets the lock go (the file stays).
    void relacher();

    const QString &chemin() const { return m_chemin; }

private:
    QString m_chemin;
    std::intptr_t m_descripteur = -1; // a file descriptor, or a Windows HANDLE
    bool m_tenu = false;
};
