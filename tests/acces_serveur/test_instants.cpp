/*
 * Checks reading, writing and shifting of instants by comparing canonical UTC text or raw
 * microsecond counts with expected values. Qt Test pairs each slot with the table built by its
 * _data twin and runs it once per row. Readers return an optional, which lu turns into text so
 * that a refusal and a value can share one comparison. The local-time test changes the
 * process-wide TZ variable, and cleanup, which Qt Test calls after every row, puts it back before
 * the next one starts.
 */
#include "acces_serveur/instants.h"

#include <QtTest>

#include <ctime>
#include <limits>

using namespace std::chrono;

namespace {

qint64 micros(Instant instant)
{
    return instant.time_since_epoch().count();
}

// Omitted parts count as zero, so a bare date means midnight UTC. The sum is carried in
// microseconds and needs no time zone.
qint64 utc(year_month_day date, hours h = {}, minutes m = {}, seconds s = {}, microseconds f = {})
{
    return micros(Instant{sys_days{date} + h + m + s + f});
}

// The C runtime caches the zone, so a change to TZ may go unnoticed by local-time conversions
// until this runs. Call it after each write to the variable, the restoring one included.
void relireFuseau()
{
#ifdef Q_OS_WIN
    _tzset();
#else
    tzset();
#endif
}

// Refusal becomes a null QString, which compares equal to the empty string in the tables. A
// successful read is never empty, so the two outcomes can't be confused.
QString lu(const std::optional<Instant> &instant)
{
    return instant ? ecrireIso8601(*instant) : QString();
}

} // namespace

class TestInstants : public QObject
{
    Q_OBJECT

private slots:
    void lireIso8601Formes_data();
    void lireIso8601Formes();
    void lireIso8601HeureLocale_data();
    void lireIso8601HeureLocale();
    void ecrire_data();
    void ecrire();
    void lireDateHttpFormes_data();
    void lireDateHttpFormes();
    void decaler_data();
    void decaler();
    void cleanup();

private:
    // TZ as it was before the test; nullopt means it was not set at all, which differs from set
    // but empty.
    std::optional<QByteArray> m_tz;
    // True only while TZ is replaced, so cleanup leaves the environment alone after tests that
    // never touched it.
    bool m_tzPose = false;
};

// Restoring here rather than at the end of the test matters because a failing QCOMPARE returns at
// once and would skip any code after it.
void TestInstants::cleanup()
{
    if (!m_tzPose)
        return;
    if (m_tz)
        qputenv("TZ", *m_tz);
    else
        qunsetenv("TZ");
    relireFuseau();
    m_tzPose = false;
}

// Accepted rows give the normalised UTC form. An offset is subtracted: 23:08:07-0130 becomes
// 00:38:07 the next day, and 01:00+02 on 1 January falls back into the previous year. Well-formed
// years outside 0 to 9999 are clamped to the nearest bound, whereas malformed text or impossible
// dates are refused.
void TestInstants::lireIso8601Formes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu"); // empty: refused

    QTest::newRow("forme du fichier") << "2031-05-04T09:08:07.123Z" << "2031-05-04T09:08:07.123Z";
    QTest::newRow("microsecondes") << "2031-05-04T09:08:07.123456Z" << "2031-05-04T09:08:07.123456Z";
    QTest::newRow("au-delà de la microseconde, tronqué") << "2031-05-04T09:08:07.1234569Z" << "2031-05-04T09:08:07.123456Z";
    QTest::newRow("virgule et minuscules") << "2031-05-04t09:08:07,5z" << "2031-05-04T09:08:07.500Z";
    QTest::newRow("sans séparateurs") << "20310504T090807Z" << "2031-05-04T09:08:07.000Z";
    QTest::newRow("espace, sans secondes") << "2031-05-04 09:08Z" << "2031-05-04T09:08:00.000Z";
    QTest::newRow("heures seules") << "2031-05-04T09Z" << "2031-05-04T09:00:00.000Z";
    QTest::newRow("décalage positif") << "2031-05-04T09:08:07+02:00" << "2031-05-04T07:08:07.000Z";
    QTest::newRow("décalage négatif compact") << "2031-05-04T23:08:07-0130" << "2031-05-05T00:38:07.000Z";
    QTest::newRow("décalage en heures") << "2031-01-01T01:00:00+02" << "2030-12-31T23:00:00.000Z";
    QTest::newRow("année signée à six chiffres") << "+002031-05-04T09:08:07Z" << "2031-05-04T09:08:07.000Z";
    QTest::newRow("29 février bissextile") << "2032-02-29T00:00:00Z" << "2032-02-29T00:00:00.000Z";
    QTest::newRow("avant l’an 0 : borné") << "-000001-06-01T00:00:00Z" << "0000-01-01T00:00:00.000Z";
    QTest::newRow("an 999999 : borné") << "+999999-12-31T23:59:59.999Z" << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("vide") << "" << "";
    QTest::newRow("mois sur un chiffre") << "2031-5-04T09:08:07Z" << "";
    QTest::newRow("heure sur un chiffre") << "2031-05-04T9:08:07Z" << "";
    QTest::newRow("mois 13") << "2031-13-04T09:08:07Z" << "";
    QTest::newRow("29 février ordinaire") << "2031-02-29T00:00:00Z" << "";
    QTest::newRow("24 heures") << "2031-05-04T24:00:00Z" << "";
    QTest::newRow("minute 60") << "2031-05-04T09:60Z" << "";
    QTest::newRow("fraction vide") << "2031-05-04T09:08:07.Z" << "";
    QTest::newRow("fraction sans secondes") << "2031-05-04T09:08.5Z" << "";
    QTest::newRow("zone sans heure") << "2031-05-04Z" << "";
    QTest::newRow("espace avant la zone") << "2031-05-04T09:08:07 Z" << "";
    QTest::newRow("année à sept chiffres") << "1002031-05-04T09:08:07Z" << "";
    QTest::newRow("date HTTP") << "Wed, 21 Oct 2015 07:28:00 GMT" << "";
    QTest::newRow("reste après la zone") << "2031-05-04T09:08:07Zx" << "";
}

