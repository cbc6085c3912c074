/*
 * Exercises Entrepot, which keeps cookies and a resume record in memory and saves them to
 * temoins.json, and checks which folder that file goes to. A typical test fills a jar through
 * ranger or through a hand-written file and charger, saves it with enregistrer, loads it into a
 * second Entrepot and compares both as text lines made by decrire. Saves asked for by a change
 * come after a delay and need the event loop, so tests of that delay wait with qWait. The
 * environment and the current directory are shared by the whole process; cleanup puts them back
 * after each row.
 */
#include "acces_serveur/entrepot.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include "fichiers_plantes.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono;
using namespace Qt::StringLiterals;

namespace {

// The host here and hote are the same name, so a cookie without a Domain attribute is expected
// under app.velmarin.test. The path is /api/acces/espace, yet cookies without a Path come out with
// "/": the default is not taken from the request.
const QUrl adresse(QStringLiteral("https://app.velmarin.test/api/acces/espace"));
const QString hote = QStringLiteral("app.velmarin.test");

QList<QByteArray> octets(const QStringList &entetes)
{
    QList<QByteArray> liste;
    for (const QString &entete : entetes)
        liste.append(entete.toUtf8());
    return liste;
}

// "nom=valeur|domaine|chemin|S or -|expiry": one line per cookie, so a whole jar compares in one QCOMPARE.
QString decrire(const Temoin &t)
{
    // ranger() cuts this line at the bars and takes field 4 as the expiry, fields 0 to 3 as the
    // rest. Adding or moving a field means changing those section calls and the expected rows.
    return QStringList{t.nom + u'=' + t.valeur, t.domaine, t.chemin, t.securise ? u"S"_s : u"-"_s,
                       ecrireIso8601(t.expireLe)}
        .join(u'|');
}

QStringList decrire(const QList<Temoin> &temoins)
{
    QStringList lignes;
    for (const Temoin &t : temoins)
        lignes.append(decrire(t));
    return lignes;
}

// A present field stands between « » and an absent one shows as ∅, so an empty text and a missing
// value cannot be confused. The order is that of the members in the saved file.
QString decrire(const Reprise &r)
{
    QStringList champs;
    for (const auto &champ : {r.typeCompte, r.libelleEspace, r.dernierMembreId, r.dernierMembrePrenom, r.referenceVue})
        champs.append(champ ? u'«' + *champ + u'»' : u"∅"_s);
    return champs.join(u'|');
}

// Truncating lets a test overwrite a longer file without leaving old bytes behind. QVERIFY and
// QCOMPARE return from this helper alone: on failure the test is marked as failed, but the calling
// function carries on.
void ecrireFichier(const QString &chemin, const QByteArray &contenu)
{
    QFile fichier(chemin);
    QVERIFY(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(fichier.write(contenu), contenu.size());
}

// A file that cannot be opened reads as empty, the same as one without bytes, so a test that must
// tell them apart checks existence itself. QFile follows links: on a linked path this gives the
// target's contents.
QByteArray lireFichier(const QString &chemin)
{
    QFile fichier(chemin);
    return fichier.open(QIODevice::ReadOnly) ? fichier.readAll() : QByteArray();
}

// Writes all six members of a cookie. Nothing is escaped, so a quote or backslash in an argument
// would break the JSON; formatOctetPourOctet, which needs those, spells its JSON out. The default
// expiry lies far ahead because charger drops a cookie that has already expired.
QByteArray temoinJson(const char *nom, const char *valeur, const char *domaine, const char *chemin, bool securise,
                      const char *expire = "2099-01-02T03:04:05.000Z")
{
    return QByteArray("{\"nom\":\"") + nom + "\",\"valeur\":\"" + valeur + "\",\"expire_le\":\"" + expire
        + "\",\"domaine\":\"" + domaine + "\",\"chemin\":\"" + chemin + "\",\"securise\":"
        + (securise ? "true" : "false") + '}';
}

// Environment variables set for one test and put back afterwards, whatever the test's outcome.
class Environnement
{
public:
    void poser(const char *nom, const QString &valeur)
    {
        garder(nom);
        qputenv(nom, valeur.toLocal8Bit());
    }
    void retirer(const char *nom)
    {
        garder(nom);
        qunsetenv(nom);
    }
    // Clearing the map at the end makes the next poser or retirer record the variable afresh, and
    // a second call in a row does nothing.
    void restaurer()
    {
        for (auto it = m_anciennes.cbegin(); it != m_anciennes.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
        m_anciennes.clear();
    }

private:
    // Holds the value from before the first change alone. repertoireChoisi, for example, removes
    // XDG_RUNTIME_DIR and sets it again for some rows: the second call finds the name already
    // held, so restaurer brings back the session's own value and not the unset state in between.
    void garder(const char *nom)
    {
        if (!m_anciennes.contains(nom))
            m_anciennes.insert(nom, qEnvironmentVariableIsSet(nom) ? std::optional(qgetenv(nom)) : std::nullopt);
    }
    // nullopt means the variable did not exist, which differs from existing with an empty value:
    // restaurer removes the first and sets the second to empty again.
    QHash<QByteArray, std::optional<QByteArray>> m_anciennes;
};

} // namespace

// Qt Test runs the private slots in declaration order and calls a function X once for each row
// that X_data adds. initTestCase and cleanup are hooks, run before the first test and after each
// row. A helper placed among these slots would be run as a test.
class TestEntrepot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void ranger_data();
    void ranger();
    void rangerNomEnDouble();
    void enTeteCookie_data();
    void enTeteCookie();
    void enTeteCookieExpire();

    void temoinDepuisJson_data();
    void temoinDepuisJson();
    void repriseDepuisJson_data();
    void repriseDepuisJson();
    void formatOctetPourOctet();
    void allerRetour();
    void derniereSauvegardeGagne();
    void fichiersAbimes_data();
    void fichiersAbimes();
    void abimeApresRanger_data();
    void abimeApresRanger();
    void chargerUneSeuleFois();
    void permissionsProprietaire_data();
    void permissionsProprietaire();
    void enregistrerImpossible_data();
    void enregistrerImpossible();
    void retrecissementRefuse();
    void vider();
    void viderImpossible();

    void candidats_data();
    void candidats();
    void repertoireChoisi_data();
    void repertoireChoisi();
    void fichiersPlantes_data();
    void fichiersPlantes();
    void sauvegardesGroupees_data();
    void sauvegardesGroupees();

private:
    Environnement m_env;
    // Taken when the test object is built, before candidats and repertoireChoisi move the process
    // into temporary folders that are deleted at the end of the row.
    QString m_courantInitial = QDir::currentPath();
};

// Qt's test mode moves the standard data location under .qttest in the home folder. candidats and
// repertoireChoisi count on that path, so the mode has to be on before they run.
void TestEntrepot::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// Called after a row even when it failed or was skipped, which is why the tests need not restore
// the environment or the current directory on their early returns.
void TestEntrepot::cleanup()
{
    m_env.restaurer();
    QDir::setCurrent(m_courantInitial);
}

// A row starts from the jar that "avant" builds, feeds it the headers in "entetes" and states the
// jar that must result. In these rows "enregistre" is true exactly where the jar ends up different
// from its start.
void TestEntrepot::ranger_data()
{
    QTest::addColumn<QStringList>("avant");
    QTest::addColumn<QStringList>("entetes");
    QTest::addColumn<QStringList>("attendu"); // expiry "+N": N seconds after the call
    QTest::addColumn<bool>("enregistre");

    // The old cookie's +600 can be checked like the new ones, since ranger() reads the clock
    // before it stores "avant".
    const QStringList sid{u"sid=ancien; Max-Age=600"_s};
    const QStringList sidAvant{u"sid=ancien|app.velmarin.test|/|-|+600"_s};
    QTest::newRow("session d’une heure") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Path=/; HttpOnly"_s}
                                         << QStringList{u"sid=abc|app.velmarin.test|/|-|+3600"_s} << true;
    // The name ends at the first equals sign, so the value here is b=c. With an empty name, or
    // with no equals sign in the first part, the header leaves no trace, as the next two rows
    // show.
    QTest::newRow("égal dans la valeur") << QStringList() << QStringList{u"a=b=c; Max-Age=60"_s}
                                         << QStringList{u"a=b=c|app.velmarin.test|/|-|+60"_s} << true;
    QTest::newRow("nom vide") << QStringList() << QStringList{u"=x; Max-Age=60"_s} << QStringList() << false;
    QTest::newRow("sans égal") << QStringList() << QStringList{u"flag; Max-Age=60"_s} << QStringList() << false;
    // A non-empty cookie without an expiry is not kept, and it does not disturb the stored one of
    // the same name either.
    QTest::newRow("sans expiration, rien") << sid << QStringList{u"sid=abc"_s} << sidAvant << false;
    QTest::newRow("valeur vide gardée") << QStringList() << QStringList{u"sid=; Max-Age=60"_s}
                                        << QStringList{u"sid=|app.velmarin.test|/|-|+60"_s} << true;
    // A Max-Age of zero removes the stored cookie even though the header carries a value. A save
    // is asked for because something was there to remove; the next row starts empty and asks for
    // none.
    QTest::newRow("Max-Age=0 retire") << sid << QStringList{u"sid=abc; Max-Age=0"_s} << QStringList() << true;
    QTest::newRow("Max-Age=0, rien à retirer") << QStringList() << QStringList{u"sid=abc; Max-Age=0"_s}
                                               << QStringList() << false;
    // An empty value without a readable expiry counts as a removal. Compare "sans expiration,
    // rien", where a non-empty value leaves the old cookie alone, and "valeur vide gardée", where
    // a valid Max-Age keeps the empty one.
    QTest::newRow("vide, Expires illisible") << sid << QStringList{u"sid=; Expires=jamais"_s} << QStringList() << true;
    // Attributes take effect in the order they come: the unreadable Expires wipes out the 3600
    // seconds read before it, the header has no expiry left and the old cookie stays. In the next
    // row Max-Age comes last and counts.
    QTest::newRow("Expires illisible annule Max-Age")
        << sid << QStringList{u"sid=abc; Max-Age=3600; Expires=jamais"_s} << sidAvant << false;
    QTest::newRow("Max-Age après Expires illisible") << QStringList() << QStringList{u"sid=abc; Expires=jamais; Max-Age=3600"_s}
                                                     << QStringList{u"sid=abc|app.velmarin.test|/|-|+3600"_s} << true;
    // Unlike an unreadable Expires, a Max-Age that is not a whole number is passed over, and the
    // earlier 120 seconds hold.
    QTest::newRow("Max-Age décimal ignoré") << QStringList() << QStringList{u"sid=abc; Max-Age=120; Max-Age=1.5"_s}
                                            << QStringList{u"sid=abc|app.velmarin.test|/|-|+120"_s} << true;
    QTest::newRow("Max-Age texte ignoré") << QStringList() << QStringList{u"sid=abc; Max-Age=120; max-age=abc"_s}
                                          << QStringList{u"sid=abc|app.velmarin.test|/|-|+120"_s} << true;
    QTest::newRow("Max-Age signé") << QStringList() << QStringList{u"sid=abc; MAX-AGE=+120"_s}
                                   << QStringList{u"sid=abc|app.velmarin.test|/|-|+120"_s} << true;
    // The number is far beyond 64 bits. The expiry stops at the last microsecond of the year 9999
    // instead of wrapping round; on the negative side, in the next row, the cookie is removed.
    QTest::newRow("Max-Age démesuré borné") << QStringList() << QStringList{u"sid=abc; Max-Age=999999999999999999999999"_s}
                                            << QStringList{u"sid=abc|app.velmarin.test|/|-|9999-12-31T23:59:59.999999Z"_s} << true;
    QTest::newRow("Max-Age très négatif retire") << sid << QStringList{u"sid=abc; Max-Age=-999999999999999999999"_s}
                                                 << QStringList() << true;
    QTest::newRow("Expires HTTP") << QStringList() << QStringList{u"sid=abc; expires=Wed, 21 Oct 2099 07:28:00 GMT"_s}
                                  << QStringList{u"sid=abc|app.velmarin.test|/|-|2099-10-21T07:28:00.000Z"_s} << true;
    // The first Expires is unreadable and the later one takes over. 09:28 at +02:00 is 07:28 in
    // UTC, the zone in which expiries are written.
    QTest::newRow("Expires ISO") << QStringList() << QStringList{u"sid=abc; EXPIRES = x; Expires=2099-10-21T09:28:00+02:00"_s}
                                 << QStringList{u"sid=abc|app.velmarin.test|/|-|2099-10-21T07:28:00.000Z"_s} << true;
    QTest::newRow("Expires passé retire") << sid << QStringList{u"sid=abc; Expires=Thu, 01 Jan 1970 00:00:00 GMT"_s}
                                          << QStringList() << true;
    // The host must lie under the Domain after a dot: .velmarin.test fits app.velmarin.test, while
    // marin.test is a mere ending of the text and is refused. Case counts, so APP.velmarin.test
    // fails too. A refused Domain drops the whole cookie rather than falling back to the host.
    QTest::newRow("autre domaine") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Domain=.other.example"_s}
                                   << QStringList() << false;
    QTest::newRow("domaine parent") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Domain=.velmarin.test"_s}
                                    << QStringList{u"sid=abc|.velmarin.test|/|-|+3600"_s} << true;
    QTest::newRow("suffixe sans point") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Domain=marin.test"_s}
                                        << QStringList() << false;
    QTest::newRow("casse du domaine") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Domain=APP.velmarin.test"_s}
                                      << QStringList() << false;
    QTest::newRow("domaine vide") << QStringList() << QStringList{u"sid=abc; Max-Age=3600; Domain=."_s}
                                  << QStringList() << false;
    QTest::newRow("sécurisé, chemin vide") << QStringList() << QStringList{u"sid=abc; Max-Age=60; secure; Path="_s}
                                           << QStringList{u"sid=abc|app.velmarin.test|/|S|+60"_s} << true;
    // The name alone identifies a cookie when it is stored: both new headers replace sid though
    // their paths differ, the last one wins, and the entry keeps its place between a and b.
    QTest::newRow("remplacé à sa place")
        << QStringList{u"a=1; Max-Age=60"_s, u"sid=ancien; Max-Age=600"_s, u"b=2; Max-Age=60"_s}
        << QStringList{u"sid=1; Max-Age=60; Path=/x"_s, u"sid=2; Max-Age=90; Path=/y"_s}
        << QStringList{u"a=1|app.velmarin.test|/|-|+60"_s, u"sid=2|app.velmarin.test|/y|-|+90"_s, u"b=2|app.velmarin.test|/|-|+60"_s} << true;
}

void TestEntrepot::ranger()
{
    QFETCH(QStringList, avant);
    QFETCH(QStringList, entetes);
    QFETCH(QStringList, attendu);
    QFETCH(bool, enregistre);
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    // Read before both calls to ranger, as fin is read after them: an expiry set N seconds ahead
    // by either call must fall between debut + N and fin + N, however long the row took.
    const Instant debut = maintenant();
    entrepot.ranger(adresse, octets(avant), hote);
    // Saving settles the change left pending by "avant", so the flag checked below speaks for the
    // headers under test alone. The file is then deleted, so that finding one later would mean
    // ranger had written it.
    QVERIFY(avant.isEmpty() || entrepot.enregistrer());
    QFile::remove(entrepot.fichier());
    entrepot.ranger(adresse, octets(entetes), hote);
    const Instant fin = maintenant();
    // Scheduled, not written at once.
    QCOMPARE(entrepot.sauvegardeEnAttente(), enregistre);
    QVERIFY(!QFile::exists(entrepot.fichier()));

    QStringList obtenu = decrire(entrepot.temoins());
    QCOMPARE(obtenu.size(), attendu.size());
    for (qsizetype i = 0; i < obtenu.size(); ++i) {
        // For "sid=abc|app.velmarin.test|/|-|+3600" this is "+3600", which parses to 3600 seconds.
        // Once the real expiry is found inside the window, the obtained line gets the same "+3600"
        // in place of its date, and the lists can be compared as text.
        const QString expiration = attendu[i].section(u'|', 4);
        if (expiration.startsWith(u'+')) {
            const seconds duree{expiration.toLongLong()};
            QVERIFY2(entrepot.temoins()[i].expireLe >= debut + duree && entrepot.temoins()[i].expireLe <= fin + duree,
                     qPrintable(obtenu[i]));
            obtenu[i] = obtenu[i].section(u'|', 0, 3) + u'|' + expiration;
        }
    }
    QCOMPARE(obtenu, attendu);
    if (enregistre) {
        // When the save comes is sauvegardesGroupees' concern; here, what it writes.
        QVERIFY(entrepot.enregistrer());
        // The file holds the jar as it is now; a cookie with an empty value is refused when read back.
        Entrepot relu(dossier.path());
        relu.charger();
        QStringList gardes = decrire(entrepot.temoins());
        gardes.removeIf([](const QString &ligne) { return ligne.section(u'|', 0, 0).endsWith(u'='); });
        QCOMPARE(decrire(relu.temoins()), gardes);
    }
}

// A file may hold a name twice: the first is replaced at its place, and a removal takes every one.
void TestEntrepot::rangerNomEnDouble()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    ecrireFichier(entrepot.fichier(),
                  "{\"temoins\":[" + temoinJson("sid", "1", "app.velmarin.test", "/a", false) + ','
                      + temoinJson("x", "0", "app.velmarin.test", "/", false) + ','
                      + temoinJson("sid", "2", "app.velmarin.test", "/b", false) + "]}");
    entrepot.charger();
    // A fixed date lets the lines compare exactly. The whole first entry is replaced, so its path
    // /a becomes "/", while the second sid keeps its value and its path /b until the removal
    // further down.
    entrepot.ranger(adresse, {"sid=3; Expires=2099-01-02T03:04:05Z"}, hote);
    QCOMPARE(decrire(entrepot.temoins()),
             (QStringList{u"sid=3|app.velmarin.test|/|-|2099-01-02T03:04:05.000Z"_s,
                          u"x=0|app.velmarin.test|/|-|2099-01-02T03:04:05.000Z"_s,
                          u"sid=2|app.velmarin.test|/b|-|2099-01-02T03:04:05.000Z"_s}));
    entrepot.ranger(adresse, {"sid=; Max-Age=0"}, hote);
    QCOMPARE(decrire(entrepot.temoins()), QStringList{u"x=0|app.velmarin.test|/|-|2099-01-02T03:04:05.000Z"_s});
}

