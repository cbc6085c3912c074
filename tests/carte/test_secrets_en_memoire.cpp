// After a card number has been revealed and veiled again, the card code and the number are gone
// from the program's memory, as far as the program's own buffers go: the whole of the process's
// writable private memory (/proc/self/maps and /proc/self/mem) is scanned for them.
//
// The site runs in a child process (this same binary), so that its copies of the code and of the
// number are not in the memory scanned. The values are distinctive and stored masked in the test:
// the test's own data never holds them in clear, or the scan would find the test itself.
//
// What the scan still finds is Qt's and OpenSSL's, out of the program's reach (each free of such
// a copy was traced to its owner): the UTF-8 request body in the copy Qt makes for its network
// thread, in the TLS socket's write buffer and in OpenSSL's record buffer; the UTF-8 answer, with
// the number, in OpenSSL's record buffer, the TLS socket's read buffer, the chunk Qt passes
// between threads and the decoded JSON object. The UTF-16 forms (the typed code, the number as
// text, on screen) are the program's alone, and none is left.
#include "acces_serveur/api.h"
#include "carte/canal_hote.h"
#include "carte/revelation_carte.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "espace_connecte/onglet_carte.h"
#include "hote_de_test.h"
#include "site_de_test.h"

#include <QApplication>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

constexpr unsigned char masque = 0x5a;

template<std::size_t N>
constexpr std::array<unsigned char, N - 1> masquer(const char (&texte)[N])
{
    std::array<unsigned char, N - 1> octets{};
    for (std::size_t i = 0; i + 1 < N; ++i)
        octets[i] = static_cast<unsigned char>(texte[i]) ^ masque;
    return octets;
}

// A card code and a number nothing else in the process would hold.
constexpr auto codeMasque = masquer("7936");
constexpr auto numeroMasque = masquer("4539 7781 0263 9914");
constexpr auto cleMasquee = masquer("\"pin\":\"");

char enClair(unsigned char octet)
{
    return char(octet ^ masque);
}

// One form a secret may take in memory, masked.
struct Aiguille
{
    const char *nom;
    std::vector<unsigned char> octets;
};

std::vector<unsigned char> enUtf16(const auto &masquee)
{
    std::vector<unsigned char> octets;
    for (unsigned char o : masquee) {
        octets.push_back(o);
        octets.push_back(masque); // the zero high byte, masked
    }
    return octets;
}

std::vector<Aiguille> aiguilles()
{
    std::vector<unsigned char> corps(cleMasquee.begin(), cleMasquee.end());
    corps.insert(corps.end(), codeMasque.begin(), codeMasque.end());
    corps.push_back('"' ^ masque);
    return {
        {"code UTF-16", enUtf16(codeMasque)},
        {"request body \"pin\":\"code\"", corps},
        {"number UTF-8", {numeroMasque.begin(), numeroMasque.end()}},
        {"number UTF-16", enUtf16(numeroMasque)},
    };
}

#ifdef Q_OS_LINUX
// How many times each form lies in the process's writable private memory: heaps, stacks, the
// data of every library. The scan's own buffer is left out.
std::vector<int> compterDansLaMemoire(const std::vector<Aiguille> &formes)
{
    constexpr std::size_t morceau = 1 << 20;
    std::vector<int> comptes(formes.size(), 0);
    std::size_t chevauchement = 0;
    for (const Aiguille &a : formes)
        chevauchement = std::max(chevauchement, a.octets.size());
    void *tampon = mmap(nullptr, morceau + chevauchement, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (tampon == MAP_FAILED)
        qFatal("mmap");
    const auto debutTampon = reinterpret_cast<quintptr>(tampon);
    auto *octets = static_cast<unsigned char *>(tampon);
    const int memoire = open("/proc/self/mem", O_RDONLY);
    FILE *cartes = fopen("/proc/self/maps", "r");
    if (memoire < 0 || !cartes)
        qFatal("/proc/self");
    char ligne[512];
    while (fgets(ligne, sizeof ligne, cartes)) {
        unsigned long debut = 0, fin = 0;
        char droits[5] = {};
        if (sscanf(ligne, "%lx-%lx %4s", &debut, &fin, droits) != 3 || droits[1] != 'w' || droits[3] != 'p')
            continue;
        if (debut == debutTampon)
            continue;
        for (unsigned long position = debut; position < fin; position += morceau) {
            const std::size_t voulu = std::min<unsigned long>(morceau + chevauchement, fin - position);
            const ssize_t lus = pread(memoire, octets, voulu, off_t(position));
            if (lus <= 0)
                break;
            // A match that starts in the overlap is counted with the next piece.
            const std::size_t departs = std::min<std::size_t>(std::size_t(lus), morceau);
            for (std::size_t f = 0; f < formes.size(); ++f) {
                const std::vector<unsigned char> &a = formes[f].octets;
                const unsigned char premier = a[0] ^ masque;
                for (std::size_t i = 0; i < departs; ++i) {
                    const void *trouve = memchr(octets + i, premier, departs - i);
                    if (!trouve)
                        break;
                    i = static_cast<const unsigned char *>(trouve) - octets;
                    if (i + a.size() > std::size_t(lus))
                        break;
                    std::size_t j = 1;
                    while (j < a.size() && (octets[i + j] ^ masque) == a[j])
                        ++j;
                    if (j == a.size())
                        ++comptes[f];
                }
            }
        }
    }
    fclose(cartes);
    close(memoire);
    memset(tampon, 0, morceau + chevauchement);
    munmap(tampon, morceau + chevauchement);
    return comptes;
}
#endif

QString resume(const std::vector<Aiguille> &formes, const std::vector<int> &comptes)
{
    QStringList parties;
    for (std::size_t f = 0; f < formes.size(); ++f)
        parties << QStringLiteral("%1: %2").arg(QLatin1String(formes[f].nom)).arg(comptes[f]);
    return parties.join(QStringLiteral(", "));
}

// The child process: the site that answers the reveal with the number, until it is stopped.
int servirLeSite(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    SiteDeTest site;
    QString numero;
    for (unsigned char o : numeroMasque)
        numero.append(QLatin1Char(enClair(o)));
    site.route("POST", "/api/carte/reveler").corps(QJsonObject{{"carte", QJsonObject{{"numero", numero}}}});
    std::printf("%d\n%s\n", int(site.port()), qPrintable(SiteDeTest::fichierAutorite()));
    std::fflush(stdout);
    return application.exec();
}

} // namespace