void TestInstants::lireIso8601Formes()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(lu(lireIso8601(texte)), attendu);
}

// At three hours east, 10:00 local is 07:00Z and a date alone is local midnight, hence 21:00Z the
// day before. The first hour of year 0 would land in the preceding year once converted, so the
// clamp must apply after the conversion.
void TestInstants::lireIso8601HeureLocale_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("date et heure") << "2031-01-04T10:00:00" << "2031-01-04T07:00:00.000Z";
    QTest::newRow("date seule") << "2031-01-04" << "2031-01-03T21:00:00.000Z";
    QTest::newRow("première heure de l’an 0, bornée") << "0000-01-01T01:00:00" << "0000-01-01T00:00:00.000Z";
    QTest::newRow("dernière seconde de 9999") << "9999-12-31T23:59:59.25" << "9999-12-31T20:59:59.250Z";
    QTest::newRow("la zone l’emporte") << "2031-01-04T10:00:00Z" << "2031-01-04T10:00:00.000Z";
}

// Without a zone the text is the device's wall clock; a fixed POSIX zone three hours east of UTC shows it.
void TestInstants::lireIso8601HeureLocale()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    // Saved before the overwrite, with the flag raised first so that cleanup restores it whatever
    // happens next.
    m_tz = qEnvironmentVariableIsSet("TZ") ? std::optional(qgetenv("TZ")) : std::nullopt;
    m_tzPose = true;
    // POSIX offsets are what is added to local time to reach UTC, so the minus sign means east.
    qputenv("TZ", "VLM-3");
    relireFuseau();
    QCOMPARE(lu(lireIso8601(texte)), attendu);
}

// The fraction has three digits when the instant falls on a whole millisecond and six otherwise.
// The count of -1 checks rounding towards the past: it must give the last microsecond of 1969, not
// a negative fraction of 1970.
void TestInstants::ecrire_data()
{
    QTest::addColumn<qint64>("instant");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("époque") << qint64(0) << "1970-01-01T00:00:00.000Z";
    QTest::newRow("millisecondes") << utc(2031y / 5 / 4, 9h, 8min, 7s, 123ms) << "2031-05-04T09:08:07.123Z";
    QTest::newRow("microsecondes") << utc(2031y / 5 / 4, 9h, 8min, 7s, 123456us) << "2031-05-04T09:08:07.123456Z";
    QTest::newRow("une microseconde") << utc(2031y / 5 / 4, 9h, 8min, 7s, 1us) << "2031-05-04T09:08:07.000001Z";
    QTest::newRow("avant l’époque") << qint64(-1) << "1969-12-31T23:59:59.999999Z";
    QTest::newRow("29 février 2000") << utc(2000y / 2 / 29, 23h, 59min, 59s) << "2000-02-29T23:59:59.000Z";
    QTest::newRow("1er mars 1900") << utc(1900y / 3 / 1) << "1900-03-01T00:00:00.000Z";
    QTest::newRow("an 0") << utc(0y / 1 / 1) << "0000-01-01T00:00:00.000Z";
    QTest::newRow("an 9999") << utc(9999y / 12 / 31, 23h, 59min, 59s, 999999us) << "9999-12-31T23:59:59.999999Z";
    // Only instants built in code reach these; the expanded form still reads back (clamped).
    QTest::newRow("maximum") << std::numeric_limits<qint64>::max() << "+294247-01-10T04:00:54.775807Z";
    QTest::newRow("minimum") << std::numeric_limits<qint64>::min() << "-290308-12-21T19:59:05.224192Z";
}

