// The session file survives a crash at any moment: a child process saves in a tight loop, alternating two
// snapshots, and is killed with SIGKILL at a random moment, many times over. After each kill the file left behind
// loads as one of the two snapshots (never half of one; absent or empty only while no save has ever
// finished), and it and anything else left in the directory is readable by its owner only.
// Unix only, like its helper: SIGKILL, a CPU-time timer and file modes.

#include "instantanes_sauvegarde.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int nombreDArrets = 200;
// Each child is killed after 0 to this much CPU time spent saving: a few saves (one takes a few ms).
constexpr int microsecondesMax = 30'000;
constexpr int attenteMs = 20'000;  // only ever reached when the child is stuck

QStringList decrire(const QList<Temoin> &temoins, const Reprise &reprise)
{
    QStringList lignes;
    for (const Temoin &t : temoins)
        lignes.append(QStringList{t.nom + u'=' + t.valeur, t.domaine, t.chemin, t.securise ? u"S"_s : u"-"_s,
                                  ecrireIso8601(t.expireLe)}
                          .join(u'|'));
    for (const auto &champ : {reprise.typeCompte, reprise.libelleEspace, reprise.dernierMembreId,
                              reprise.dernierMembrePrenom, reprise.referenceVue})
        lignes.append(champ.value_or(u"∅"_s));
    return lignes;
}

// What the snapshot must load as, written out from its definition rather than through the jar.
QStringList attendu(int numero)
{
    const sauvegarde::Instantane instantane = sauvegarde::instantane(numero);
    QList<Temoin> temoins;
    for (const QByteArray &entete : instantane.setCookie) {
        const QString paire = QString::fromUtf8(entete).section(u';', 0, 0);
        temoins.append(Temoin{.nom = paire.section(u'=', 0, 0),
                              .valeur = paire.section(u'=', 1),
                              .expireLe = *lireIso8601(sauvegarde::expiration),
                              .domaine = sauvegarde::hote,
                              .chemin = QStringLiteral("/api"),
                              .securise = false});
    }
    return decrire(temoins, instantane.reprise);
}

QStringList charge(const QString &dossier)
{
    Entrepot entrepot(dossier);
    entrepot.charger();
    return decrire(entrepot.temoins(), entrepot.reprise());
}

int mode(const QString &chemin)
{
    struct stat etat{};
    return ::stat(QFile::encodeName(chemin).constData(), &etat) == 0 ? static_cast<int>(etat.st_mode & 07777) : -1;
}

} // namespace

class TestSauvegardeBrutale : public QObject
{
    Q_OBJECT

private slots:
    void tueEnPleineSauvegarde();

private:
    // Starts the child, saving snapshot `premier` first, which SIGKILL ends after `microsecondes` of its
    // CPU time; returns the saves it finished.
    qsizetype tuerApres(const QString &dossier, long microsecondes, int premier, const QString &contexte);
};

qsizetype TestSauvegardeBrutale::tuerApres(const QString &dossier, long microsecondes, int premier,
                                           const QString &contexte)
{
    QProcess enfant;
    enfant.start(QStringLiteral(VELMARIN_SAUVEGARDEUR),
                 {dossier, QString::number(microsecondes), QString::number(premier)});
    // Waiting for "+" is waiting for the child to start writing; the kill comes on its own clock.
    QByteArray sortie;
    while (!sortie.contains('+') && enfant.waitForReadyRead(attenteMs))
        sortie += enfant.readAllStandardOutput();
    if (enfant.state() != QProcess::NotRunning && !enfant.waitForFinished(attenteMs)) {
        enfant.kill();
        enfant.waitForFinished(attenteMs);
        QTest::qFail(qPrintable(u"le sauvegardeur n’a pas été tué à temps, "_s + contexte), __FILE__, __LINE__);
        return -1;
    }
    sortie += enfant.readAllStandardOutput();
    // Killed by SIGKILL, not ended by a failure of its own (a sanitizer report would show on stderr).
    const QByteArray erreurs = enfant.readAllStandardError();
    if (!sortie.startsWith('+') || enfant.exitStatus() != QProcess::CrashExit || enfant.exitCode() != SIGKILL
        || !erreurs.isEmpty()) {
        QTest::qFail(qPrintable(u"le sauvegardeur s’est arrêté autrement, "_s + contexte + u' '
                                + QString::number(enfant.exitCode()) + u' ' + QString::fromLocal8Bit(erreurs)),
                     __FILE__, __LINE__);
        return -1;
    }
    return sortie.count('.');
}