void TestEntrepot::enTeteCookie_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("securise");
    QTest::addColumn<QString>("attendu"); // empty: no header

    // The order is the file's, with no sorting by path length: b has the longest path and comes
    // last.
    QTest::newRow("https, tout") << "https://app.velmarin.test/api/etat" << true << "d=4; a=1; c=3; b=2";
    QTest::newRow("http, sans le sécurisé") << "http://app.velmarin.test/api/etat" << false << "d=4; a=1; b=2";
    // A cookie's path is compared as a plain prefix. /version does not begin with /api, so b stays
    // behind, but /apirest does and gets it. A URL without a path still receives the cookies at
    // "/".
    QTest::newRow("hors du chemin /api") << "https://app.velmarin.test/version" << true << "d=4; a=1; c=3";
    QTest::newRow("préfixe brut /apirest") << "https://app.velmarin.test/apirest" << true << "d=4; a=1; c=3; b=2";
    QTest::newRow("chemin vide") << "https://app.velmarin.test" << true << "d=4; a=1; c=3";
    // A domain with a leading dot covers the bare parent as well as its subdomains, so d is sent
    // here while the cookies of app.velmarin.test are not. evilvelmarin.test ends in the same
    // letters without the dot and gets nothing.
    QTest::newRow("domaine parent seul") << "https://velmarin.test/api/etat" << true << "d=4";
    QTest::newRow("sous-domaine") << "https://x.app.velmarin.test/api" << true << "d=4; a=1; c=3; b=2";
    QTest::newRow("suffixe sans point") << "https://evilvelmarin.test/" << true << "";
    QTest::newRow("autre hôte") << "https://autre.exemple/" << true << "f=6";
}

