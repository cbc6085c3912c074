// The real program, started as a process of its own, keeps its memory from the user's other
// processes, read from outside as another process of the user would meet it.
// Linux: the program is not dumpable (the kernel then gives its /proc/PID entries to root, and
// refuses another process of the same user its /proc/PID/mem) and its core file limit is 0; an
// ordinary process started the same way is dumpable and readable, so each check can fail. When the
// test runs as root, both processes run as an unprivileged user, since root reads any memory.
// Windows: the program's DACL, read back with GetSecurityInfo, grants its user only waiting for it,
// asking its name and ending it, and its owner only reading the DACL; the test's own process, which
// links the same library, still grants reading its memory. Whether Windows then refuses a read is
// Windows' own business (Wine does not enforce process DACLs).
#include "noyau/instance_unique.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>
#else
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr int attenteMs = 60'000;

// A loopback port with nothing behind it.
QString siteInjoignable()
{
    QTcpServer serveur;
    serveur.listen(QHostAddress::LocalHost);
    return QStringLiteral("https://127.0.0.1:%1").arg(serveur.serverPort());
}

#ifndef Q_OS_WIN
// Root may read any process: the processes under test then run as this user, and so does the
// process that tries to read them.
constexpr uid_t autreUtilisateur = 65534;

bool enRoot()
{
    return geteuid() == 0;
}

// The owner of the process's /proc/PID/status file.
uid_t proprietaireDeProc(qint64 pid)
{
    struct stat etat
    {
    };
    if (stat(QByteArray("/proc/" + QByteArray::number(pid) + "/status").constData(), &etat) != 0)
        return uid_t(-1);
    return etat.st_uid;
}

// The soft and hard core file limits, from /proc/PID/limits.
QByteArrayList limitesCore(qint64 pid)
{
    QFile limites(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limites.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &ligne : limites.readAll().split('\n')) {
        if (ligne.startsWith("Max core file size")) {
            QByteArrayList champs = ligne.mid(int(qstrlen("Max core file size"))).simplified().split(' ');
            return champs.mid(0, 2);
        }
    }
    return {};
}

// Whether another process of the processes' user may open their /proc/PID/mem, as gcore does: a
// child that becomes that user when the test is root. Gives the errno of open(), 0 when it opened.
int lectureMemoire(qint64 pid)
{
    const QByteArray chemin = "/proc/" + QByteArray::number(pid) + "/mem";
    const pid_t enfant = fork();
    if (enfant == 0) {
        if (enRoot() && (setgroups(0, nullptr) != 0 || setgid(autreUtilisateur) != 0 || setuid(autreUtilisateur) != 0))
            _exit(255);
        const int descripteur = open(chemin.constData(), O_RDONLY);
        _exit(descripteur >= 0 ? 0 : errno);
    }
    int statut = 0;
    if (enfant < 0 || waitpid(enfant, &statut, 0) != enfant || !WIFEXITED(statut))
        return -1;
    return WEXITSTATUS(statut);
}

// Yama's scope 1 or more lets a process read only its descendants, a sibling's memory never.
bool yamaRestreint()
{
    QFile portee(QStringLiteral("/proc/sys/kernel/yama/ptrace_scope"));
    return portee.open(QIODevice::ReadOnly) && portee.readAll().trimmed() != "0";
}
#endif

// A data directory's base for the program, its own user's, and the program or a plain process
// started on it.
class Poste
{
public:
    Poste()
    {
        QVERIFY(m_base.isValid());
#ifndef Q_OS_WIN
        // The program keeps its files only in folders of its user's own.
        if (enRoot())
            QCOMPARE(chown(QFile::encodeName(m_base.path()).constData(), autreUtilisateur, autreUtilisateur), 0);
#endif
    }

    QString repertoire() const { return QDir(m_base.path()).filePath(QStringLiteral("VELMARIN")); }

