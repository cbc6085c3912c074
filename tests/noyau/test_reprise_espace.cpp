// A remembered device across starts: the space code kept in the platform's secret store (a real
// gnome-keyring on a private bus, or a bus with no store at all; see tests/support/session_dbus.sh),
// the next start landing on the member choice without typing, and each case that forgets the code.

#include "banc_ouverture.h"
#include "site_de_test.h"

#include "acces_serveur/coffre.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using namespace banc;
using Optionnel = std::optional<QString>;
using Script = std::function<void(Route &)>;
Q_DECLARE_METATYPE(Script)

namespace {

const QString codeEspace = QStringLiteral("48151623");
const QString sansEspace = QStringLiteral("Le serveur a répondu sans espace : ouverture impossible.");
const QString espaceScolaire = QStringLiteral("Cet espace est un espace scolaire : il n’ouvre pas l’espace familial.");
const QString aucunMembre = QStringLiteral(
    "Cet espace n’a encore aucun membre rattaché. Ouvrez la page d’accès du site pour en créer un.");
const QString appareilReconnu =
    QStringLiteral("Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.");

bool storePresent()
{
#ifdef Q_OS_WIN
    return true; // the Credential Manager
#else
    return qEnvironmentVariable("VELMARIN_TROUSSEAU") == QStringLiteral("present");
#endif
}

// Files under the folder that hold the code in clear (UTF-8 or UTF-16).
QStringList fichiersAvec(const QString &dossier, const QString &code)
{
    const QByteArray utf8 = code.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char *>(code.utf16()), code.size() * 2);
    QStringList trouves;
    QDirIterator parcours(dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (parcours.hasNext()) {
        QFile fichier(parcours.next());
        if (fichier.open(QIODevice::ReadOnly)) {
            const QByteArray contenu = fichier.readAll();
            if (contenu.contains(utf8) || contenu.contains(utf16))
                trouves.append(fichier.fileName());
        }
    }
    return trouves;
}

// One start of the program on the device: a client over the device's data directory, its store,
// the machine, and what it notified.
struct Demarrage
{
    std::unique_ptr<ClientVelmarin> client;
    std::unique_ptr<Coffre> coffre;
    std::unique_ptr<Ouverture> ouverture;
    QList<EtatOuverture> notifies;

    Demarrage(const SiteDeTest &site, const QString &repertoire)
        : client(std::make_unique<ClientVelmarin>(ReglagesClient{.base = site.adresse(),
                                                                 .autorites = SiteDeTest::autorites(),
                                                                 .repertoire = repertoire,
                                                                 .delais = delaisCourts()})),
          coffre(coffreDeLaPlateforme(site.adresse())), ouverture(std::make_unique<Ouverture>(*client))
    {
        ouverture->utiliserCoffre(coffre.get());
        QObject::connect(ouverture.get(), &Ouverture::change, ouverture.get(),
                         [this] { notifies.append(ouverture->etat()); });
    }

    const EtatOuverture &etat() const { return ouverture->etat(); }
    QStringList etapes() const
    {
        QStringList liste;
        for (const EtatOuverture &e : notifies)
            liste.append(nomEtape(e.etape) + (e.chargement ? QStringLiteral(" …") : QString()));
        return liste;
    }
    LectureCoffre garde() const { return QCoro::waitFor(coffre->lire()); }
};

// The site answering a whole opening (a thirty-day device cookie with the space), and the device's
// data directory, kept from one start to the next.
struct Appareil
{
    Banc banc; // only for its scripted site
    QTemporaryDir repertoire;

    SiteDeTest &site() { return banc.site; }

    // A first start on which the family typed the space code with the box ticked.
    void premiereOuverture(bool seSouvenir = true)
    {
        Demarrage premier(site(), repertoire.path());
        QCoro::waitFor(premier.coffre->oublier());
        finir(premier.ouverture->demarrer());
        QCOMPARE(premier.etat().etape, EtapeOuverture::codeEspace);
        finir(premier.ouverture->ouvrirAvecCodeEspace(codeEspace, seSouvenir, QStringLiteral("familial")));
        QCOMPARE(premier.etat().etape, EtapeOuverture::choixMembre);
        site().oublier();
    }
};

} // namespace

class TestRepriseEspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
#ifndef Q_OS_WIN
        const QString mode = qEnvironmentVariable("VELMARIN_TROUSSEAU");
        if (mode != QStringLiteral("present") && mode != QStringLiteral("absent"))
            QFAIL("run through tests/support/session_dbus.sh, which says whether a store is present");
#endif
    }

    void redemarrageSansRetaper();
    void issueDeLaReprise_data();
    void issueDeLaReprise();
    void sansTemoinVivant();
    void annulerLaReprise();
    void deconnexionOublie();
    void appareilPlusMemorise();
};

