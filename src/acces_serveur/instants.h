#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

// Instants of the cookie jar and its session file: the ISO 8601 reader and writer of the file, and the
// HTTP date reader of Set-Cookie's "expires=".

// An instant in UTC with microsecond precision: the session file keeps microseconds, QDateTime cannot.
using Instant = std::chrono::sys_time<std::chrono::microseconds>;
Instant maintenant();

// ISO 8601 reader shared by the session file and the "expires=" attribute. Every instant read is held
// within the years 0000 to 9999 (a farther one is clamped to the nearest bound).
std::optional<Instant> lireIso8601(const QString &texte);
// The HTTP date of "expires=" (RFC 6265's reading, which takes the obsolete forms too), in UTC.
std::optional<Instant> lireDateHttp(const QString &texte);
// depart + secondes, clamped to the same bounds as the readers; never overflows.
Instant decalerBorne(Instant depart, qint64 secondes);
// UTC writing with milliseconds, and microseconds when there are some.
QString ecrireIso8601(Instant instant);