// The jar comes from a file in a deliberate order, which the header keeps.
void TestEntrepot::enTeteCookie()
{
    QFETCH(QString, url);
    QFETCH(bool, securise);
    QFETCH(QString, attendu);
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    ecrireFichier(entrepot.fichier(),
                  "{\"temoins\":[" + temoinJson("d", "4", ".velmarin.test", "/", false) + ','
                      + temoinJson("a", "1", "app.velmarin.test", "/", false) + ','
                      + temoinJson("c", "3", "app.velmarin.test", "/", true) + ','
                      + temoinJson("b", "2", "app.velmarin.test", "/api", false) + ','
                      + R"({"nom":"e","valeur":"5","expire_le":"2099-01-02T03:04:05Z","chemin":"/","securise":false})" + ','
                      + temoinJson("f", "6", "autre.exemple", "/", false) + "]}");
    entrepot.charger();
    QCOMPARE(entrepot.temoins().size(), 6); // "e" has no domain: kept, never sent
    QCOMPARE(entrepot.enTeteCookie(QUrl(url), securise).value_or(QString()), attendu);
}

// An expired cookie stays in the jar until the next load but is no longer sent.
void TestEntrepot::enTeteCookieExpire()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    // Short enough to run out during the test, long enough for the load and the first check to
    // come before it: charger would drop a cookie already expired.
    const QString bientot = ecrireIso8601(maintenant() + milliseconds(300));
    ecrireFichier(entrepot.fichier(), "{\"temoins\":[" + temoinJson("sid", "abc", "app.velmarin.test", "/", true,
                                                                    bientot.toLatin1().constData()) + "]}");
    entrepot.charger();
    QCOMPARE(entrepot.enTeteCookie(adresse, true), std::optional(u"sid=abc"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!entrepot.enTeteCookie(adresse, true), 5000);
    // Expiry is judged when the header is built and not by a clean-up of the jar, so the entry is
    // still counted here although vivant() answers false for it.
    QCOMPARE(entrepot.temoins().size(), 1);
    QVERIFY(!entrepot.temoins().first().vivant());
}

// A cookie needs a name, a non-empty value and a readable ISO date; an object lacking one of them
// gives nothing. The other members have fallbacks: an absent domain gives an empty text and an
// absent path gives "/".
void TestEntrepot::temoinDepuisJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("attendu"); // empty: no cookie

    const QByteArray expire = R"("expire_le":"2099-01-02T03:04:05Z")";
    QTest::newRow("complet") << temoinJson("sid", "abc", "app", "/api", false) << "sid=abc|app|/api|-|2099-01-02T03:04:05.000Z";
    // A missing securise counts as true, and so do the text "false" and the number 0 in the next
    // rows. The JSON boolean false is what turns it off.
    QTest::newRow("sans securise : sécurisé") << R"({"nom":"s","valeur":"v",)" + expire + R"(,"domaine":"d","chemin":"/"})"
                                              << "s=v|d|/|S|2099-01-02T03:04:05.000Z";
    QTest::newRow("securise texte") << R"({"nom":"s","valeur":"v",)" + expire + R"(,"securise":"false"})"
                                    << "s=v||/|S|2099-01-02T03:04:05.000Z";
    QTest::newRow("securise 0") << R"({"nom":"s","valeur":"v",)" + expire + R"(,"securise":0})"
                                << "s=v||/|S|2099-01-02T03:04:05.000Z";
    // null is treated as absent and gives "/", whereas the empty text of the next row is a value
    // of its own and stays empty.
    QTest::newRow("chemin null") << R"({"nom":"s","valeur":"v",)" + expire + R"(,"chemin":null,"securise":false})"
                                 << "s=v||/|-|2099-01-02T03:04:05.000Z";
    QTest::newRow("chemin vide gardé") << R"({"nom":"s","valeur":"v",)" + expire + R"(,"chemin":"","securise":false})"
                                       << "s=v|||-|2099-01-02T03:04:05.000Z";
    QTest::newRow("nombres et espaces") << R"({"nom":12,"valeur":" a b ",)" + expire + R"(,"domaine":1.5,"securise":false})"
                                        << "12= a b |1.5|/|-|2099-01-02T03:04:05.000Z";
    // This is 2^53 + 1, which a double cannot hold: read as one, it would come back as
    // 9007199254740992. The digits must therefore reach the value as an integer.
    QTest::newRow("entier exact au-delà de 2^53") << R"({"nom":"s","valeur":9007199254740993,)" + expire + '}'
                                                  << "s=9007199254740993||/|S|2099-01-02T03:04:05.000Z";
    QTest::newRow("date avec décalage") << QByteArray(R"({"nom":"s","valeur":"v","expire_le":"2099-01-02T05:04:05.5+02:00"})")
                                        << "s=v||/|S|2099-01-02T03:04:05.500Z";
    QTest::newRow("valeur vide") << R"({"nom":"s","valeur":"",)" + expire + '}' << "";
    QTest::newRow("nom absent") << R"({"valeur":"v",)" + expire + '}' << "";
    QTest::newRow("nom null") << R"({"nom":null,"valeur":"v",)" + expire + '}' << "";
    QTest::newRow("date absente") << QByteArray(R"({"nom":"s","valeur":"v"})") << "";
    QTest::newRow("date illisible") << QByteArray(R"({"nom":"s","valeur":"v","expire_le":"demain"})") << "";
    // This HTTP form is accepted by ranger in an Expires attribute but not here: the file's dates
    // have to be ISO.
    QTest::newRow("date HTTP refusée") << QByteArray(R"({"nom":"s","valeur":"v","expire_le":"Wed, 21 Oct 2099 07:28:00 GMT"})")
                                       << "";
}

