// After a card number has been revealed and veiled again, the card code and the number are gone
// from the program's memory, as far as the program's own buffers go; so is a member's personal
// code after a login and a logout: every block the process frees meanwhile is searched for them,
// then the whole of its writable private memory (/proc/self/maps and /proc/self/mem).
//
// The site runs in a child process (this same binary), so that its copies of the code and of the
// number are not in the memory searched. The values are distinctive and stored masked in the test:
// the test's own data never holds them in clear, or the search would find the test itself.
//
// What is still found is Qt's and OpenSSL's, out of the program's reach (each free of such a copy
// was traced to its owner): the UTF-8 request body in the copy Qt makes for its network thread,
// in the TLS socket's write buffer and in OpenSSL's record buffer; the UTF-8 answer, with the
// number, in OpenSSL's record buffer, the TLS socket's read buffer, the chunk Qt passes between
// threads and the decoded JSON object. The UTF-16 forms (the typed code, the number as text, on
// screen) are the program's alone: none is left, and none is freed without being overwritten.
#include "acces_serveur/api.h"
#include "carte/canal_hote.h"
#include "carte/revelation_carte.h"
#include "commun/pave.h"
#include "commun/theme.h"
#include "ecrans_ouverture/ecran_code_personnel.h"
#include "noyau/ouverture.h"
#include "espace_connecte/onglet_carte.h"
#include "client_de_test.h"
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

#include <atomic>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <malloc.h>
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

// The same characters as UTF-16 (a zero high byte after each), still masked.
template<std::size_t N>
constexpr std::array<unsigned char, 2 * N> enUtf16(const std::array<unsigned char, N> &masquee)
{
    std::array<unsigned char, 2 * N> octets{};
    for (std::size_t i = 0; i < N; ++i) {
        octets[2 * i] = masquee[i];
        octets[2 * i + 1] = masque;
    }
    return octets;
}

// A card code and a number nothing else in the process would hold.
constexpr auto codeMasque = masquer("7936");
constexpr auto numeroMasque = masquer("4539 7781 0263 9914");
// A personal code of eight digits (the site gives that length), and its member.
constexpr auto codePersonnelMasque = masquer("60418273");
const QString membreTeste = QStringLiteral("m-ines");

char enClair(unsigned char octet)
{
    return char(octet ^ masque);
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMARIN_SANS_ASAN 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMARIN_SANS_ASAN 0
#endif
#endif
#ifndef VELMARIN_SANS_ASAN
#define VELMARIN_SANS_ASAN 1
#endif

#if defined(Q_OS_LINUX) && defined(__GLIBC__) && VELMARIN_SANS_ASAN
#define VELMARIN_MEMOIRE_LISIBLE 1

constexpr auto codeUtf16 = enUtf16(codeMasque);
constexpr auto corpsMasque = masquer("\"pin\":\"7936\"");
constexpr auto numeroUtf16 = enUtf16(numeroMasque);
constexpr auto codePersonnelUtf16 = enUtf16(codePersonnelMasque);
constexpr auto corpsConnexionMasque = masquer("\"code_personnel\":\"60418273\"");

// One form a secret may take in memory, masked. The forms are in the program's read-only data:
// the scans below may not allocate (one of them runs inside free()).
struct Aiguille
{
    const char *nom;
    const unsigned char *octets;
    std::size_t taille;
};

constexpr std::array<Aiguille, 6> formes{{
    {"code UTF-16", codeUtf16.data(), codeUtf16.size()},
    {"request body UTF-8", corpsMasque.data(), corpsMasque.size()},
    {"number UTF-8", numeroMasque.data(), numeroMasque.size()},
    {"number UTF-16", numeroUtf16.data(), numeroUtf16.size()},
    {"personal code UTF-16", codePersonnelUtf16.data(), codePersonnelUtf16.size()},
    {"login body UTF-8", corpsConnexionMasque.data(), corpsConnexionMasque.size()},
}};
constexpr std::size_t codeEnTexte = 0;
constexpr std::size_t numeroEnTexte = 3;
constexpr std::size_t codePersonnelEnTexte = 4;
constexpr std::size_t corpsConnexion = 5;

using Comptes = std::array<int, formes.size()>;

// How many times each form starts in [octets, octets + departs), reading up to `fin`.
void compter(const unsigned char *octets, std::size_t departs, std::size_t fin, Comptes &comptes)
{
    for (std::size_t f = 0; f < formes.size(); ++f) {
        const Aiguille &a = formes[f];
        const unsigned char premier = a.octets[0] ^ masque;
        for (std::size_t i = 0; i < departs; ++i) {
            const void *trouve = memchr(octets + i, premier, departs - i);
            if (!trouve)
                break;
            i = std::size_t(static_cast<const unsigned char *>(trouve) - octets);
            if (i + a.taille > fin)
                break;
            std::size_t j = 1;
            while (j < a.taille && (octets[i + j] ^ masque) == a.octets[j])
                ++j;
            if (j == a.taille)
                ++comptes[f];
        }
    }
}

// How many times each form lies in the process's writable private memory: heaps, stacks, the
// data of every library. The scan's own buffer is left out.
Comptes compterDansLaMemoire()
{
    constexpr std::size_t morceau = 1 << 20;
    constexpr std::size_t chevauchement = 64;
    Comptes comptes{};
    void *tampon = mmap(nullptr, morceau + chevauchement, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (tampon == MAP_FAILED)
        qFatal("mmap");
    const auto debutTampon = reinterpret_cast<unsigned long>(tampon);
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
            // A form that starts in the overlap is counted with the next piece.
            compter(octets, std::min<std::size_t>(std::size_t(lus), morceau), std::size_t(lus), comptes);
        }
    }
    fclose(cartes);
    close(memoire);
    memset(tampon, 0, morceau + chevauchement);
    munmap(tampon, morceau + chevauchement);
    return comptes;
}