void TestInstants::ecrire()
{
    QFETCH(qint64, instant);
    QFETCH(QString, attendu);
    const Instant valeur{microseconds{instant}};
    QCOMPARE(ecrireIso8601(valeur), attendu);
    const std::optional<Instant> relu = lireIso8601(attendu);
    QVERIFY(relu);
    // Same bounds as the reader's clamp. Inside them the round trip must be exact to the
    // microsecond; the two extreme rows come back as the nearest bound.
    const qint64 premier = utc(0y / 1 / 1), dernier = utc(9999y / 12 / 31, 23h, 59min, 59s, 999999us);
    QCOMPARE(micros(*relu), std::clamp(instant, premier, dernier));
}

// Text without a zone, as in the asctime row, is read as UTC, unlike the ISO reader's local time.
// Two-digit years pivot between 69 and 70. The weekday is not matched against the date: 1 January
// 2069 is a Tuesday, yet the row saying Sun is accepted.
void TestInstants::lireDateHttpFormes_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("attendu");

    const QString octobre = QStringLiteral("2015-10-21T07:28:00.000Z");
    QTest::newRow("RFC 1123") << "Wed, 21 Oct 2015 07:28:00 GMT" << octobre;
    QTest::newRow("RFC 850") << "Wednesday, 21-Oct-15 07:28:00 GMT" << octobre;
    QTest::newRow("asctime") << "Wed Oct 21 07:28:00 2015" << octobre;
    QTest::newRow("casse et chiffres seuls") << "21 OCTOBER 2015 7:28:0" << octobre;
    QTest::newRow("an 69 → 2069") << "Sun, 01 Jan 69 00:00:00 GMT" << "2069-01-01T00:00:00.000Z";
    QTest::newRow("an 70 → 1970") << "Thu, 01 Jan 70 00:00:01 GMT" << "1970-01-01T00:00:01.000Z";
    QTest::newRow("jour d’un chiffre") << "Mon, 1 Feb 2100 12:00:00 GMT" << "2100-02-01T12:00:00.000Z";
    QTest::newRow("31 février") << "Wed, 31 Feb 2015 07:28:00 GMT" << "";
    QTest::newRow("avant 1601") << "Wed, 21 Oct 1600 07:28:00 GMT" << "";
    QTest::newRow("24 heures") << "Wed, 21 Oct 2015 24:00:00 GMT" << "";
    QTest::newRow("mois inconnu") << "Wed, 21 Foo 2015 07:28:00 GMT" << "";
    QTest::newRow("sans heure") << "Wed, 21 Oct 2015 GMT" << "";
    QTest::newRow("seconde à trois chiffres") << "Wed, 21 Oct 2015 07:28:000 GMT" << "";
    QTest::newRow("mot") << "jamais" << "";
    QTest::newRow("vide") << "" << "";
}

void TestInstants::lireDateHttpFormes()
{
    QFETCH(QString, texte);
    QFETCH(QString, attendu);
    QCOMPARE(lu(lireDateHttp(texte)), attendu);
}

void TestInstants::decaler_data()
{
    QTest::addColumn<qint64>("depart");
    QTest::addColumn<qint64>("secondes");
    QTest::addColumn<QString>("attendu");

    // A shift of this many seconds can't be expressed in microseconds, and adding even one second
    // to the maximum instant would overflow, so these rows require bounding without wraparound. In
    // the ordinary case, 1.5 s minus 2 s is -0.5 s, written as 23:59:59.500 the day before.
    const qint64 maximum = std::numeric_limits<qint64>::max(), minimum = std::numeric_limits<qint64>::min();
    QTest::newRow("une heure") << qint64(1'500'000) << qint64(3600) << "1970-01-01T01:00:01.500Z";
    QTest::newRow("en arrière") << qint64(1'500'000) << qint64(-2) << "1969-12-31T23:59:59.500Z";
    QTest::newRow("énorme") << qint64(0) << maximum << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("énorme négatif") << qint64(0) << minimum << "0000-01-01T00:00:00.000Z";
    QTest::newRow("depuis le maximum") << maximum << qint64(1) << "9999-12-31T23:59:59.999999Z";
    QTest::newRow("depuis le minimum") << minimum << qint64(-1) << "0000-01-01T00:00:00.000Z";
}

void TestInstants::decaler()
{
    QFETCH(qint64, depart);
    QFETCH(qint64, secondes);
    QFETCH(QString, attendu);
    QCOMPARE(ecrireIso8601(decalerBorne(Instant{microseconds{depart}}, secondes)), attendu);
}

// Runs with a core application only, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestInstants)
#include "test_instants.moc"