void TestEntrepot::temoinDepuisJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, attendu);
    const std::optional<Temoin> temoin = Temoin::depuisJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(temoin ? decrire(*temoin) : QString(), attendu);
}

void TestEntrepot::repriseDepuisJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("complète")
        << QByteArray(R"({"type_compte":"famille","libelle_espace":"Les Martin","dernier_membre_id":"m7","dernier_membre_prenom":"Zoé","reference_vue":"r1"})")
        << "«famille»|«Les Martin»|«m7»|«Zoé»|«r1»";
    QTest::newRow("vide") << QByteArray("{}") << "∅|∅|∅|∅|∅";
    // A value that is not text is kept as its compact JSON: 12 gives «12» and the array gives
    // «[1,"a"]».
    QTest::newRow("formes texte")
        << QByteArray(R"({"type_compte":12,"libelle_espace":true,"dernier_membre_id":2.5,"dernier_membre_prenom":[1,"a"],"reference_vue":{"b":null}})")
        << R"(«12»|«true»|«2.5»|«[1,"a"]»|«{"b":null}»)";
    // Blanks at both ends are cut, and what is then empty counts as absent: "  famille " becomes
    // famille and three spaces become ∅. Cookie values are not trimmed in this way.
    QTest::newRow("espaces et vides")
        << QByteArray(R"({"type_compte":"  famille ","libelle_espace":"   ","dernier_membre_id":"","dernier_membre_prenom":null,"reference_vue":"\tr\n"})")
        << "«famille»|∅|∅|∅|«r»";
}

void TestEntrepot::repriseDepuisJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, attendu);
    const Reprise reprise = Reprise::depuisJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(decrire(reprise), attendu);
    // Written back, an absent field is an explicit null and a present one reads back the same.
    const QJsonObject ecrit = reprise.versJson();
    QCOMPARE(ecrit.size(), 5);
    QCOMPARE(ecrit.value(u"libelle_espace"_s).isNull(), !reprise.libelleEspace.has_value());
    QCOMPARE(Reprise::depuisJson(ecrit), reprise);
}

// The file's exact bytes: member order, compact form, escapes, both fraction lengths, nulls.
void TestEntrepot::formatOctetPourOctet()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    // The input has its members in another order and uses spellings that the save must normalise:
    // securise as 1, an escaped é, a compact date with a comma, no path for pref. 11:08:07.123 at
    // +02:00 comes out as 09:08:07.123Z, and the seven digits 1234564 as .123456.
    ecrireFichier(entrepot.fichier(), QByteArray(R"({"reprise":{"libelle_espace":"Les Martin","type_compte":"famille"},)")
                                          + R"("temoins":[{"securise":1,"chemin":"/api","domaine":".velmarin.test",)"
                                          + R"("expire_le":"2099-05-04T11:08:07.123+02:00","valeur":"a\"b\\c","nom":"sid"},)"
                                          + R"({"nom":"pref","valeur":"é\u00e9/","expire_le":"20990504T090807,1234564Z",)"
                                          + R"("domaine":"app.velmarin.test","securise":false}]})");
    entrepot.charger();
    // Fills in the member's id and first name and leaves the account type and label read from the
    // file, which the expected bytes still show.
    entrepot.noterMembreConnecte(u"7"_s, u"Zoé"_s);
    QVERIFY(entrepot.enregistrer());
    QCOMPARE(lireFichier(entrepot.fichier()),
             QByteArray(R"({"temoins":[{"nom":"sid","valeur":"a\"b\\c","expire_le":"2099-05-04T09:08:07.123Z",)"
                        R"("domaine":".velmarin.test","chemin":"/api","securise":true},)"
                        R"({"nom":"pref","valeur":"éé/","expire_le":"2099-05-04T09:08:07.123456Z",)"
                        R"("domaine":"app.velmarin.test","chemin":"/","securise":false}],)"
                        R"("reprise":{"type_compte":"famille","libelle_espace":"Les Martin","dernier_membre_id":"7",)"
                        R"("dernier_membre_prenom":"Zoé","reference_vue":null}})"));
}

// What one Entrepot saves, another loads back whole.
void TestEntrepot::allerRetour()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    entrepot.ranger(adresse,
                    {"sid=abc; Max-Age=3600; Secure; HttpOnly", "pref=clair; Max-Age=60; Path=/api",
                     "parent=1; Domain=.velmarin.test; Expires=Wed, 21 Oct 2099 07:28:00 GMT"},
                    hote);
    entrepot.noterEspaceOuvert(u"famille"_s, u"Les « Martin »"_s);
    entrepot.noterMembreConnecte(u"42"_s, u"Zoé \"Z\""_s);
    entrepot.noterReferenceVue(u"r-5.0.9"_s);
    QCOMPARE(entrepot.reprise(), (Reprise{.typeCompte = u"famille"_s, .libelleEspace = u"Les « Martin »"_s,
                                          .dernierMembreId = u"42"_s, .dernierMembrePrenom = u"Zoé \"Z\""_s,
                                          .referenceVue = u"r-5.0.9"_s}));
    QVERIFY(entrepot.enregistrer());

    Entrepot relu(dossier.path());
    // Building an Entrepot does not read the file. Its contents are unknown until charger has run,
    // and charge() tells whether it has.
    QVERIFY(!relu.charge());
    relu.charger();
    QVERIFY(relu.charge());
    QCOMPARE(relu.fichier(), entrepot.fichier());
    // Compared as text, so expiries have to agree at the precision that ecrireIso8601 writes.
    QCOMPARE(decrire(relu.temoins()), decrire(entrepot.temoins()));
    QCOMPARE(relu.reprise(), entrepot.reprise());
}

// Saves one after the other, a cookie's among them: the file holds the last snapshot.
void TestEntrepot::derniereSauvegardeGagne()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    entrepot.noterEspaceOuvert(u"premier"_s, u"Un"_s);
    QVERIFY(entrepot.enregistrer());
    // Still waiting for its delay when the next enregistrer runs. That save writes the state as it
    // stands, cookie and space together.
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    entrepot.noterEspaceOuvert(u"dernier"_s, u"Deux"_s);
    QVERIFY(entrepot.enregistrer());

    Entrepot relu(dossier.path());
    relu.charger();
    QCOMPARE(relu.reprise().typeCompte, std::optional(u"dernier"_s));
    QCOMPARE(decrire(relu.temoins()), decrire(entrepot.temoins()));
}