class TestSecretsEnMemoire : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rienNeResteApresLeVoile();

private:
    QProcess m_site;
    QString m_base;
    QList<QSslCertificate> m_autorites;
};

void TestSecretsEnMemoire::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("the scan reads /proc/self");
#endif
    QStandardPaths::setTestModeEnabled(true);
    chargerPolices();
    m_site.setProcessEnvironment([] {
        QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
        environnement.insert(QStringLiteral("VELMARIN_SITE_DES_SECRETS"), QStringLiteral("1"));
        return environnement;
    }());
    m_site.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(m_site.waitForStarted());
    QStringList lignes;
    while (lignes.size() < 2 && m_site.waitForReadyRead(30000)) {
        while (m_site.canReadLine())
            lignes << QString::fromUtf8(m_site.readLine()).trimmed();
    }
    QCOMPARE(lignes.size(), 2);
    m_base = QStringLiteral("https://127.0.0.1:") + lignes[0];
    m_autorites = QSslCertificate::fromPath(lignes[1]);
    QVERIFY(!m_autorites.isEmpty());
}

void TestSecretsEnMemoire::cleanupTestCase()
{
    if (m_site.state() != QProcess::NotRunning) {
        m_site.terminate();
        if (!m_site.waitForFinished(5000))
            m_site.kill();
    }
}

// Two reveals, each run to its veil, through the real client, the card tab's reveal operation and
// the reveal block; then the memory scan.
void TestSecretsEnMemoire::rienNeResteApresLeVoile()
{
#ifdef Q_OS_LINUX
    const std::vector<Aiguille> formes = aiguilles();
    const std::vector<int> avant = compterDansLaMemoire(formes);
    qInfo("before: %s", qPrintable(resume(formes, avant)));
    for (int compte : avant)
        QCOMPARE(compte, 0);

    QTemporaryDir repertoire;
    ClientVelmarin client(ReglagesClient{.base = m_base, .autorites = m_autorites, .repertoire = repertoire.path(),
                                         .delais = DelaisClient{}});
    CanalHote canal{CanalHote::nomApplication};
    HoteDeTest hote{canal};
    for (int tour = 0; tour < 2; ++tour) {
        auto fenetre = std::make_unique<QWidget>();
        auto *colonne = new QVBoxLayout(fenetre.get());
        QPointer<BlocRevelationCarte> bloc = new BlocRevelationCarte(
            [&client](QString code) { return revelerNumero(client, std::move(code)); }, 4,
            {.duree = 10s, .canal = &canal}, fenetre.get());
        colonne->addWidget(bloc);
        fenetre->resize(480, 600);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));

        QTest::mouseClick(bloc->findChild<QWidget *>(QStringLiteral("boutonAfficherNumero")), Qt::LeftButton);
        QTRY_VERIFY(bloc->findChild<PaveNumerique *>());
        auto *pave = bloc->findChild<PaveNumerique *>();
        for (unsigned char o : codeMasque) {
            QString touche = QStringLiteral("touche");
            touche.append(QLatin1Char(enClair(o)));
            QTest::mouseClick(pave->findChild<QWidget *>(touche), Qt::LeftButton);
        }
        QTest::mouseClick(pave->findChild<QWidget *>(QStringLiteral("toucheValider")), Qt::LeftButton);
        QTRY_COMPARE(bloc->etape(), EtapeRevelation::affiche);
        QVERIFY(bloc->numeroTenu());

        const std::vector<int> pendant = compterDansLaMemoire(formes);
        qInfo("number shown: %s", qPrintable(resume(formes, pendant)));
        // The scan sees the number where it is meant to be.
        QVERIFY(pendant[3] > 0);

        auto *horloge = bloc->findChild<QVariantAnimation *>();
        QVERIFY(horloge);
        horloge->setCurrentTime(horloge->duration());
        QTRY_COMPARE(bloc->etape(), EtapeRevelation::voile);
        QVERIFY(!bloc->numeroTenu());
        fenetre.reset();
        // Replies and pages deleted later are deleted now.
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const std::vector<int> apres = compterDansLaMemoire(formes);
    qInfo("after the veils: %s", qPrintable(resume(formes, apres)));
    QCOMPARE(apres[0], 0); // the code as typed
    QCOMPARE(apres[3], 0); // the number as text
#else
    QSKIP("Linux only");
#endif
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("VELMARIN_SITE_DES_SECRETS"))
        return servirLeSite(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestSecretsEnMemoire test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_secrets_en_memoire.moc"