    std::unique_ptr<QProcess> lancer(const QString &programme, const QStringList &arguments) const
    {
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environnement.insert(QStringLiteral("VELMARIN_SITE"), siteInjoignable());
        environnement.remove(QStringLiteral("VELMARIN_CERTIFICATS"));
#ifdef Q_OS_WIN
        environnement.insert(QStringLiteral("APPDATA"), QDir::toNativeSeparators(m_base.path()));
#else
        environnement.remove(QStringLiteral("APPDATA"));
        environnement.remove(QStringLiteral("USERPROFILE"));
        environnement.insert(QStringLiteral("HOME"), m_base.path());
        environnement.insert(QStringLiteral("XDG_DATA_HOME"), m_base.path());
        environnement.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_base.path());
#endif
        auto processus = std::make_unique<QProcess>();
        processus->setProcessEnvironment(environnement);
#ifndef Q_OS_WIN
        if (enRoot()) {
            processus->setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(autreUtilisateur) != 0 || setuid(autreUtilisateur) != 0)
                    _exit(127);
            });
        }
#endif
        processus->start(programme, arguments);
        return processus;
    }

    // The program has taken its lock: main() is well past its first line.
    bool demarre(QProcess &programme) const
    {
        const QString verrou = InstanceUnique::cheminVerrou(repertoire());
        return QTest::qWaitFor([&] { return programme.state() == QProcess::NotRunning || QFile::exists(verrou); },
                               attenteMs)
               && programme.state() == QProcess::Running;
    }

private:
    QTemporaryDir m_base;
};

void arreter(QProcess &processus)
{
    processus.kill();
    processus.waitForFinished(attenteMs);
}

#ifdef Q_OS_WIN
// One entry of a DACL as read back.
struct Entree
{
    BYTE type;
    BYTE drapeaux;
    DWORD droits;
    QString sid;

    // "allowed 0x0 0x101001 S-1-5-21-…", for a comparison that says what differs.
    QString texte() const
    {
        const QString genre = type == ACCESS_ALLOWED_ACE_TYPE  ? QStringLiteral("allowed")
                              : type == ACCESS_DENIED_ACE_TYPE ? QStringLiteral("denied")
                                                               : QString::number(type);
        return QStringLiteral("%1 0x%2 0x%3 %4").arg(genre).arg(drapeaux, 0, 16).arg(droits, 0, 16).arg(sid);
    }
};

QStringList textes(const QList<Entree> &entrees)
{
    QStringList resultat;
    for (const Entree &entree : entrees)
        resultat.append(entree.texte());
    return resultat;
}

QString texteDuSid(PSID sid)
{
    LPWSTR texte = nullptr;
    if (!ConvertSidToStringSidW(sid, &texte))
        return {};
    const QString resultat = QString::fromWCharArray(texte);
    LocalFree(texte);
    return resultat;
}

QString sidDeLUtilisateur()
{
    HANDLE jeton = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton))
        return {};
    DWORD taille = 0;
    GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    std::vector<unsigned char> tampon(taille);
    QString sid;
    if (taille > 0 && GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille))
        sid = texteDuSid(reinterpret_cast<const TOKEN_USER *>(tampon.data())->User.Sid);
    CloseHandle(jeton);
    return sid;
}

// The DACL of a process as GetSecurityInfo gives it: whether one is there, its entries.
struct Dacl
{
    bool lue = false;
    bool presente = false;
    QList<Entree> entrees;
};

Dacl daclDe(HANDLE processus)
{
    Dacl resultat;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    if (GetSecurityInfo(processus, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                        &descripteur)
        != ERROR_SUCCESS)
        return resultat;
    resultat.lue = true;
    resultat.presente = dacl != nullptr;
    if (dacl) {
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void *ace = nullptr;
            if (!GetAce(dacl, i, &ace))
                continue;
            const auto *entete = static_cast<const ACE_HEADER *>(ace);
            // Allowed and denied entries share their layout: mask, then the SID.
            const auto *autorise = static_cast<const ACCESS_ALLOWED_ACE *>(ace);
            resultat.entrees.append({entete->AceType, entete->AceFlags, autorise->Mask,
                                     texteDuSid(const_cast<DWORD *>(&autorise->SidStart))});
        }
    }
    LocalFree(descripteur);
    return resultat;
}

// Whether a DACL lets anyone read the process's memory: no DACL at all does, and so does any allowed
// entry that carries the right, by itself or within the generic rights.
bool lectureMemoirePermise(const Dacl &dacl)
{
    if (!dacl.presente)
        return true;
    for (const Entree &entree : dacl.entrees)
        if (entree.type == ACCESS_ALLOWED_ACE_TYPE && (entree.droits & (PROCESS_VM_READ | GENERIC_ALL | GENERIC_READ)))
            return true;
    return false;
}
#endif

} // namespace