void TestEntrepot::fichiersAbimes_data()
{
    QTest::addColumn<QByteArray>("contenu");

    // A sound file that the rows damage. It ends with famille"}} , ten bytes, so cutting ten bytes
    // stops right before that word and lets a row put bad bytes inside it.
    const QByteArray sain = "{\"temoins\":[" + temoinJson("sid", "abc", "app.velmarin.test", "/", false)
        + R"(],"reprise":{"type_compte":"famille"}})";
    QTest::newRow("JSON invalide") << QByteArray(R"({"temoins":[},"reprise":{"type_compte":"famille"}})");
    QTest::newRow("tronqué") << sain.left(sain.size() - 3);
    QTest::newRow("vide") << QByteArray();
    QTest::newRow("tableau [1,2]") << QByteArray("[1,2]");
    QTest::newRow("texte JSON") << QByteArray(R"("temoins")");
    QTest::newRow("octet non UTF-8") << sain.left(sain.size() - 10) + "fam\xffille\"}}";
    QTest::newRow("UTF-8 trop long") << sain.left(sain.size() - 10) + "fam\xc0\xafille\"}}";
    QTest::newRow("UTF-8 coupé en fin") << sain + "\xc3";
    QTest::newRow("membres mal typés") << QByteArray(R"({"temoins":{"nom":"sid"},"reprise":"famille"})");
    // The list itself is well formed, but none of its entries passes: values that are not cookie
    // objects, an empty name, an empty value, an expiry gone by, an unreadable date, no date at
    // all.
    QTest::newRow("témoins refusés")
        << "{\"temoins\":[1,\"x\",null,[],"
               + temoinJson("", "v", "app.velmarin.test", "/", false) + ','
               + temoinJson("vide", "", "app.velmarin.test", "/", false) + ','
               + temoinJson("expire", "v", "app.velmarin.test", "/", false, "2001-01-01T00:00:00.000Z") + ','
               + temoinJson("illisible", "v", "app.velmarin.test", "/", false, "demain") + ','
               + R"({"nom":"sansdate","valeur":"v"})" + "],\"reprise\":[\"famille\"]}";
    // Still well-formed JSON, with five MiB of blanks before the last brace. Its cookie would load
    // if the size did not stop it, so the row shows a limit below that size.
    QTest::newRow("démesuré") << sain.left(sain.size() - 1) + QByteArray(5 * 1024 * 1024, ' ') + '}';
}

// A damaged file is no failure: it loads as empty and stays as it is until the next save.
void TestEntrepot::fichiersAbimes()
{
    QFETCH(QByteArray, contenu);
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    ecrireFichier(entrepot.fichier(), contenu);
    entrepot.charger();
    // True although nothing usable was read: the attempt to load counts, not its outcome.
    QVERIFY(entrepot.charge());
    QCOMPARE(decrire(entrepot.temoins()), QStringList());
    QCOMPARE(entrepot.reprise(), Reprise());
    QCOMPARE(lireFichier(entrepot.fichier()), contenu);
}

void TestEntrepot::abimeApresRanger_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<bool>("garde");

    QTest::newRow("JSON invalide : tout est oublié") << QByteArray("{") << false;
    QTest::newRow("non UTF-8 : tout est oublié") << QByteArray("{\"x\":\"\xff\"}") << false;
    QTest::newRow("JSON qui n’est pas un objet : rien ne change") << QByteArray("[1,2]") << true;
}

// A load that fails outright forgets what came before it; valid JSON of the wrong shape changes nothing.
void TestEntrepot::abimeApresRanger()
{
    QFETCH(QByteArray, contenu);
    QFETCH(bool, garde);
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    entrepot.noterEspaceOuvert(u"famille"_s, u"Les Martin"_s);
    ecrireFichier(entrepot.fichier(), contenu);
    entrepot.charger();
    QCOMPARE(entrepot.temoins().size(), garde ? 1 : 0);
    QCOMPARE(entrepot.reprise().typeCompte.has_value(), garde);
}

// The file is swapped between two loads and the jar still holds sid, so the second charger has no
// effect. A repeated load that did read the file would replace changes made in memory since the
// first.
void TestEntrepot::chargerUneSeuleFois()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    ecrireFichier(entrepot.fichier(), "{\"temoins\":[" + temoinJson("sid", "abc", "app.velmarin.test", "/", false) + "]}");
    entrepot.charger();
    ecrireFichier(entrepot.fichier(), "{\"temoins\":[" + temoinJson("autre", "x", "app.velmarin.test", "/", false) + "]}");
    entrepot.charger();
    QCOMPARE(entrepot.temoins().size(), 1);
    QCOMPARE(entrepot.temoins().first().nom, u"sid"_s);
}

void TestEntrepot::permissionsProprietaire_data()
{
    QTest::addColumn<bool>("existant");
    QTest::addColumn<int>("masque");
    QTest::newRow("nouveau fichier") << false << 0;
    QTest::newRow("fichier existant ouvert à tous") << true << 0;
    // A umask that takes the owner's own write bit: the file is narrowed to 0600, not left read-only.
    QTest::newRow("masque 0277") << false << 0277;
}

// Owner-only whatever the umask and whatever mode an older file had; no temporary file is left behind.
void TestEntrepot::permissionsProprietaire()
{
#ifndef Q_OS_UNIX
    QSKIP("Permission modes are checked where the platform has them");
#else
    QFETCH(bool, existant);
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    if (existant) {
        ecrireFichier(entrepot.fichier(), "{}");
        // chmod sets the mode as given, whatever the umask, so the older file really starts out
        // open to all.
        QVERIFY(::chmod(QFile::encodeName(entrepot.fichier()).constData(), 0666) == 0);
    }
    QFETCH(int, masque);
    // The umask belongs to the whole process, so it is put back before a check can return from the
    // test; later files would otherwise be created under 0277. With that mask, a file asked for
    // with mode 0600 is created as 0400.
    const mode_t ancien = ::umask(static_cast<mode_t>(masque));
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    const bool enregistre = entrepot.enregistrer();
    ::umask(ancien);
    QVERIFY(enregistre);

    struct stat etat{};
    QCOMPARE(::stat(QFile::encodeName(entrepot.fichier()).constData(), &etat), 0);
    QCOMPARE(etat.st_mode & 07777, mode_t(0600));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"temoins.json"_s});
    QVERIFY(lireFichier(entrepot.fichier()).contains("\"sid\""));
#endif
}

void TestEntrepot::enregistrerImpossible_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("répertoire absent") << u"absent"_s;
    QTest::newRow("un dossier à la place du fichier") << u"dossier"_s;
    QTest::newRow("écriture refusée en cours (limite de taille)") << u"limite"_s;
}

// A failed save is reported, the jar in memory is kept, and no empty or partial file is left behind.
void TestEntrepot::enregistrerImpossible()
{
    QFETCH(QString, cause);
    QTemporaryDir dossier;
    const QString repertoire = cause == u"absent"_s ? dossier.filePath(u"absent"_s) : dossier.path();
    Entrepot entrepot(repertoire);
    if (cause == u"dossier"_s)
        QVERIFY(QDir().mkpath(entrepot.fichier()));
#ifdef Q_OS_UNIX
    // The system refuses every byte past the first 8 of any file, as a full disk would.
    rlimit limiteAvant{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limiteAvant), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and that is the case to test.
    const auto signalAvant = ::signal(SIGXFSZ, SIG_IGN);
    if (cause == u"limite"_s) {
        rlimit limite = limiteAvant;
        // The soft limit alone is lowered. The hard one stays as it was, which lets the process
        // raise the soft limit again after the save.
        limite.rlim_cur = 8;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    }
#else
    if (cause == u"limite"_s)
        QSKIP("File size limits are a Unix feature");
#endif
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    // The result is kept in a variable so that the limit and the signal handler are back before a
    // check can return. The limit covers any file the process writes, a test log included.
    const bool enregistre = entrepot.enregistrer();
#ifdef Q_OS_UNIX
    ::setrlimit(RLIMIT_FSIZE, &limiteAvant);
    ::signal(SIGXFSZ, signalAvant);
#endif
    QVERIFY(!enregistre);
    QCOMPARE(entrepot.temoins().size(), 1);
    QCOMPARE(QFileInfo(entrepot.fichier()).isFile(), false);
    // Lists files, hidden ones too, and no folders: the folder standing where the session file
    // goes does not count, while a forgotten temporary file would.
    QCOMPARE(QDir(cause == u"dossier"_s ? repertoire : dossier.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

// A file system without Unix permissions (FAT, exFAT, some network mounts) refuses the narrowing:
// the device is still remembered, save after save.
void TestEntrepot::retrecissementRefuse()
{
    QTemporaryDir dossier;
    int demandes = 0;
    // The second argument takes the place of the step that narrows the file to its owner. This one
    // refuses on each call and counts the calls, so the count below also shows that a refusal does
    // not make the next save skip the step.
    Entrepot entrepot(dossier.path(), [&demandes](QFileDevice &) {
        ++demandes;
        return false;
    });
    entrepot.charger();
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    entrepot.noterEspaceOuvert(u"familial"_s, u"Les Martin"_s);
    QVERIFY(entrepot.enregistrer());
    entrepot.ranger(adresse, {"appareil=xyz; Max-Age=600"}, hote);
    QVERIFY(entrepot.enregistrer());
    QCOMPARE(demandes, 2);

    Entrepot relu(dossier.path());
    relu.charger();
    QCOMPARE(decrire(relu.temoins()), decrire(entrepot.temoins()));
    QCOMPARE(relu.temoins().size(), 2);
    QCOMPARE(relu.reprise().typeCompte, std::optional(u"familial"_s));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"temoins.json"_s});
}

void TestEntrepot::vider()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    entrepot.charger();
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    entrepot.noterEspaceOuvert(u"famille"_s, u"Les Martin"_s);
    QVERIFY(entrepot.enregistrer());
    QVERIFY(QFile::exists(entrepot.fichier()));
    // A change still pending is dropped with the file: nothing writes it back once the save is due.
    entrepot.ranger(adresse, {"autre=1; Max-Age=60"}, hote);
    QVERIFY(entrepot.sauvegardeEnAttente());

    QVERIFY(entrepot.vider());
    QVERIFY(!entrepot.sauvegardeEnAttente());
    // qWait runs the event loop, so a save timer left running would fire during this wait. The
    // extra 300 ms give a late one room to show.
    QTest::qWait(int(Entrepot::delaiSauvegarde.count()) + 300);
    QVERIFY(!QFile::exists(entrepot.fichier()));
    QVERIFY(entrepot.temoins().isEmpty());
    QCOMPARE(entrepot.reprise(), Reprise());
    QVERIFY(entrepot.charge());
    QVERIFY(entrepot.vider()); // no file left: still fine

    // An explicit save writes even with nothing pending, and an empty jar still gives both
    // members, the list empty and the five resume fields null.
    QVERIFY(entrepot.enregistrer());
    QCOMPARE(lireFichier(entrepot.fichier()),
             QByteArray(R"({"temoins":[],"reprise":{"type_compte":null,"libelle_espace":null,)"
                        R"("dernier_membre_id":null,"dernier_membre_prenom":null,"reference_vue":null}})"));
}

