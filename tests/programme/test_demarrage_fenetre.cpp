// Around the window's first frame: the program's window says it once, only once the frame is out, and
// never when it goes before; the window's icon comes from the installed icon theme, else
// from the emblem the program carries; the system's font configuration read ahead on a thread is the
// one Qt's font database then uses.
#include "programme/demarrage_fenetre.h"

#include "acces_serveur/bus_de_session.h"
#include "noyau/application.h"
#include "programme/table_des_ecrans.h"

#include "compteur_peintures.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusError>
#endif

namespace {

constexpr int attenteMs = 5000;

// The window of the program, its site a loopback port nothing listens on.
std::unique_ptr<ApplicationVelmarin> fenetreDuProgramme(const QTemporaryDir &donnees)
{
    ReglagesClient reglages;
    reglages.base = QStringLiteral("https://127.0.0.1:9");
    reglages.repertoire = donnees.path();
    auto fenetre = std::make_unique<ApplicationVelmarin>(std::move(reglages), tableDesEcrans());
    fenetre->resize(480, 820);
    return fenetre;
}

} // namespace

class TestDemarrageFenetre : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // First: libdbus reads the session's address once, at the first D-Bus call of the process (the
    // program's window joins the system bus after its first frame).
    void busDeSessionJamaisLance_data()
    {
        QTest::addColumn<QByteArray>("adresse");
        QTest::addColumn<bool>("busDansRuntime");
        QTest::addColumn<QByteArray>("adresseApres");
        QTest::newRow("adresse donnée") << QByteArray("unix:path=/nulle/part") << false << QByteArray("unix:path=/nulle/part");
        QTest::newRow("bus de l’utilisateur") << QByteArray() << true << QByteArray();
        QTest::newRow("aucun bus") << QByteArray() << false << QByteArray("disabled:");
    }

    void busDeSessionJamaisLance()
    {
        QFETCH(QByteArray, adresse);
        QFETCH(bool, busDansRuntime);
        QFETCH(QByteArray, adresseApres);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (busDansRuntime) {
            QFile socket(QDir(runtime.path()).filePath(QStringLiteral("bus")));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        }
        const QByteArray adresseAvant = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeAvant = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray affichageAvant = qgetenv("DISPLAY");
        const auto remettre = qScopeGuard([&] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", adresseAvant);
            qputenv("XDG_RUNTIME_DIR", runtimeAvant);
            qputenv("DISPLAY", affichageAvant);
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", adresse);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        // Where libdbus would start a bus of its own.
        qputenv("DISPLAY", ":97");

        QCOMPARE(sansBusDeSessionLance(), adresseApres != adresse);
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), adresseApres);
        if (adresseApres == "disabled:") {
            // Refused at once, and no bus process of the test's making.
            const QDBusConnection connexion = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                                            QStringLiteral("essai"));
            QVERIFY(!connexion.isConnected());
            // Not the failure of a dbus-launch tried against the display.
            QVERIFY2(connexion.lastError().type() == QDBusError::BadAddress, qPrintable(connexion.lastError().message()));
            QDBusConnection::disconnectFromBus(QStringLiteral("essai"));
        }
    }