// Every block freed while `surveiller` holds is searched before it goes back to the allocator:
// what it still holds then stays in freed memory until the allocator reuses it, which a scan
// finds only by luck (small blocks are reused at once). The free() below takes the place of the
// C library's for the whole process (Qt's and OpenSSL's frees too) and hands every block on to
// it. A block that realloc() moves is let go inside the C library, unseen.
std::atomic<bool> surveiller{false};
std::array<std::atomic<int>, formes.size()> liberesAvecSecret{};

QString resume(const Comptes &comptes)
{
    QStringList parties;
    for (std::size_t f = 0; f < formes.size(); ++f)
        parties << QStringLiteral("%1: %2").arg(QLatin1String(formes[f].nom)).arg(comptes[f]);
    return parties.join(QStringLiteral(", "));
}

void oublierLesLiberes()
{
    for (std::atomic<int> &compte : liberesAvecSecret)
        compte = 0;
}

Comptes liberes()
{
    Comptes comptes{};
    for (std::size_t f = 0; f < formes.size(); ++f)
        comptes[f] = liberesAvecSecret[f].load();
    return comptes;
}
#else
#define VELMARIN_MEMOIRE_LISIBLE 0
#endif

} // namespace

#if VELMARIN_MEMOIRE_LISIBLE
extern "C" void __libc_free(void *bloc) noexcept;

extern "C" void free(void *bloc) noexcept
{
    if (bloc && surveiller.load(std::memory_order_relaxed)) {
        Comptes trouves{};
        const std::size_t taille = malloc_usable_size(bloc);
        compter(static_cast<const unsigned char *>(bloc), taille, taille, trouves);
        for (std::size_t f = 0; f < formes.size(); ++f)
            if (trouves[f] > 0)
                liberesAvecSecret[f].fetch_add(1, std::memory_order_relaxed);
    }
    __libc_free(bloc);
}
#endif

