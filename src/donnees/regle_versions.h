#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The version of this client, compared with the site's policy and shown to the user: the build's own
// (project() in the top CMakeLists.txt), so the packages and the program never disagree.
#ifndef VELMARIN_VERSION
#error "VELMARIN_VERSION is defined by the build"
#endif
inline const QString versionInstallee = QStringLiteral(VELMARIN_VERSION);

enum class VerdictMiseAJour {
    rien,     // the client runs normally
    proposer, // a newer version is offered; the client runs normally
    imposer,  // no space may be opened until the user updates
};

// What the site's version policy means for this client. Built only by deciderMiseAJour.
struct DecisionMiseAJour
{
    VerdictMiseAJour verdict = VerdictMiseAJour::rien;
    QString titre{};
    QString message{};
    std::optional<QString> motif{};
    std::optional<QString> faillePermettrait{};
    std::optional<QString> lienAndroid{};
    std::optional<QString> lienWindows{};
    std::optional<QString> lienWeb{}; // the fallback for every platform
    std::optional<QString> versionServie{};
    std::optional<QString> versionMinimale{};
    QStringList refus{};

    // The download address for "android", "windows" or any other platform key.
    std::optional<QString> lienPour(const QString &plateforme) const;
    friend bool operator==(const DecisionMiseAJour &, const DecisionMiseAJour &) = default;
};

// Major, minor, patch.
using NumerosDeVersion = std::array<std::int64_t, 3>;

// Three runs of ASCII digits separated by dots, blanks around allowed; nothing otherwise,
// also when a run does not fit in 64 bits.
std::optional<NumerosDeVersion> lire(const std::optional<QString> &version);

// -1 when the installed version is older than the other, 1 when newer, 0 when equal; nothing
// when the other cannot be read.
std::optional<int> comparerVersions(const std::optional<QString> &autre);

// The decision for the decoded answer of GET /api/version; never fails.
DecisionMiseAJour deciderMiseAJour(const QJsonObject &reponse);