// A session file that cannot be deleted (a folder in its place): the jar and the resume record are
// emptied all the same, and the caller is told.
void TestEntrepot::viderImpossible()
{
    QTemporaryDir dossier;
    Entrepot entrepot(dossier.path());
    // The folder gets a child because an empty one could be removed by a plain delete. mkpath
    // creates the session path itself, as a folder, along the way.
    QVERIFY(QDir().mkpath(QDir(entrepot.fichier()).filePath(u"dedans"_s)));
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    entrepot.noterEspaceOuvert(u"famille"_s, u"Les Martin"_s);
    QVERIFY(!entrepot.vider());
    QVERIFY(entrepot.temoins().isEmpty());
    QCOMPARE(entrepot.reprise(), Reprise());
    QVERIFY(QFileInfo(entrepot.fichier()).isDir());
}

// The rows name the folders that the two variables yield, APPDATA before USERPROFILE. A variable
// that is empty drops out of the list just as one that is unset.
void TestEntrepot::candidats_data()
{
    QTest::addColumn<QString>("appdata");  // "-": unset
    QTest::addColumn<QString>("profil");
    QTest::addColumn<QStringList>("attendu"); // under the test's root; the data place follows Qt's test mode

    QTest::newRow("les deux") << "appdata" << "profil" << QStringList{u"appdata"_s, u"profil"_s};
    QTest::newRow("APPDATA vide") << "" << "profil" << QStringList{u"profil"_s};
    QTest::newRow("aucune") << "-" << "-" << QStringList();
}

void TestEntrepot::candidats()
{
    QFETCH(QString, appdata);
    QFETCH(QString, profil);
    QFETCH(QStringList, attendu);
    QTemporaryDir racine;
    const QDir r(racine.path());
    // An empty value is passed on as it is: r.filePath of an empty name is the root itself, and
    // the row meant to test an empty variable would then hold a valid folder.
    const auto poser = [this, &r](const char *nom, const QString &valeur) {
        if (valeur == u"-")
            m_env.retirer(nom);
        else
            m_env.poser(nom, valeur.isEmpty() ? valeur : r.filePath(valeur));
    };
    poser("APPDATA", appdata);
    poser("USERPROFILE", profil);
    // Qt derives its data location from the home folder, so HOME decides the maison/.qttest/share
    // path expected below.
    m_env.poser("HOME", r.filePath(u"maison"_s));
    QVERIFY(r.mkpath(u"courant"_s));
    QDir::setCurrent(r.filePath(u"courant"_s));

    QStringList bases;
    for (const QString &nom : attendu)
        bases.append(r.filePath(nom));
#ifndef Q_OS_WIN
    // Where APPDATA and USERPROFILE are normally unset, the platform's data location comes next.
    bases << r.filePath(u"maison/.qttest/share"_s);
#endif
    // Asked of the system rather than built from r, because the current directory may come back
    // with its links resolved.
    bases << QDir::currentPath();
    QStringList chemins;
    for (const QString &base : bases)
        chemins.append(QDir::toNativeSeparators(base + u"/VELMARIN"_s));
    QCOMPARE(candidatsDonnees(), chemins);
}

// The places are tried in order: APPDATA, the profile, the platform's data location, the current
// directory, then a private folder. "bloques" makes some unusable, so the expected one is the
// first left. The names in "attendu" are keys of the chemins map in repertoireChoisi().
void TestEntrepot::repertoireChoisi_data()
{
    QTest::addColumn<bool>("variables");
    QTest::addColumn<bool>("appdataVide");
    QTest::addColumn<QStringList>("bloques");
    QTest::addColumn<QString>("piege"); // how the row makes a folder untrustworthy (Unix only)
    QTest::addColumn<QString>("attendu"); // "" : nothing kept on disk

    const QString appdata = u"appdata"_s, profil = u"profil"_s, donnees = u"donnees"_s, courant = u"courant"_s;
    const QStringList tous{appdata, profil, donnees, courant};
    QTest::newRow("APPDATA d’abord") << true << false << QStringList() << QString() << appdata;
    QTest::newRow("APPDATA vide : le profil, parents créés") << true << true << QStringList() << QString() << profil;
    QTest::newRow("APPDATA bloqué") << true << false << QStringList{appdata} << QString() << profil;
    QTest::newRow("variables absentes") << false << false << QStringList() << QString() << donnees;
    QTest::newRow("APPDATA et profil bloqués") << true << false << QStringList{appdata, profil} << QString() << donnees;
    QTest::newRow("seul le répertoire courant") << true << false << QStringList{appdata, profil, donnees} << QString()
                                                << courant;
    // Windows: the temporary folder itself, per user there. Elsewhere a folder of the user's alone in
    // it, never the shared folder itself.
    QTest::newRow("aucun : le dossier de secours") << true << false << tous << QString() << u"secours"_s;
#ifndef Q_OS_WIN
    // The folder exists and root, who runs this row, could write in it. A trial write would accept
    // it, so it is the owner that must rule it out, as the mode must in the next row.
    QTest::newRow("APPDATA d’un autre utilisateur") << true << false << QStringList() << u"appdata étranger"_s
                                                   << profil;
    QTest::newRow("APPDATA ouvert à tous en écriture") << true << false << QStringList() << u"appdata 0777"_s
                                                      << profil;
    // The runtime folder is preferred to the fallback in the temporary folder when its mode is
    // 0700. At 0755, where others can look inside, the next row expects it to be passed over.
    QTest::newRow("aucun : le dossier d’exécution privé") << true << false << tous << u"exécution"_s
                                                         << u"exécution"_s;
    QTest::newRow("aucun : dossier d’exécution ouvert, le secours") << true << false << tous
                                                                    << u"exécution 0755"_s << u"secours"_s;
    QTest::newRow("aucun, secours d’un autre utilisateur : rien sur disque") << true << false << tous
                                                                            << u"secours étranger"_s << QString();
    QTest::newRow("aucun, secours en lien : rien sur disque") << true << false << tous << u"secours lien"_s
                                                              << QString();
    QTest::newRow("aucun, secours ouvert à tous : rien sur disque") << true << false << tous
                                                                    << u"secours 0777"_s << QString();
#endif
}