class TestProcessusDurci : public QObject
{
    Q_OBJECT

private slots:
#ifndef Q_OS_WIN
    void initTestCase();
    void processusLance_data();
    void processusLance();
#else
    void daclDuProgramme();
    void daclDuProcessusDeTest();
#endif
};

#ifndef Q_OS_WIN
void TestProcessusDurci::initTestCase()
{
    // The ordinary process must show a core limit to tell from the program's 0: the soft limit is
    // raised to the hard one, which children inherit.
    rlimit limite{};
    QCOMPARE(getrlimit(RLIMIT_CORE, &limite), 0);
    limite.rlim_cur = limite.rlim_max;
    QCOMPARE(setrlimit(RLIMIT_CORE, &limite), 0);
}

void TestProcessusDurci::processusLance_data()
{
    QTest::addColumn<QString>("programme");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("durci");

    QTest::newRow("le programme") << QStringLiteral(VELMARIN_PROGRAMME) << QStringList{} << true;
    QTest::newRow("un processus ordinaire") << QStringLiteral("/bin/sleep") << QStringList{"600"} << false;
}

void TestProcessusDurci::processusLance()
{
    QFETCH(QString, programme);
    QFETCH(QStringList, arguments);
    QFETCH(bool, durci);

    Poste poste;
    const auto processus = poste.lancer(programme, arguments);
    QVERIFY2(processus->waitForStarted(attenteMs), qPrintable(processus->errorString()));
    if (durci)
        QVERIFY(poste.demarre(*processus));
    const qint64 pid = processus->processId();
    const uid_t utilisateur = enRoot() ? autreUtilisateur : geteuid();

    // Not dumpable: the kernel gives the process's entries to root, whoever runs it.
    QCOMPARE(proprietaireDeProc(pid), durci ? uid_t(0) : utilisateur);

    const QByteArrayList core = limitesCore(pid);
    QCOMPARE(core.size(), 2);
    if (durci) {
        QCOMPARE(core, (QByteArrayList{"0", "0"}));
    } else {
        rlimit limite{};
        QCOMPARE(getrlimit(RLIMIT_CORE, &limite), 0);
        if (limite.rlim_max != 0)
            QVERIFY2(core.first() != "0", core.join(' ').constData());
    }

    // What gcore and gdb -p need: the memory of a process of the same user.
    const int erreur = lectureMemoire(pid);
    if (durci)
        QVERIFY2(erreur == EACCES || erreur == EPERM, qPrintable(QString::number(erreur)));
    else if (!enRoot() || !yamaRestreint())
        QCOMPARE(erreur, 0);

    arreter(*processus);
}
#else
void TestProcessusDurci::daclDuProgramme()
{
    Poste poste;
    const auto programme = poste.lancer(QStringLiteral(VELMARIN_PROGRAMME), {});
    QVERIFY(poste.demarre(*programme));

    // READ_CONTROL is what the program leaves its owner.
    HANDLE processus = OpenProcess(READ_CONTROL, FALSE, DWORD(programme->processId()));
    QVERIFY2(processus, qPrintable(QString::number(GetLastError())));
    const Dacl dacl = daclDe(processus);
    CloseHandle(processus);
    arreter(*programme);

    QVERIFY(dacl.lue);
    QVERIFY(dacl.presente);
    const QList<Entree> attendues{
        {ACCESS_ALLOWED_ACE_TYPE, 0, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
         sidDeLUtilisateur()},
        {ACCESS_ALLOWED_ACE_TYPE, 0, READ_CONTROL, QStringLiteral("S-1-3-4")},
    };
    QVERIFY(!attendues.first().sid.isEmpty());
    QCOMPARE(textes(dacl.entrees), textes(attendues));
    QVERIFY(!lectureMemoirePermise(dacl));
}

// The library the tests link leaves a process as the system made it.
void TestProcessusDurci::daclDuProcessusDeTest()
{
    const Dacl dacl = daclDe(GetCurrentProcess());
    QVERIFY(dacl.lue);
    QVERIFY(lectureMemoirePermise(dacl));
}
#endif

QTEST_GUILESS_MAIN(TestProcessusDurci)
#include "test_processus_durci.moc"
