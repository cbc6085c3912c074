#include "acces_serveur/fichiers_prives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace prive {

#ifndef Q_OS_WIN

namespace {

QByteArray nomSysteme(const QString &chemin)
{
    return QFile::encodeName(chemin);
}

bool aMoi(const struct stat &etat)
{
    return etat.st_uid == ::geteuid();
}

// Nobody else may write: the user's private group (one member, the usual Debian and Fedora
// set-up with umask 002) counts as the user's own.
bool fermeEnEcriture(const struct stat &etat)
{
    return (etat.st_mode & S_IWOTH) == 0 && ((etat.st_mode & S_IWGRP) == 0 || etat.st_gid == ::getegid());
}

bool ecrireTout(int descripteur, const QByteArray &contenu)
{
    const char *octets = contenu.constData();
    qsizetype reste = contenu.size();
    while (reste > 0) {
        const ssize_t ecrits = ::write(descripteur, octets, static_cast<size_t>(reste));
        if (ecrits < 0 && errno == EINTR)
            continue;
        if (ecrits <= 0)
            return false;
        octets += ecrits;
        reste -= ecrits;
    }
    return true;
}

} // namespace

int ouvrirFichier(const QString &chemin, int drapeaux, bool *refuse)
{
    if (refuse)
        *refuse = false;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; O_NOFOLLOW: a link is refused here.
    const int descripteur = ::open(nomSysteme(chemin).constData(), drapeaux | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descripteur < 0) {
        if (refuse)
            *refuse = errno == ELOOP || errno == ENXIO;
        return -1;
    }
    struct stat etat{};
    if (::fstat(descripteur, &etat) != 0 || !S_ISREG(etat.st_mode) || !aMoi(etat)) {
        ::close(descripteur);
        if (refuse)
            *refuse = true;
        return -1;
    }
    // A regular file never blocks; reads and writes are plain from here on.
    ::fcntl(descripteur, F_SETFL, ::fcntl(descripteur, F_GETFL) & ~O_NONBLOCK);
    return descripteur;
}

ResultatLecture lireFichier(const QString &chemin, qint64 tailleMaximale)
{
    bool refuse = false;
    const int descripteur = ouvrirFichier(chemin, O_RDONLY, &refuse);
    if (descripteur < 0)
        return {refuse ? Lecture::refuse : (errno == ENOENT ? Lecture::absent : Lecture::illisible), {}};
    ResultatLecture resultat{Lecture::lu, {}};
    struct stat etat{};
    if (::fstat(descripteur, &etat) != 0 || etat.st_size > tailleMaximale) {
        ::close(descripteur);
        return {Lecture::illisible, {}};
    }
    char tampon[16384];
    for (;;) {
        const ssize_t lus = ::read(descripteur, tampon, sizeof tampon);
        if (lus < 0 && errno == EINTR)
            continue;
        if (lus < 0 || resultat.contenu.size() + lus > tailleMaximale) {
            resultat = {Lecture::illisible, {}};
            break;
        }
        if (lus == 0)
            break;
        resultat.contenu.append(tampon, lus);
    }
    ::close(descripteur);
    return resultat;
}