// Each candidate is blocked in its own way (a file where the folder goes, a file where a parent goes,
// a folder where the write test's file goes): running as root, permissions alone would not block.
void TestEntrepot::repertoireChoisi()
{
    QFETCH(bool, variables);
    QFETCH(bool, appdataVide);
    QFETCH(QStringList, bloques);
    QFETCH(QString, piege);
    QFETCH(QString, attendu);
    QTemporaryDir racine;
    const QDir r(racine.path());
    for (const QString &sous : {u"appdata"_s, u"maison"_s, u"courant"_s, u"tmp"_s, u"ailleurs"_s})
        QVERIFY(r.mkpath(sous));
#ifdef Q_OS_WIN
    const QString secours = r.filePath(u"tmp"_s);
#else
    // The fallback has two levels: an outer folder bearing the user's id, which the "secours"
    // traps tamper with, and VELMARIN inside it. The id keeps two users of one temporary folder
    // from needing the same name.
    const QString secours = r.filePath(u"tmp/velmarin-%1/VELMARIN"_s.arg(::geteuid()));
#endif
    // Turns the short names of the rows into full paths. The empty name leads to an empty path, so
    // a row that expects no folder goes through the same comparison as the others.
    const QMap<QString, QString> chemins{{u"appdata"_s, r.filePath(u"appdata/VELMARIN"_s)},
                                         {u"profil"_s, r.filePath(u"profil/a/b/VELMARIN"_s)},
                                         {u"donnees"_s, r.filePath(u"maison/.qttest/share/VELMARIN"_s)},
                                         {u"courant"_s, r.filePath(u"courant/VELMARIN"_s)},
                                         {u"secours"_s, secours},
                                         {u"exécution"_s, r.filePath(u"run/VELMARIN"_s)},
                                         {QString(), QString()}};
    if (variables) {
        m_env.poser("APPDATA", appdataVide ? QString() : r.filePath(u"appdata"_s));
        // profil/a/b does not exist yet, so choosing this place means creating its missing parents
        // as well.
        m_env.poser("USERPROFILE", r.filePath(u"profil/a/b"_s));
    } else {
        m_env.retirer("APPDATA");
        m_env.retirer("USERPROFILE");
    }
    m_env.poser("HOME", r.filePath(u"maison"_s));
    m_env.poser("TMPDIR", r.filePath(u"tmp"_s));
    // A runtime folder inherited from the real session would be considered before the fallback and
    // could change the result. The rows that need one set it again below.
    m_env.retirer("XDG_RUNTIME_DIR");
#ifdef Q_OS_WIN
    // Windows' temporary folder comes from TMP; and there the platform's data location is not a
    // candidate, so the current directory comes right after the user's folders.
    m_env.poser("TMP", r.filePath(u"tmp"_s));
    if (attendu == u"donnees")
        attendu = u"courant"_s;
#else
    // What another local user can do: own a folder, open it to all, put a link in its place.
    const auto etranger = [](const QString &chemin) {
        if (::geteuid() != 0)
            QSKIP("Only root can give a folder to another user");
        QVERIFY(::chown(QFile::encodeName(chemin).constData(), 4242, 4242) == 0);
    };
    const auto mode = [](const QString &chemin, mode_t m) {
        QVERIFY(::chmod(QFile::encodeName(chemin).constData(), m) == 0);
    };
    const QString prive = QFileInfo(secours).path();
    if (piege.startsWith(u"appdata"))
        QVERIFY(r.mkpath(u"appdata/VELMARIN"_s));
    if (piege == u"appdata étranger")
        etranger(chemins[u"appdata"_s]);
    if (piege == u"appdata 0777")
        mode(chemins[u"appdata"_s], 0777);
    if (piege.startsWith(u"exécution")) {
        QVERIFY(r.mkpath(u"run"_s));
        mode(r.filePath(u"run"_s), piege == u"exécution" ? 0700 : 0755);
        m_env.poser("XDG_RUNTIME_DIR", r.filePath(u"run"_s));
    }
    if (piege == u"secours étranger") {
        QVERIFY(QDir().mkdir(prive));
        mode(prive, 0700);
        etranger(prive);
    }
    // The link leads to a folder that exists. Further down that folder must still be empty, which
    // shows that nothing was written through the link.
    if (piege == u"secours lien")
        QVERIFY(QFile::link(r.filePath(u"ailleurs"_s), prive));
    if (piege == u"secours 0777") {
        QVERIFY(QDir().mkdir(prive));
        mode(prive, 0777);
    }
    // A failed QVERIFY inside a lambda leaves the lambda alone, so a preparation that went wrong
    // has to be caught here before the checks run on a half-made layout.
    if (QTest::currentTestFailed())
        return;
#endif
    QDir::setCurrent(r.filePath(u"courant"_s));
    // A plain file at VELMARIN itself keeps the folder from being made, here and for the current
    // directory. For the profile and the data location the file stands at a parent, so creating
    // the path fails higher up.
    if (bloques.contains(u"appdata"))
        ecrireFichier(chemins[u"appdata"_s], "pas un dossier");
    if (bloques.contains(u"profil"))
        ecrireFichier(r.filePath(u"profil"_s), "pas un dossier");
    if (bloques.contains(u"donnees"))
        ecrireFichier(r.filePath(u"maison/.qttest"_s), "pas un dossier");
    if (bloques.contains(u"courant"))
        ecrireFichier(chemins[u"courant"_s], "pas un dossier");

    const QString choisi = repertoireDonnees();
    QCOMPARE(choisi, QDir::toNativeSeparators(chemins[attendu]));
    // Given no folder, Entrepot picks one itself. Its file must lie in the folder that
    // repertoireDonnees has just returned, or have no path when there is none.
    Entrepot entrepot;
    if (attendu.isEmpty()) {
        // Nothing kept anywhere, and nothing written in the shared folder.
        QVERIFY(entrepot.fichier().isEmpty());
        entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
        QVERIFY(!entrepot.enregistrer());
        QCOMPARE(entrepot.temoins().size(), 1);
        // Looks for files, hidden and special ones included. Folders are left out because a row
        // may itself have planted one here.
        QCOMPARE(QDir(r.filePath(u"tmp"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        QCOMPARE(QDir(r.filePath(u"ailleurs"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        return;
    }
    QVERIFY(QFileInfo(choisi).isDir());
    QVERIFY(!QFile::exists(QDir(choisi).filePath(u".ecriture"_s)) || attendu == u"courant");
    QCOMPARE(entrepot.fichier(), QDir::toNativeSeparators(chemins[attendu] + u"/temoins.json"_s));
#ifndef Q_OS_WIN
    if (attendu == u"secours" || attendu == u"exécution") {
        // Made by the program for the user alone.
        struct stat etat{};
        QCOMPARE(::lstat(QFile::encodeName(choisi).constData(), &etat), 0);
        QCOMPARE(etat.st_mode & 07777, mode_t(0700));
        // The outer folder must be as closed as the inner one: a user able to write in it could
        // rename VELMARIN and put another in its place.
        if (attendu == u"secours") {
            QCOMPARE(::lstat(QFile::encodeName(prive).constData(), &etat), 0);
            QCOMPARE(etat.st_mode & 07777, mode_t(0700));
        }
    }
#endif
}

// Another local user plants something where the session file goes: it is neither followed, nor
// waited on, nor read; the next save puts the user's own file in its place, and nothing of the
// user's elsewhere is touched.
void TestEntrepot::fichiersPlantes_data()
{
    QTest::addColumn<QString>("plante");
    QTest::newRow("lien vers un autre fichier de l’utilisateur") << u"lien"_s;
    QTest::newRow("lien vers un fichier à créer") << u"lien pendant"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
    QTest::newRow("fichier d’un autre utilisateur") << u"étranger"_s;
}

void TestEntrepot::fichiersPlantes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps per-user folders; links and FIFOs are Unix matters here");
#else
    QFETCH(QString, plante);
    // The session file goes in the first folder. The second holds what neither a load nor a save
    // may touch: one file that exists and one that must not come into being.
    QTemporaryDir dossier, ailleurs;
    const QString precieux = ailleurs.filePath(u"precieux.txt"_s);
    const QString aCreer = ailleurs.filePath(u"a-creer.txt"_s);
    ecrireFichier(precieux, "à garder");
    Entrepot entrepot(dossier.path());
    const QByteArray chemin = QFile::encodeName(entrepot.fichier());
    // What the intruder would have the victim load.
    const QByteArray intrus = "{\"temoins\":[" + temoinJson("sid", "intrus", "app.velmarin.test", "/", false)
        + R"(],"reprise":{"type_compte":"intrus"}})";
    if (plante == u"étranger" && !plantes::peutDonnerAUnAutre())
        QSKIP("Only root can give a file to another user");
    QVERIFY(plantes::planter(plante, entrepot.fichier(), precieux, aCreer, intrus));
    const QByteArray avant = lireFichier(precieux);

    // In the FIFO row, coming back from this call is part of the test: by default, opening a FIFO
    // for reading waits until somebody opens it for writing.
    entrepot.charger();
    QVERIFY(entrepot.temoins().isEmpty());
    QCOMPARE(entrepot.reprise(), Reprise());
    entrepot.ranger(adresse, {"sid=abc; Max-Age=60"}, hote);
    QVERIFY(entrepot.enregistrer());

    QCOMPARE(lireFichier(precieux), avant);
    QVERIFY(!QFile::exists(aCreer));
    struct stat etat{};
    // lstat describes the entry itself, so a link still in place would fail the S_ISREG check,
    // where stat would have shown its target.
    QCOMPARE(::lstat(chemin.constData(), &etat), 0);
    QVERIFY(S_ISREG(etat.st_mode));
    QCOMPARE(etat.st_uid, ::geteuid());
    QCOMPARE(etat.st_mode & 07777, mode_t(0600));
    Entrepot relu(dossier.path());
    relu.charger();
    QCOMPARE(decrire(relu.temoins()), decrire(entrepot.temoins()));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"temoins.json"_s});
#endif
}

// Saves are coalesced: each scenario is a list of steps, and the saves are counted as the file
// system's narrowing is asked for, once per file written.
void TestEntrepot::sauvegardesGroupees_data()
{
    QTest::addColumn<QStringList>("etapes");
    QTest::addColumn<int>("sauvegardes");
    QTest::addColumn<QStringList>("attendu"); // the file's cookies at the end, "nom=valeur|+secondes" or a date

    // "c:…" a Set-Cookie header, "espace" a space noted, "attendre" past the delay, "enregistrer" a save
    // now, "vider" a logout, "fin" the jar's end.
    QTest::newRow("trois changements dans la seconde : une sauvegarde")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"espace"_s, u"c:appareil=2; Max-Age=900"_s, u"attendre"_s}
        << 1 << QStringList{u"sid=1|+600"_s, u"appareil=2|+900"_s};
    QTest::newRow("deux changements séparés : deux sauvegardes")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"attendre"_s, u"c:sid=2; Max-Age=600"_s, u"attendre"_s}
        << 2 << QStringList{u"sid=2|+600"_s};
    // Renewing sid with the same value changes its expiry alone. The jar takes the new date
    // without asking for a save, and the date is written along with the next real change, here the
    // cookie autre: two saves in all.
    QTest::newRow("une expiration seule attend le prochain vrai changement")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"attendre"_s, u"c:sid=1; Max-Age=1200"_s, u"attendre"_s,
                       u"c:autre=x; Max-Age=60"_s, u"attendre"_s}
        << 2 << QStringList{u"sid=1|+1200"_s, u"autre=x|+60"_s};
    // The new date is not lost when no other change follows: the wait writes nothing, and the
    // jar's destructor makes the second save.
    QTest::newRow("une expiration seule est écrite à la fin")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"enregistrer"_s, u"c:sid=1; Max-Age=1200"_s, u"attendre"_s,
                       u"fin"_s}
        << 2 << QStringList{u"sid=1|+1200"_s};
    QTest::newRow("une sauvegarde en attente est écrite à la fin")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"fin"_s} << 1 << QStringList{u"sid=1|+600"_s};
    // The same value with the same expiry leaves the jar as it was, and x=1 has no expiry and is
    // not kept. Neither the wait nor the end then adds to the first save.
    QTest::newRow("une réponse sans changement ne sauvegarde rien")
        << QStringList{u"c:sid=1; Expires=2099-01-02T03:04:05Z"_s, u"enregistrer"_s,
                       u"c:sid=1; Expires=2099-01-02T03:04:05Z"_s, u"c:x=1"_s, u"attendre"_s, u"fin"_s}
        << 1 << QStringList{u"sid=1|2099-01-02T03:04:05.000Z"_s};
    // The one save is the explicit one. vider deletes its file and drops the pending removal and
    // space, so neither the delay nor the destructor writes a file again.
    QTest::newRow("une déconnexion abandonne ce qui attend")
        << QStringList{u"c:sid=1; Max-Age=600"_s, u"enregistrer"_s, u"c:sid=; Max-Age=0"_s, u"espace"_s,
                       u"vider"_s, u"attendre"_s, u"fin"_s}
        << 1 << QStringList{u"∅"_s};
}