#endif

    void premiereImageUneFois()
    {
        QTemporaryDir donnees;
        const auto fenetre = fenetreDuProgramme(donnees);
        CompteurPeintures peintures(fenetre.get());
        int appels = 0;
        int peinturesAuPremierAppel = -1;
        QObject::connect(fenetre.get(), &ApplicationVelmarin::premiereImage, fenetre.get(), [&] {
            ++appels;
            peinturesAuPremierAppel = peintures.nombre;
        });
        // Nothing while the window has not been shown, however long the loop runs.
        QTest::qWait(50);
        QCOMPARE(appels, 0);

        fenetre->show();
        QTRY_COMPARE_WITH_TIMEOUT(appels, 1, attenteMs);
        QVERIFY(peinturesAuPremierAppel >= 1);
        // Later frames say nothing more.
        fenetre->repaint();
        fenetre->update();
        QTest::qWait(50);
        QVERIFY(peintures.nombre >= 2);
        QCOMPARE(appels, 1);
    }

    void fenetreDetruiteAvantSaPremiereImage()
    {
        QTemporaryDir donnees;
        int appels = 0;
        {
            const auto fenetre = fenetreDuProgramme(donnees);
            CompteurPeintures peintures(fenetre.get());
            QObject::connect(fenetre.get(), &ApplicationVelmarin::premiereImage, [&] { ++appels; });
            // Painted (into an image, outside the loop), then gone before the loop's next pass.
            fenetre->grab();
            QCOMPARE(peintures.nombre, 1);
        }
        QTest::qWait(50);
        QCOMPARE(appels, 0);
    }

    void iconeDuThemeSinonEmbleme_data()
    {
        QTest::addColumn<bool>("installee");
        QTest::newRow("installée dans le thème") << true;
        QTest::newRow("depuis le dossier de construction") << false;
    }

    void iconeDuThemeSinonEmbleme()
    {
        QFETCH(bool, installee);
        const QString id = QStringLiteral("fr.velmarin.Essai");
        QTemporaryDir themes;
        QVERIFY(themes.isValid());
        const QDir hicolor(QDir(themes.path()).filePath(QStringLiteral("hicolor")));
        QVERIFY(QDir().mkpath(hicolor.filePath(QStringLiteral("48x48/apps"))));
        QFile index(hicolor.filePath(QStringLiteral("index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
                    "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n");
        index.close();
        // A plain colour no emblem pixel has, so the icon's source shows on its pixels.
        const QColor couleurDuTheme(0x12, 0xc4, 0x5a);
        if (installee) {
            QImage image(48, 48, QImage::Format_ARGB32);
            image.fill(couleurDuTheme);
            QVERIFY(image.save(hicolor.filePath(QStringLiteral("48x48/apps/%1.png").arg(id))));
        }
        const QStringList cheminsAvant = QIcon::themeSearchPaths();
        const QString themeAvant = QIcon::themeName();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        // A theme's icon is looked up again whenever the theme changes: the one of this test's.
        const auto remettre = qScopeGuard([&] {
            QIcon::setThemeSearchPaths(cheminsAvant);
            QIcon::setThemeName(themeAvant);
        });
        const QIcon icone = iconeDeLApplication(id);
        const QImage lue = icone.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);

        QVERIFY(!icone.isNull());
        QVERIFY(!lue.isNull());
        const QColor centre = lue.pixelColor(lue.width() / 2, lue.height() / 2);
        if (installee) {
            QCOMPARE(centre, couleurDuTheme);
        } else {
            // The emblem: its 288-pixel image, whose centre is not the theme's colour.
            QVERIFY(icone.availableSizes().contains(QSize(288, 288)));
            QVERIFY(centre != couleurDuTheme);
            QVERIFY(centre.alpha() > 0);
        }
    }


    void policesLuesDAvanceVuesParQt()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows n’a pas de configuration des polices à lire d’avance.");
#endif
        {
            // Left without waiting: the destructor waits.
            TravailDeFond abandonnee(lireLaConfigurationDesPolices);
        }
        TravailDeFond lecture(lireLaConfigurationDesPolices);
        lecture.attendre();
        lecture.attendre();
        // Qt's database, filled after the read, holds the system's families (the test machine has
        // DejaVu, which the program's substitutions name first) next to none of its own making.
        const QStringList familles = QFontDatabase::families();
        QVERIFY2(familles.contains(QStringLiteral("DejaVu Sans")), qPrintable(familles.join(u", ")));
        QFont police(QStringLiteral("DejaVu Sans"));
        police.setPixelSize(20);
        QImage image(80, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter peintre(&image);
            peintre.setFont(police);
            peintre.setPen(Qt::black);
            peintre.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("VEL"));
        }
        bool encre = false;
        for (int y = 0; y < image.height() && !encre; ++y)
            for (int x = 0; x < image.width() && !encre; ++x)
                encre = qGray(image.pixel(x, y)) < 128;
        QVERIFY(encre);
    }
};

QTEST_MAIN(TestDemarrageFenetre)
#include "test_demarrage_fenetre.moc"