void TestRepriseEspace::redemarrageSansRetaper()
{
    Appareil appareil;
    appareil.premiereOuverture();

    Demarrage second(appareil.site(), appareil.repertoire.path());
    finir(second.ouverture->demarrer());
    QStringList chemins;
    for (const RequeteRecue &requete : appareil.site().requetes())
        chemins.append(QString::fromLatin1(requete.methode + ' ' + requete.chemin()));

    if (!storePresent()) {
        // No store: as before, the space code screen, and the code is nowhere on the device.
        QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
        QCOMPARE(chemins, QStringList({"GET /api/version", "GET /api/acces/types"}));
        QCOMPARE(second.garde().issue, LectureCoffre::Issue::indisponible);
        QCOMPARE(fichiersAvec(appareil.repertoire.path(), codeEspace), QStringList());
        QCOMPARE(fichiersAvec(QDir::homePath(), codeEspace), QStringList());
        return;
    }
    QCOMPARE(second.etapes(), QStringList({"verifierVersion …", "verifierVersion …", "codeEspace", "reprise …",
                                           "reprise …", "choixMembre"}));
    QCOMPARE(chemins, QStringList({"GET /api/version", "GET /api/acces/types", "POST /api/acces/espace"}));
    const RequeteRecue espace = appareil.site().requetes("/api/acces/espace").first();
    const QJsonObject corps = QJsonDocument::fromJson(espace.corps).object();
    QCOMPARE(corps.value("code_espace").toString(), codeEspace);
    QCOMPARE(corps.value("se_souvenir").toBool(), true);
    QCOMPARE(corps.value("type_compte").toString(), QStringLiteral("familial"));
    QVERIFY(espace.enTete("cookie").contains("velmarin_appareil=appareil"));
    // The resume screen named the remembered space while it opened.
    QCOMPARE(second.notifies.at(3).espace->libelle, QStringLiteral("Famille Test"));
    QCOMPARE(second.etat().espace->libelle, QStringLiteral("Famille Test"));
    QCOMPARE(second.etat().membres.size(), 2);
    QCOMPARE(second.etat().message, Optionnel(appareilReconnu));
    QCOMPARE(second.garde().code, Optionnel(codeEspace));
    // Kept in the store only: neither the session file nor anything under the home folder holds it.
    QCOMPARE(fichiersAvec(appareil.repertoire.path(), codeEspace), QStringList());
    QCOMPARE(fichiersAvec(QDir::homePath(), codeEspace), QStringList());
}

void TestRepriseEspace::issueDeLaReprise_data()
{
    QTest::addColumn<Script>("reponse");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<bool>("garde");

    QTest::newRow("code refusé") << Script([](Route &r) {
        r.statut(401).corps(objetDe(R"({"motif": "Ce code d’espace n’est plus valable."})"));
    }) << QStringLiteral("Ce code d’espace n’est plus valable.") << false;
    QTest::newRow("appareil oublié") << Script([](Route &r) {
        r.statut(403).corps(objetDe(R"({"motif": "Appareil inconnu."})"));
    }) << QStringLiteral("Appareil inconnu.") << false;
    QTest::newRow("sans espace") << Script([](Route &r) { r.corps("{}"); }) << sansEspace << false;
    QTest::newRow("espace scolaire") << Script([](Route &r) {
        r.corps(objetDe(R"({"espace": {"id": "e-2", "libelle": "Classe", "type_compte": "scolaire"},
                            "membres": [{"id": "m-1", "prenom": "Lou"}]})"));
    }) << espaceScolaire << false;
    QTest::newRow("aucun membre") << Script([](Route &r) {
        r.corps(objetDe(R"({"espace": {"id": "e-1", "libelle": "Famille Test"}, "membres": []})"));
    }) << aucunMembre << false;
    // Failures on the way keep it for the next start.
    QTest::newRow("panne du serveur") << Script([](Route &r) { r.statut(503).corps("{}"); }) << QString() << true;
    QTest::newRow("délai dépassé") << Script([](Route &r) { r.muette(); }) << QString() << true;
}

void TestRepriseEspace::issueDeLaReprise()
{
    if (!storePresent())
        QSKIP("needs a store");
    QFETCH(Script, reponse);
    QFETCH(QString, erreur);
    QFETCH(bool, garde);

    Appareil appareil;
    appareil.premiereOuverture();
    reponse(appareil.site().route("POST", "/api/acces/espace").ensuite());

    Demarrage second(appareil.site(), appareil.repertoire.path());
    finir(second.ouverture->demarrer());
    QCOMPARE(appareil.site().requetes("/api/acces/espace").size(), 1);
    // Back to the space code screen, with what went wrong.
    QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
    QVERIFY(!second.etat().chargement);
    QVERIFY(!second.etat().espace);
    QVERIFY(second.etat().erreur);
    if (!erreur.isEmpty())
        QCOMPARE(second.etat().erreur, Optionnel(erreur));
    const LectureCoffre lu = second.garde();
    QCOMPARE(lu.issue, garde ? LectureCoffre::Issue::code : LectureCoffre::Issue::aucun);
}