void TestEntrepot::sauvegardesGroupees()
{
    QFETCH(QStringList, etapes);
    QFETCH(int, sauvegardes);
    QFETCH(QStringList, attendu);
    QTemporaryDir dossier;
    // Declared outside the inner block because the jar's destructor can still save, and so call
    // the lambda that counts here.
    int ecrites = 0;
    const Instant debut = maintenant();
    {
        // Counts, then hands over to the real narrowing and returns its answer, so a save goes on
        // as it would with that function alone.
        Entrepot entrepot(dossier.path(), [&ecrites](QFileDevice &fichier) {
            ++ecrites;
            return Entrepot::retrecirAuProprietaire(fichier);
        });
        entrepot.charger();
        for (const QString &etape : etapes) {
            if (etape.startsWith(u"c:")) {
                entrepot.ranger(adresse, {etape.mid(2).toUtf8()}, hote);
            } else if (etape == u"espace") {
                entrepot.noterEspaceOuvert(u"familial"_s, u"Les Martin"_s);
            } else if (etape == u"attendre") {
                // Half the delay must pass without a save, then a whole delay follows. At one and
                // a half delays, a save asked for just before this step has had time to come.
                const int avant = ecrites;
                // Not at once: a save comes a while after the change that asked for it.
                QTest::qWait(int(Entrepot::delaiSauvegarde.count()) / 2);
                QCOMPARE(ecrites, avant);
                QTest::qWait(int(Entrepot::delaiSauvegarde.count()));
            } else if (etape == u"enregistrer") {
                QVERIFY(entrepot.enregistrer());
            } else if (etape == u"vider") {
                QVERIFY(entrepot.vider());
            } else if (etape == u"fin") {
                // The block ends after the loop and the destructor runs, with or without this
                // step. The scenarios that lack it therefore also show that the destructor adds no
                // save when nothing is waiting.
                break;
            }
        }
    }
    QCOMPARE(ecrites, sauvegardes);
    Entrepot relu(dossier.path());
    relu.charger();
    QStringList lu;
    for (const Temoin &t : relu.temoins()) {
        // Counted from before the scenario and rounded down to tens: a 1200-second cookie set 3
        // seconds in gives 1203 and reads +1200. This holds while the scenario stays under ten
        // seconds. Beyond a day, 86,400 seconds, the expiry is shown as a date, like the fixed one
        // of 2099.
        const auto secondes = std::chrono::duration_cast<seconds>(t.expireLe - debut).count();
        // Within the seconds the scenario took.
        lu.append(t.nom + u"="_s + t.valeur + u"|"_s
                  + (secondes > 86'400 ? ecrireIso8601(t.expireLe) : u"+"_s + QString::number(secondes / 10 * 10)));
    }
    // Tells a missing file from one saved without cookies, since both load as an empty list.
    if (!QFile::exists(relu.fichier()))
        lu.append(u"∅"_s);
    QCOMPARE(lu, attendu);
}

// Provides a main with a QCoreApplication and no GUI, whose event loop delivers the delayed saves
// during qWait. The .moc file is included after it because the Q_OBJECT class is declared in a
// .cpp and not in a header.
QTEST_GUILESS_MAIN(TestEntrepot)
#include "test_entrepot.moc"