void TestSauvegardeBrutale::tueEnPleineSauvegarde()
{
    const QStringList instantanes[2] = {attendu(0), attendu(1)};
    QVERIFY(instantanes[0] != instantanes[1]);
    // A kill tests the process, not the disk: on tmpfs the child's flushes cost nothing, so the kills
    // are many and fast. Elsewhere the usual temporary directory.
    const QString racine = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QTemporaryDir dossier(racine + QStringLiteral("/velmarin-sauvegarde-XXXXXX"));
    QVERIFY(dossier.isValid());
    const QString fichier = dossier.filePath(QStringLiteral("temoins.json"));
    // VELMARIN_GRAINE replays the kill moments of a failed run.
    const quint32 graine = qEnvironmentVariableIsSet("VELMARIN_GRAINE") ? qgetenv("VELMARIN_GRAINE").toUInt()
                                                                        : QRandomGenerator::global()->generate();
    QRandomGenerator hasard(graine);

    bool sauvegardeFinie = false;
    int trouves[2] = {0, 0};
    int sansFichier = 0;
    qsizetype sauvegardes = 0;
    qsizetype restesMax = 0;
    for (int arret = 1; arret <= nombreDArrets; ++arret) {
        const long microsecondes = static_cast<long>(hasard.bounded(microsecondesMax + 1));
        const int premier = static_cast<int>(hasard.bounded(2));
        const QString contexte = QStringLiteral("arrêt %1 après %2 µs (VELMARIN_GRAINE=%3)").arg(arret).arg(microsecondes).arg(graine);
        const qsizetype finis = tuerApres(dossier.path(), microsecondes, premier, contexte);
        if (QTest::currentTestFailed())
            return;
        sauvegardeFinie = sauvegardeFinie || finis > 0;
        sauvegardes += finis;

        const QFileInfo info(fichier);
        if (!info.exists() || info.size() == 0) {
            QVERIFY2(!sauvegardeFinie, qPrintable(u"fichier absent ou vide après une sauvegarde finie, "_s + contexte));
            ++sansFichier;
        } else {
            const QStringList lu = charge(dossier.path());
            const int numero = lu == instantanes[0] ? 0 : (lu == instantanes[1] ? 1 : -1);
            QVERIFY2(numero >= 0, qPrintable(u"le fichier n’est aucun des deux instantanés, "_s + contexte));
            ++trouves[numero];
        }
        // The file, and whatever an interrupted save may have left beside it, hold session cookies.
        const QFileInfoList presents = QDir(dossier.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo &present : presents)
            QVERIFY2(mode(present.filePath()) == 0600,
                     qPrintable(present.fileName() + u" n’est pas en 0600, "_s + contexte));
        restesMax = std::max(restesMax, presents.size() - (info.exists() ? 1 : 0));
    }
    qInfo("%d arrêts brutaux survécus (%lld sauvegardes finies) : %d fois l’instantané A, %d fois B, "
          "%d fois sans fichier ; au plus %lld autre(s) fichier(s) laissé(s) ; graine %u",
          nombreDArrets, static_cast<long long>(sauvegardes), trouves[0], trouves[1], sansFichier,
          static_cast<long long>(restesMax), graine);
}

QTEST_GUILESS_MAIN(TestSauvegardeBrutale)
#include "test_sauvegarde_brutale.moc"