void TestRepriseEspace::sansTemoinVivant()
{
    if (!storePresent())
        QSKIP("needs a store");
    Appareil appareil;
    appareil.premiereOuverture();
    // The device cookie has expired since: the session file holds no live one.
    Demarrage lecteur(appareil.site(), appareil.repertoire.path());
    QFile fichier(lecteur.client->entrepot().fichier());
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QJsonObject contenu = QJsonDocument::fromJson(fichier.readAll()).object();
    fichier.close();
    QJsonArray temoins = contenu.value("temoins").toArray();
    QVERIFY(!temoins.isEmpty());
    for (auto &&valeur : temoins) {
        QJsonObject temoin = valeur.toObject();
        temoin.insert("expire_le", "2020-01-01T00:00:00.000Z");
        valeur = temoin;
    }
    contenu.insert("temoins", temoins);
    QVERIFY(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fichier.write(QJsonDocument(contenu).toJson(QJsonDocument::Compact));
    fichier.close();

    Demarrage second(appareil.site(), appareil.repertoire.path());
    finir(second.ouverture->demarrer());
    QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
    QCOMPARE(appareil.site().requetes("/api/acces/espace").size(), 0);
    QCOMPARE(second.garde().issue, LectureCoffre::Issue::aucun);
}

void TestRepriseEspace::annulerLaReprise()
{
    if (!storePresent())
        QSKIP("needs a store");
    Appareil appareil;
    appareil.premiereOuverture();
    appareil.site().route("POST", "/api/acces/espace").ensuite().corps(objetDe(espaceDuSite)).delai(600ms);

    Demarrage second(appareil.site(), appareil.repertoire.path());
    QCoro::Task<> depart = second.ouverture->demarrer();
    QTRY_COMPARE(appareil.site().requetes("/api/acces/espace").size(), 1);
    QCOMPARE(second.etat().etape, EtapeOuverture::reprise);
    second.ouverture->annulerReprise();
    QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
    QVERIFY(!second.etat().chargement && !second.etat().espace && !second.etat().erreur);
    second.notifies.clear();

    // The answer arrives, and is ignored: the space code screen stays, with nothing on it.
    finir(std::move(depart));
    QVERIFY(second.notifies.isEmpty());
    QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
    QVERIFY(second.etat().membres.isEmpty() && !second.etat().message);
    // The code stays kept: typing another one is the user's choice for this start only.
    QCOMPARE(second.garde().code, Optionnel(codeEspace));
    // Another code typed now opens its own space as usual.
    finir(second.ouverture->ouvrirAvecCodeEspace(QStringLiteral("99990000"), true, QStringLiteral("familial")));
    QCOMPARE(second.etat().etape, EtapeOuverture::choixMembre);
    QCOMPARE(second.garde().code, Optionnel(QStringLiteral("99990000")));
}

void TestRepriseEspace::deconnexionOublie()
{
    if (!storePresent())
        QSKIP("needs a store");
    Appareil appareil;
    appareil.premiereOuverture();
    Demarrage second(appareil.site(), appareil.repertoire.path());
    finir(second.ouverture->demarrer());
    QCOMPARE(second.etat().etape, EtapeOuverture::choixMembre);
    finir(second.ouverture->choisirMembre(second.etat().membres.first()));
    finir(second.ouverture->validerCodePersonnel(TexteSecret(QStringLiteral("123456"))));
    QCOMPARE(second.etat().etape, EtapeOuverture::ouvert);
    QCOMPARE(second.garde().code, Optionnel(codeEspace));

    QVERIFY(!finir(second.ouverture->seDeconnecter()));
    QCOMPARE(second.etat().etape, EtapeOuverture::codeEspace);
    QCOMPARE(second.garde().issue, LectureCoffre::Issue::aucun);

    // The next start asks for the code again.
    appareil.site().oublier();
    Demarrage troisieme(appareil.site(), appareil.repertoire.path());
    finir(troisieme.ouverture->demarrer());
    QCOMPARE(troisieme.etat().etape, EtapeOuverture::codeEspace);
    QCOMPARE(appareil.site().requetes("/api/acces/espace").size(), 0);
}

void TestRepriseEspace::appareilPlusMemorise()
{
    if (!storePresent())
        QSKIP("needs a store");
    Appareil appareil;
    appareil.premiereOuverture();
    // The server no longer remembers the device: the space opens this once, and the code goes.
    appareil.site().route("POST", "/api/acces/espace").ensuite().corps(objetDe(R"({"espace": {"id": "e-1",
        "libelle": "Famille Test"}, "membres": [{"id": "m-anna", "prenom": "Anna"}], "appareil_memorise": false})"));
    Demarrage second(appareil.site(), appareil.repertoire.path());
    finir(second.ouverture->demarrer());
    QCOMPARE(second.etat().etape, EtapeOuverture::choixMembre);
    QCOMPARE(second.garde().issue, LectureCoffre::Issue::aucun);
}

QTEST_GUILESS_MAIN(TestRepriseEspace)
#include "test_reprise_espace.moc"
