#pragma once

// A small layer over the Credential Manager's generic credentials (CredWriteW, CredReadW,
// CredDeleteW): kept for this device only (CRED_PERSIST_LOCAL_MACHINE), never in a roaming profile.

#include <QByteArray>
#include <QString>

#include <optional>

namespace identifiants {

enum class Lecture { trouve, absent, echec };

struct Identifiant
{
    QByteArray octets;
    unsigned long persistance = 0; // CRED_PERSIST_* as the store gives it back
};

bool ecrire(const QString &cible, const QByteArray &octets);
// The credential, or why there is none.
Lecture lire(const QString &cible, Identifiant &lu);
// True when the credential is gone (or was never there).
bool effacer(const QString &cible);

// CRED_PERSIST_LOCAL_MACHINE, for the tests that read it back.
unsigned long persistanceLocale();

} // namespace identifiants
