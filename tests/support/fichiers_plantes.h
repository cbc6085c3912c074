#pragma once

// What another local user may plant where a file of ours goes, for the tests that check it is refused.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace plantes {

// Only root can give a file to another user.
inline bool peutDonnerAUnAutre()
{
    return ::geteuid() == 0;
}

// Plants at `chemin`: "lien", a link to `cible` (first given `contenu`, unless it is empty); "lien
// pendant", a link to `aCreer`, which does not exist; "fifo", a FIFO; "étranger", a file of uid 4242
// holding `contenu`. False when the planting itself failed.
inline bool planter(const QString &plante, const QString &chemin, const QString &cible, const QString &aCreer,
                    const QByteArray &contenu)
{
    const QByteArray natif = QFile::encodeName(chemin);
    const auto ecrire = [&contenu](const QString &ou) {
        QFile fichier(ou);
        return fichier.open(QIODevice::WriteOnly) && fichier.write(contenu) == contenu.size();
    };
    if (plante == u"lien")
        return (contenu.isEmpty() || ecrire(cible)) && QFile::link(cible, chemin);
    if (plante == u"lien pendant")
        return QFile::link(aCreer, chemin);
    if (plante == u"fifo")
        return ::mkfifo(natif.constData(), 0600) == 0;
    return ecrire(chemin) && ::chown(natif.constData(), 4242, 4242) == 0;
}

} // namespace plantes
