#pragma once

// Files and folders that must be the user's own. On a machine shared with other users, a file
// planted where the program keeps its session (a symbolic link to another of the user's files, a
// FIFO, a file of someone else's) must be neither followed, nor waited on, nor trusted. On Unix
// every file is opened without following a link and without blocking, then checked on its open
// descriptor (a regular file, owned by the user) before a byte is read; a file is replaced through
// a temporary file created beside its own path, which the rename then puts in place of whatever
// that path held. Windows keeps its own conventions there: its temporary folder and its profile
// folders are per user.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

namespace prive {

enum class Lecture {
    lu,        // the file's whole content
    absent,    // no file at that path
    refuse,    // not a regular file of the user's own (a link, a FIFO, a device, someone else's)
    illisible, // the read failed, or the file is larger than allowed
};

struct ResultatLecture
{
    Lecture issue = Lecture::absent;
    QByteArray contenu;
};

// Reads a whole file of the user's own, at most `tailleMaximale` bytes.
ResultatLecture lireFichier(const QString &chemin, qint64 tailleMaximale);

// Narrows a new file to its owner; false where the file system cannot.
using Retrecissement = std::function<bool(QFileDevice &)>;

// Replaces the file's whole content: a temporary file created beside the path (never beside a link's
// target), owner-only from its first byte, written, synced, then renamed over the path. A failure
// leaves the old file, or none, and no temporary file.
bool remplacerFichier(const QString &chemin, const QByteArray &contenu, const Retrecissement &retrecir);

// A folder the program may keep its files in: an existing folder owned by the user that nobody
// else can write (a link of the user's own to such a folder counts). Always true on Windows.
bool dossierSur(const QString &chemin);

// A folder of the user's alone, created mode 0700 when absent: true only when it is a real folder
// (not a link) owned by the user with no access for anyone else. Always true on Windows once it exists.
bool dossierFerme(const QString &chemin);

// The user's private folder for what would otherwise go in the shared temporary one: the runtime
// folder when it is set and private, else a folder "velmarin-<uid>" of the temporary folder, created
// and checked as dossierFerme does; absent when neither can be trusted. On Windows the temporary
// folder itself (per user there).
std::optional<QString> dossierPrive();

#ifndef Q_OS_WIN
// Opens `chemin` with the given open() flags (O_NOFOLLOW, O_NONBLOCK and O_CLOEXEC added) and
// keeps the descriptor only when it is a regular file owned by the user; -1 otherwise, with
// `refuse` telling a refused file (a link, a FIFO, someone else's) from an absent or unopenable one.
int ouvrirFichier(const QString &chemin, int drapeaux, bool *refuse = nullptr);
#endif

} // namespace prive
