#pragma once

// What every fuzz target shares: one scratch directory for the session file, and a way to report a
// broken property as a crash libFuzzer keeps.

#include "acces_serveur/entrepot.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A directory of its own for the whole run; removed when the process ends normally.
inline const QString &dossier()
{
    static QTemporaryDir temporaire;
    static const QString chemin = temporaire.path();
    return chemin;
}

// abort() makes libFuzzer keep the input that broke the property, as it does for a crash.
[[noreturn]] inline void violee(const char *propriete)
{
    std::fprintf(stderr, "Propriété violée : %s\n", propriete);
    std::abort();
}

inline void exiger(bool tenue, const char *propriete)
{
    if (!tenue)
        violee(propriete);
}

inline void ecrireFichier(const QString &chemin, const QByteArray &octets)
{
    QFile fichier(chemin);
    exiger(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate), "le fichier de travail s’ouvre");
    exiger(fichier.write(octets) == octets.size(), "le fichier de travail s’écrit");
}

inline QByteArray lireFichier(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

inline bool memes(const Temoin &a, const Temoin &b)
{
    return a.nom == b.nom && a.valeur == b.valeur && a.expireLe == b.expireLe && a.domaine == b.domaine
        && a.chemin == b.chemin && a.securise == b.securise;
}

inline bool memes(const QList<Temoin> &a, const QList<Temoin> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Temoin &x, const Temoin &y) { return memes(x, y); });
}

// A cookie that expires within a minute may expire between two loads; a comparison across loads
// skips jars holding one rather than flake.
inline bool expireBientot(const QList<Temoin> &temoins)
{
    const Instant limite = maintenant() + std::chrono::minutes(1);
    return std::any_of(temoins.begin(), temoins.end(), [&](const Temoin &t) { return t.expireLe <= limite; });
}

} // namespace fuzz