namespace {

// The child process: the site that answers the reveal with the number, until it is stopped.
int servirLeSite(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    SiteDeTest site;
    QString numero;
    for (unsigned char o : numeroMasque)
        numero.append(QLatin1Char(enClair(o)));
    site.route("POST", "/api/carte/reveler").corps(QJsonObject{{"carte", QJsonObject{{"numero", numero}}}});
    site.route("POST", "/api/acces/type-code-membre").corps(QJsonObject{{"longueur", int(codePersonnelMasque.size())}});
    site.route("POST", "/api/acces/connexion-membre").corps(QJsonObject{{"ok", true}});
    site.route("POST", "/api/deconnexion").corps(QJsonObject{{"ok", true}});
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
    void rienNeResteApresLaDeconnexion();
    void rienNeResteDUnAppelRefuse();

private:
    QProcess m_site;
    QString m_base;
    QList<QSslCertificate> m_autorites;
};

void TestSecretsEnMemoire::initTestCase()
{
#if !VELMARIN_MEMOIRE_LISIBLE
    QSKIP("reads the memory of a Linux process with the C library's allocator (not under a sanitizer)");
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
#if VELMARIN_MEMOIRE_LISIBLE
    oublierLesLiberes();
    const Comptes avant = compterDansLaMemoire();
    qInfo("before: %s", qPrintable(resume(avant)));
    for (std::size_t f : {std::size_t(0), std::size_t(1), std::size_t(2), numeroEnTexte})
        QCOMPARE(avant[f], 0);

    surveiller = true;
    {
        QTemporaryDir repertoire;
        ClientVelmarin client(ReglagesClient{.base = m_base, .autorites = m_autorites, .repertoire = repertoire.path(),
                                             .delais = DelaisClient{}});
        CanalHote canal{CanalHote::nomApplication};
        HoteDeTest hote{canal};
        for (int tour = 0; tour < 2; ++tour) {
            auto fenetre = std::make_unique<QWidget>();
            auto *colonne = new QVBoxLayout(fenetre.get());
            QPointer<BlocRevelationCarte> bloc = new BlocRevelationCarte(
                [&client](TexteSecret code) { return revelerNumero(client, std::move(code)); }, 4,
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

            const Comptes pendant = compterDansLaMemoire();
            qInfo("number shown: %s", qPrintable(resume(pendant)));
            // The scan sees the number where it is meant to be.
            QVERIFY(pendant[numeroEnTexte] > 0);

            auto *horloge = bloc->findChild<QVariantAnimation *>();
            QVERIFY(horloge);
            horloge->setCurrentTime(horloge->duration());
            QTRY_COMPARE(bloc->etape(), EtapeRevelation::voile);
            QVERIFY(!bloc->numeroTenu());
        }
    }
    // Replies and pages deleted later are deleted now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    surveiller = false;

    const Comptes apres = compterDansLaMemoire();
    qInfo("after the veils, in memory: %s", qPrintable(resume(apres)));
    const Comptes laisses = liberes();
    qInfo("after the veils, blocks freed with it: %s", qPrintable(resume(laisses)));
    // No copy of the code as typed, nor of the number as text, is left in memory or was ever freed
    // without being overwritten first.
    QCOMPARE(apres[codeEnTexte], 0);
    QCOMPARE(apres[numeroEnTexte], 0);
    QCOMPARE(laisses[codeEnTexte], 0);
    QCOMPARE(laisses[numeroEnTexte], 0);
#else
    QSKIP("reads the memory of a Linux process with the C library's allocator (not under a sanitizer)");
#endif
}

// A member types their personal code on the personal code screen and logs in through the real
// client and the opening; the screen goes as the root replaces it; then the member logs out.
void TestSecretsEnMemoire::rienNeResteApresLaDeconnexion()
{
#if VELMARIN_MEMOIRE_LISIBLE
    oublierLesLiberes();
    const Comptes avant = compterDansLaMemoire();
    qInfo("before: %s", qPrintable(resume(avant)));
    QCOMPARE(avant[codePersonnelEnTexte], 0);
    QCOMPARE(avant[corpsConnexion], 0);

    surveiller = true;
    {
        QTemporaryDir repertoire;
        ClientVelmarin client(ReglagesClient{.base = m_base, .autorites = m_autorites, .repertoire = repertoire.path(),
                                             .delais = DelaisClient{}});
        Ouverture ouverture(client);
        auto fenetre = std::make_unique<QWidget>();
        auto *colonne = new QVBoxLayout(fenetre.get());
        QCoro::waitFor(ouverture.choisirMembre(Membre{.id = membreTeste, .prenom = QStringLiteral("Inès")}));
        auto *ecran = new EcranCodePersonnel(ouverture, fenetre.get());
        QObject::connect(&ouverture, &Ouverture::change, ecran, &EcranCodePersonnel::rafraichir);
        colonne->addWidget(ecran);
        fenetre->resize(480, 800);
        fenetre->show();
        QVERIFY(QTest::qWaitForWindowExposed(fenetre.get()));
        QCOMPARE(ecran->longueur(), int(codePersonnelMasque.size()));

        auto *pave = ecran->findChild<PaveNumerique *>(QStringLiteral("paveCodePersonnel"));
        QVERIFY(pave);
        for (unsigned char o : codePersonnelMasque) {
            QString touche = QStringLiteral("touche");
            touche.append(QLatin1Char(enClair(o)));
            QTest::mouseClick(pave->findChild<QWidget *>(touche), Qt::LeftButton);
        }
        QCOMPARE(pave->code().size(), qsizetype(codePersonnelMasque.size()));
        QTest::mouseClick(pave->findChild<QWidget *>(QStringLiteral("toucheValider")), Qt::LeftButton);
        QTRY_COMPARE(ouverture.etat().etape, EtapeOuverture::ouvert);
        // The root puts the connected space in the screen's place.
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const Comptes connecte = compterDansLaMemoire();
        qInfo("logged in: %s", qPrintable(resume(connecte)));
        // The typed code went with its call.
        QCOMPARE(connecte[codePersonnelEnTexte], 0);

        QCoro::waitFor(ouverture.seDeconnecter());
        QCOMPARE(ouverture.etat().etape, EtapeOuverture::codeEspace);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    surveiller = false;

    const Comptes apres = compterDansLaMemoire();
    qInfo("after the logout, in memory: %s", qPrintable(resume(apres)));
    const Comptes laisses = liberes();
    qInfo("after the logout, blocks freed with it: %s", qPrintable(resume(laisses)));
    // No copy of the personal code as typed is left in memory, nor was any freed without being
    // overwritten first.
    QCOMPARE(apres[codePersonnelEnTexte], 0);
    QCOMPARE(laisses[codePersonnelEnTexte], 0);
#else
    QSKIP("reads the memory of a Linux process with the C library's allocator (not under a sanitizer)");
#endif
}

// A call the client refuses before sending anything (a base address that is not https): the body
// it wrote with the code goes all the same, overwritten.
void TestSecretsEnMemoire::rienNeResteDUnAppelRefuse()
{
#if VELMARIN_MEMOIRE_LISIBLE
    oublierLesLiberes();
    // Qt's copies from the login above may still lie in memory: this call must add none.
    const Comptes avant = compterDansLaMemoire();
    surveiller = true;
    {
        QTemporaryDir repertoire;
        ClientVelmarin client(ReglagesClient{.base = QStringLiteral("http://127.0.0.1:1"), .autorites = {},
                                             .repertoire = repertoire.path(), .delais = DelaisClient{}});
        QString code;
        code.reserve(qsizetype(codePersonnelMasque.size()));
        for (unsigned char o : codePersonnelMasque)
            code.append(QLatin1Char(enClair(o)));
        const Issue issue = attendre(client.connecterMembre(TexteSecret(std::move(code)), membreTeste));
        QVERIFY(issue.erreur);
    }
    surveiller = false;
    const Comptes apres = compterDansLaMemoire();
    const Comptes laisses = liberes();
    qInfo("after the refused call, in memory: %s; freed with it: %s", qPrintable(resume(apres)), qPrintable(resume(laisses)));
    QCOMPARE(laisses[codePersonnelEnTexte], 0);
    QCOMPARE(laisses[corpsConnexion], 0);
    QVERIFY(apres[corpsConnexion] <= avant[corpsConnexion]);
#else
    QSKIP("reads the memory of a Linux process with the C library's allocator (not under a sanitizer)");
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
