#include "acces_serveur/instants.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>

namespace {

using std::chrono::microseconds;

constexpr qint64 secondesParJour = 86'400;
constexpr qint64 microsParSeconde = 1'000'000;
constexpr qint64 microsParJour = secondesParJour * microsParSeconde;

struct DateCivile
{
    qint64 annee;
    int mois;
    int jour;
};

// Days since 1970-01-01 in the proleptic Gregorian calendar, for any year an int64 can hold in seconds.
// std::chrono::year stops at 32767, and the reader takes six-digit years.
qint64 joursDepuisCivil(qint64 annee, int mois, int jour)
{
    annee -= mois <= 2;
    const qint64 ere = (annee >= 0 ? annee : annee - 399) / 400;
    const qint64 anDeLEre = annee - ere * 400;
    const qint64 jourDeLAn = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
    const qint64 jourDeLEre = anDeLEre * 365 + anDeLEre / 4 - anDeLEre / 100 + jourDeLAn;
    return ere * 146'097 + jourDeLEre - 719'468;
}

DateCivile civilDepuisJours(qint64 jours)
{
    jours += 719'468;
    const qint64 ere = (jours >= 0 ? jours : jours - 146'096) / 146'097;
    const qint64 jourDeLEre = jours - ere * 146'097;
    const qint64 anDeLEre = (jourDeLEre - jourDeLEre / 1460 + jourDeLEre / 36'524 - jourDeLEre / 146'096) / 365;
    const qint64 jourDeLAn = jourDeLEre - (365 * anDeLEre + anDeLEre / 4 - anDeLEre / 100);
    const qint64 m = (5 * jourDeLAn + 2) / 153;
    const int jour = static_cast<int>(jourDeLAn - (153 * m + 2) / 5 + 1);
    const int mois = static_cast<int>(m < 10 ? m + 3 : m - 9);
    return {anDeLEre + ere * 400 + (mois <= 2), mois, jour};
}

bool bissextile(qint64 annee)
{
    return annee % 4 == 0 && (annee % 100 != 0 || annee % 400 == 0);
}

bool dateExiste(qint64 annee, int mois, int jour)
{
    static constexpr std::array<int, 12> longueurs{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mois < 1 || mois > 12 || jour < 1)
        return false;
    return jour <= longueurs[mois - 1] + (mois == 2 && bissextile(annee) ? 1 : 0);
}

// Every instant read is held within the four-digit years, so the file always keeps its four-digit form.
const qint64 premiereSeconde = joursDepuisCivil(0, 1, 1) * secondesParJour;
const qint64 derniereSeconde = joursDepuisCivil(10'000, 1, 1) * secondesParJour - 1;

Instant borne(qint64 secondes, qint64 micros)
{
    if (secondes < premiereSeconde)
        return Instant{microseconds{premiereSeconde * microsParSeconde}};
    if (secondes > derniereSeconde)
        return Instant{microseconds{derniereSeconde * microsParSeconde + microsParSeconde - 1}};
    return Instant{microseconds{secondes * microsParSeconde + micros}};
}

int decalageLocal(qint64 secondesUtc)
{
#ifdef Q_OS_WIN
    // Windows knows the local offset from 1970 to the end of 3000 only, and Qt takes any other
    // date for UTC there: such a date gets the offset of the nearest one it knows.
    constexpr qint64 premiereConnue = 0;
    constexpr qint64 derniereConnue = 32'535'215'999; // 3000-12-31T23:59:59Z
    secondesUtc = std::clamp(secondesUtc, premiereConnue + secondesParJour, derniereConnue - secondesParJour);
#endif
    return QDateTime::fromSecsSinceEpoch(secondesUtc, Qt::LocalTime).offsetFromUtc();
}

// A wall-clock time of this device turned into UTC seconds; the second pass settles times near a change of offset.
qint64 depuisHeureLocale(qint64 secondesMurales)
{
    if (secondesMurales < premiereSeconde - secondesParJour || secondesMurales > derniereSeconde + secondesParJour)
        return secondesMurales;
    const int premier = decalageLocal(secondesMurales);
    const int second = decalageLocal(secondesMurales - premier);
    return secondesMurales - second;
}

int nombre(const QString &chiffres)
{
    return chiffres.isEmpty() ? 0 : chiffres.toInt();
}

// Up to six digits of a fraction of a second; later digits are dropped, not rounded.
qint64 microsDeFraction(const QString &chiffres)
{
    qint64 micros = 0;
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < chiffres.size() ? chiffres.at(i).unicode() - u'0' : 0);
    return micros;
}

} // namespace

Instant maintenant()
{
    return std::chrono::time_point_cast<microseconds>(std::chrono::system_clock::now());
}

Instant decalerBorne(Instant depart, qint64 secondes)
{
    const qint64 micros = depart.time_since_epoch().count();
    // Floor division without multiplying back, which would overflow at the very bottom of the range.
    qint64 secondesDepart = micros / microsParSeconde;
    qint64 reste = micros % microsParSeconde;
    if (reste < 0) {
        reste += microsParSeconde;
        --secondesDepart;
    }
    // Anything past the bounds is clamped, so hold the shift to a span that cannot overflow.
    const qint64 plage = derniereSeconde - premiereSeconde + 1;
    const qint64 decalage = std::clamp(secondes, -plage, plage);
    return borne(secondesDepart + decalage, reste);
}

std::optional<Instant> lireIso8601(const QString &texte)
{
    static const QRegularExpression forme(QStringLiteral(
        "^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[Tt ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "([Zz]|([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 annee = m.captured(1).toLongLong();
    const int mois = nombre(m.captured(2)), jour = nombre(m.captured(3));
    const int heures = nombre(m.captured(4)), minutes = nombre(m.captured(5)), secondes = nombre(m.captured(6));
    const int heuresZone = nombre(m.captured(10)), minutesZone = nombre(m.captured(11));
    if (!dateExiste(annee, mois, jour) || heures > 23 || minutes > 59 || secondes > 59 || heuresZone > 23
        || minutesZone > 59)
        return std::nullopt;
    const qint64 murales = joursDepuisCivil(annee, mois, jour) * secondesParJour + heures * 3600 + minutes * 60
        + secondes;
    qint64 utc = murales;
    if (m.captured(8).isEmpty())
        utc = depuisHeureLocale(murales);
    else if (!m.captured(9).isEmpty())
        utc -= (m.captured(9) == u"-" ? -1 : 1) * (heuresZone * 3600 + minutesZone * 60);
    return borne(utc, microsDeFraction(m.captured(7)));
}

QString ecrireIso8601(Instant instant)
{
    const qint64 micros = instant.time_since_epoch().count();
    qint64 jours = micros / microsParJour;
    qint64 reste = micros % microsParJour;
    if (reste < 0) {
        reste += microsParJour;
        --jours;
    }
    const DateCivile date = civilDepuisJours(jours);
    const qint64 secondesDuJour = reste / microsParSeconde;
    const qint64 fraction = reste % microsParSeconde;
    // Years outside 0000-9999 only arise from instants built in code; the expanded form keeps them readable.
    const QString annee = date.annee >= 0 && date.annee <= 9999
        ? QStringLiteral("%1").arg(date.annee, 4, 10, QLatin1Char('0'))
        : QStringLiteral("%1%2").arg(QChar(date.annee < 0 ? u'-' : u'+')).arg(qAbs(date.annee), 6, 10, QLatin1Char('0'));
    const QString decimales = fraction % 1000 == 0 ? QStringLiteral("%1").arg(fraction / 1000, 3, 10, QLatin1Char('0'))
                                                   : QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
        .arg(annee)
        .arg(date.mois, 2, 10, QLatin1Char('0'))
        .arg(date.jour, 2, 10, QLatin1Char('0'))
        .arg(secondesDuJour / 3600, 2, 10, QLatin1Char('0'))
        .arg(secondesDuJour / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondesDuJour % 60, 2, 10, QLatin1Char('0'))
        .arg(decimales);
}

namespace {

// RFC 6265's delimiters: everything else, ':' and the digits and letters included, belongs to a token.
bool delimiteur(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) || (u >= 0x5B && u <= 0x60)
        || (u >= 0x7B && u <= 0x7E);
}

bool chiffre(QStringView jeton, qsizetype i)
{
    return i < jeton.size() && jeton.at(i) >= u'0' && jeton.at(i) <= u'9';
}

// Reads min to max digits at position i; what follows must not be a digit.
std::optional<int> champ(QStringView jeton, qsizetype &i, int min, int max)
{
    int valeur = 0, lus = 0;
    while (lus < max && chiffre(jeton, i)) {
        valeur = valeur * 10 + (jeton.at(i++).unicode() - u'0');
        ++lus;
    }
    if (lus < min || chiffre(jeton, i))
        return std::nullopt;
    return valeur;
}

struct HeureHttp
{
    int heures, minutes, secondes;
};

std::optional<HeureHttp> heureHttp(QStringView jeton)
{
    qsizetype i = 0;
    const auto h = champ(jeton, i, 1, 2);
    if (!h || i >= jeton.size() || jeton.at(i++) != u':')
        return std::nullopt;
    const auto m = champ(jeton, i, 1, 2);
    if (!m || i >= jeton.size() || jeton.at(i++) != u':')
        return std::nullopt;
    const auto s = champ(jeton, i, 1, 2);
    if (!s)
        return std::nullopt;
    return HeureHttp{*h, *m, *s};
}

std::optional<int> moisHttp(QStringView jeton)
{
    static const QStringList noms = QStringLiteral("jan feb mar apr may jun jul aug sep oct nov dec").split(u' ');
    if (jeton.size() < 3)
        return std::nullopt;
    const qsizetype rang = noms.indexOf(jeton.left(3).toString().toLower());
    return rang < 0 ? std::nullopt : std::optional<int>(static_cast<int>(rang) + 1);
}

QList<QStringView> jetons(QStringView texte)
{
    QList<QStringView> liste;
    qsizetype debut = -1;
    for (qsizetype i = 0; i <= texte.size(); ++i) {
        const bool fin = i == texte.size() || delimiteur(texte.at(i));
        if (fin && debut >= 0) {
            liste.append(texte.mid(debut, i - debut));
            debut = -1;
        } else if (!fin && debut < 0) {
            debut = i;
        }
    }
    return liste;
}

} // namespace

std::optional<Instant> lireDateHttp(const QString &texte)
{
    std::optional<HeureHttp> heure;
    std::optional<int> jour, mois, annee;
    const auto seul = [](QStringView jeton, int min, int max) {
        qsizetype i = 0;
        return champ(jeton, i, min, max);
    };
    // Each token fills the first of time, day, month, year that it fits and that is still missing.
    for (const QStringView jeton : jetons(texte)) {
        if (!heure && (heure = heureHttp(jeton)))
            continue;
        if (!jour && (jour = seul(jeton, 1, 2)))
            continue;
        if (!mois && (mois = moisHttp(jeton)))
            continue;
        if (!annee)
            annee = seul(jeton, 2, 4);
    }
    if (!heure || !jour || !mois || !annee)
        return std::nullopt;
    if (*annee >= 70 && *annee <= 99)
        *annee += 1900;
    else if (*annee <= 69)
        *annee += 2000;
    if (*annee < 1601 || !dateExiste(*annee, *mois, *jour) || heure->heures > 23 || heure->minutes > 59
        || heure->secondes > 59)
        return std::nullopt;
    const qint64 secondes = joursDepuisCivil(*annee, *mois, *jour) * secondesParJour + heure->heures * 3600
        + heure->minutes * 60 + heure->secondes;
    return borne(secondes, 0);
}