bool remplacerFichier(const QString &chemin, const QByteArray &contenu, const Retrecissement &retrecir)
{
    const QFileInfo info(chemin);
    const QString prefixe = QDir(info.path()).filePath(u'.' + info.fileName() + u'-');
    QByteArray temporaire;
    int descripteur = -1;
    // A fresh name each time: the rename must never take another writer's half-written file.
    for (int essai = 0; essai < 16 && descripteur < 0; ++essai) {
        temporaire = nomSysteme(prefixe + QString::number(QRandomGenerator::global()->generate64(), 36));
        descripteur = ::open(temporaire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descripteur < 0 && errno != EEXIST)
            return false;
    }
    if (descripteur < 0)
        return false;
    {
        // A umask such as 0277 takes the owner's own write bit; FAT, exFAT and some network mounts
        // refuse any narrowing, and the folder's own rules are then all there is.
        QFile fichier;
        if (fichier.open(descripteur, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            retrecir(fichier);
    }
    bool ecrit = ecrireTout(descripteur, contenu) && ::fsync(descripteur) == 0;
    ecrit = ::close(descripteur) == 0 && ecrit;
    // rename() replaces the path itself: a link planted there is replaced, its target untouched.
    ecrit = ecrit && ::rename(temporaire.constData(), nomSysteme(chemin).constData()) == 0;
    if (!ecrit)
        ::unlink(temporaire.constData());
    return ecrit;
}

bool dossierSur(const QString &chemin)
{
    const QByteArray nom = nomSysteme(chemin);
    struct stat etat{};
    if (::lstat(nom.constData(), &etat) != 0)
        return false;
    // A link of the user's own cannot be turned elsewhere by anyone else; its target is what counts.
    if (S_ISLNK(etat.st_mode) && (!aMoi(etat) || ::stat(nom.constData(), &etat) != 0))
        return false;
    return S_ISDIR(etat.st_mode) && aMoi(etat) && fermeEnEcriture(etat);
}

bool dossierFerme(const QString &chemin)
{
    const QByteArray nom = nomSysteme(chemin);
    if (::mkdir(nom.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat etat{};
    return ::lstat(nom.constData(), &etat) == 0 && S_ISDIR(etat.st_mode) && aMoi(etat) && (etat.st_mode & 077) == 0;
}

std::optional<QString> dossierPrive()
{
    // Read here rather than through QStandardPaths, which complains on the standard error stream
    // when the variable is unset (su, ssh, cron) and accepts a folder of the wrong mode after a warning.
    const QByteArray execution = qgetenv("XDG_RUNTIME_DIR");
    struct stat etat{};
    if (execution.startsWith('/') && ::lstat(execution.constData(), &etat) == 0 && S_ISDIR(etat.st_mode)
        && aMoi(etat) && (etat.st_mode & 077) == 0)
        return QFile::decodeName(execution);
    const QString repli = QDir(QDir::tempPath()).filePath(QStringLiteral("velmarin-%1").arg(::geteuid()));
    if (dossierFerme(repli))
        return repli;
    return std::nullopt;
}

#else

ResultatLecture lireFichier(const QString &chemin, qint64 tailleMaximale)
{
    QFile fichier(chemin);
    if (!fichier.exists())
        return {Lecture::absent, {}};
    if (fichier.size() > tailleMaximale || !fichier.open(QIODevice::ReadOnly))
        return {Lecture::illisible, {}};
    QByteArray contenu = fichier.read(tailleMaximale + 1);
    if (fichier.error() != QFileDevice::NoError || contenu.size() > tailleMaximale)
        return {Lecture::illisible, {}};
    return {Lecture::lu, std::move(contenu)};
}

bool remplacerFichier(const QString &chemin, const QByteArray &contenu, const Retrecissement &retrecir)
{
    bool amorceCreee = false;
    if (!QFile::exists(chemin)) {
        // QSaveFile gives its temporary file the target's permissions: create an owner-only one first.
        QFile vide(chemin);
        if (vide.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            vide.close();
            amorceCreee = true;
        }
    }
    QSaveFile fichier(chemin);
    // Unbuffered: a short write shows in write()'s count, where Qt's buffer would take the lost bytes
    // for written and commit a truncated file.
    bool ecrit = fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (ecrit) {
        retrecir(fichier);
        ecrit = fichier.write(contenu) == contenu.size() && fichier.commit();
    }
    if (!ecrit && amorceCreee)
        QFile::remove(chemin);
    return ecrit;
}

bool dossierSur(const QString &chemin)
{
    return QFileInfo(chemin).isDir();
}

bool dossierFerme(const QString &chemin)
{
    return QDir().mkpath(chemin);
}

std::optional<QString> dossierPrive()
{
    return QDir::tempPath();
}

#endif

} // namespace prive
