#include "acces_serveur/entrepot.h"

#include "json/lecteurs.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <algorithm>

namespace {

const QString nomDossier = QStringLiteral("VELMARIN");
const QString nomFichier = QStringLiteral("temoins.json");

// Member order of the session file; QJsonObject sorts its keys, so the writer follows these lists.
const QStringList clesTemoin{QStringLiteral("nom"),     QStringLiteral("valeur"), QStringLiteral("expire_le"),
                             QStringLiteral("domaine"), QStringLiteral("chemin"), QStringLiteral("securise")};
const QStringList clesReprise{QStringLiteral("type_compte"), QStringLiteral("libelle_espace"),
                              QStringLiteral("dernier_membre_id"), QStringLiteral("dernier_membre_prenom"),
                              QStringLiteral("reference_vue")};

// Far beyond any jar of ours; a bigger file is not read at all.
constexpr qint64 tailleMaximale = 4 * 1024 * 1024;

QByteArray compact(const QJsonValue &valeur)
{
    const QByteArray tableau = QJsonDocument(QJsonArray{valeur}).toJson(QJsonDocument::Compact);
    return tableau.mid(1, tableau.size() - 2);
}

QJsonValue ouNul(const std::optional<QString> &valeur)
{
    return valeur ? QJsonValue(*valeur) : QJsonValue(QJsonValue::Null);
}

// The session file's records, their members in the order of the given keys (QJsonObject sorts them).
QByteArray objetSelonCles(const QJsonObject &objet, const QStringList &cles)
{
    QByteArray texte = "{";
    for (const QString &cle : cles) {
        if (texte.size() > 1)
            texte += ',';
        texte += compact(cle) + ':' + compact(objet.value(cle));
    }
    return texte + '}';
}

std::optional<Instant> lireExpiration(const QString &valeur)
{
    if (const auto iso = lireIso8601(valeur))
        return iso;
    return lireDateHttp(valeur);
}

struct SetCookie
{
    QString nom;
    QString valeur;
    std::optional<Instant> expiration;
    QString domaine;
    QString chemin = QStringLiteral("/");
    bool securise = false;
};

// One Set-Cookie value; absent when it has no "=" or an empty name. Later attributes win over earlier ones.
std::optional<SetCookie> lireSetCookie(const QByteArray &brut, const QString &hoteRequete, Instant instant)
{
    const QStringList segments = QString::fromUtf8(brut).split(u';');
    const qsizetype egal = segments.first().indexOf(u'=');
    if (egal < 0 || segments.first().left(egal).trimmed().isEmpty())
        return std::nullopt;
    SetCookie lu{.nom = segments.first().left(egal).trimmed(),
                 .valeur = segments.first().mid(egal + 1).trimmed(),
                 .expiration = std::nullopt,
                 .domaine = hoteRequete};
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString attribut = segments.at(i).trimmed();
        const QString bas = attribut.toLower();
        const auto apres = [&attribut](qsizetype longueur) { return attribut.mid(longueur).trimmed(); };
        if (bas.startsWith(u"expires=")) {
            lu.expiration = lireExpiration(apres(8));
        } else if (bas.startsWith(u"max-age=")) {
            if (const auto secondes = json::entierSature(apres(8)))
                lu.expiration = decalerBorne(instant, *secondes);
        } else if (bas.startsWith(u"domain=")) {
            lu.domaine = apres(7);
        } else if (bas.startsWith(u"path=")) {
            lu.chemin = apres(5);
        } else if (bas == u"secure") {
            lu.securise = true;
        }
    }
    return lu;
}

// A control character (C0, DEL, C1) in a name or a value would go out raw in the Cookie header.
bool sansControle(const QString &texte)
{
    return std::none_of(texte.cbegin(), texte.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::optional<QHostAddress> adresseIp(const QString &texte)
{
    QHostAddress adresse;
    if (!adresse.setAddress(texte))
        return std::nullopt;
    return adresse;
}

// A domain that can name something: an address written as an address is written, or a name whose
// last label is not a number (0.0.1 is a piece of an address, not a domain).
bool domaineBienForme(const QString &d)
{
    if (d.isEmpty() || !sansControle(d))
        return false;
    if (const std::optional<QHostAddress> ip = adresseIp(d))
        return ip->toString().compare(d, Qt::CaseInsensitive) == 0;
    const QStringView dernier = QStringView(d).sliced(d.lastIndexOf(u'.') + 1);
    return dernier.isEmpty() || !std::all_of(dernier.begin(), dernier.end(), [](QChar c) { return c.isDigit(); });
}

QString sansPointInitial(const QString &domaine)
{
    return domaine.startsWith(u'.') ? domaine.mid(1) : domaine;
}

// A name covers itself and its subdomains; an address host matches only itself.
bool domaineCouvre(const QString &domaine, const QString &hote)
{
    const QString d = sansPointInitial(domaine);
    if (!domaineBienForme(d))
        return false;
    if (adresseIp(hote))
        return hote == d;
    return hote == d || hote.endsWith(u'.' + d);
}

// The file does not say which host a cookie was set by: a domain that names nothing (a piece of
// an address) cannot have come from ranger(). One without a domain loads (it is never sent).
bool domaineChargeable(const QString &domaine)
{
    return domaine.isEmpty() || domaineBienForme(sansPointInitial(domaine));
}

bool temoinSain(const QString &nom, const QString &valeur)
{
    return sansControle(nom) && sansControle(valeur);
}

bool ecrivable(const QString &repertoire)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(repertoire))
        return false;
#else
    // A folder of the user's alone when the program makes it; an existing one must be the user's and
    // closed to other writers, or another user could swap the files inside it.
    if (!QFileInfo::exists(repertoire)) {
        QDir().mkpath(QFileInfo(repertoire).absolutePath());
        QDir().mkdir(repertoire, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    if (!prive::dossierSur(repertoire))
        return false;
#endif
    // A name of its own for each test: two starts testing the same directory at once must not
    // remove each other's file and each conclude that it is not writable.
    QTemporaryFile essai(QDir(repertoire).filePath(QStringLiteral(".ecriture-XXXXXX")));
    if (!essai.open())
        return false;
    const bool ecrit = essai.write("ok", 2) == 2 && essai.flush();
    essai.close();
    const bool efface = essai.remove();
    return ecrit && efface;
}

// Same cookie but for its expiry: the server's sliding sessions send one at every answer.
bool memeSaufExpiration(const Temoin &a, const Temoin &b)
{
    return a.nom == b.nom && a.valeur == b.valeur && a.domaine == b.domaine && a.chemin == b.chemin
        && a.securise == b.securise;
}

} // namespace

bool Temoin::vivant() const
{
    return expireLe > maintenant();
}

std::optional<Temoin> Temoin::depuisJson(const QJsonObject &objet)
{
    const QString nom = json::texteBrut(objet.value(QStringLiteral("nom"))).value_or(QString());
    const QString valeur = json::texteBrut(objet.value(QStringLiteral("valeur"))).value_or(QString());
    const auto expireLe = lireIso8601(json::texteBrut(objet.value(QStringLiteral("expire_le"))).value_or(QString()));
    // A file written by hand, or by an older program, may hold what ranger() refuses.
    if (nom.isEmpty() || valeur.isEmpty() || !expireLe || !temoinSain(nom, valeur))
        return std::nullopt;
    const QJsonValue securise = objet.value(QStringLiteral("securise"));
    return Temoin{
        .nom = nom,
        .valeur = valeur,
        .expireLe = *expireLe,
        .domaine = json::texteBrut(objet.value(QStringLiteral("domaine"))).value_or(QString()),
        .chemin = json::texteBrut(objet.value(QStringLiteral("chemin"))).value_or(QStringLiteral("/")),
        .securise = !(securise.isBool() && !securise.toBool()),
    };
}

QJsonObject Temoin::versJson() const
{
    return {{clesTemoin[0], nom},     {clesTemoin[1], valeur}, {clesTemoin[2], ecrireIso8601(expireLe)},
            {clesTemoin[3], domaine}, {clesTemoin[4], chemin}, {clesTemoin[5], securise}};
}

Reprise Reprise::depuisJson(const QJsonObject &objet)
{
    return {
        .typeCompte = json::texte(objet.value(clesReprise[0])),
        .libelleEspace = json::texte(objet.value(clesReprise[1])),
        .dernierMembreId = json::texte(objet.value(clesReprise[2])),
        .dernierMembrePrenom = json::texte(objet.value(clesReprise[3])),
        .referenceVue = json::texte(objet.value(clesReprise[4])),
    };
}

QJsonObject Reprise::versJson() const
{
    return {{clesReprise[0], ouNul(typeCompte)},
            {clesReprise[1], ouNul(libelleEspace)},
            {clesReprise[2], ouNul(dernierMembreId)},
            {clesReprise[3], ouNul(dernierMembrePrenom)},
            {clesReprise[4], ouNul(referenceVue)}};
}

Entrepot::Entrepot()
    : Entrepot(repertoireDonnees())
{
}

Entrepot::Entrepot(const QString &repertoire, Retrecissement retrecir)
    : m_fichier(repertoire.isEmpty() ? QString()
                                     : QDir::toNativeSeparators(QDir(repertoire).filePath(nomFichier))),
      m_retrecir(std::move(retrecir))
{
    m_minuterie.setSingleShot(true);
    m_minuterie.setInterval(delaiSauvegarde);
    QObject::connect(&m_minuterie, &QTimer::timeout, &m_minuterie, [this] { enregistrer(); });
}

Entrepot::~Entrepot()
{
    if (sauvegardeEnAttente())
        enregistrer();
}

bool Entrepot::retrecirAuProprietaire(QFileDevice &fichier)
{
    return fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void Entrepot::charger()
{
    if (m_charge)
        return;
    m_charge = true;
    if (m_fichier.isEmpty())
        return;
    // A file planted in its place (a link, a FIFO, someone else's) is not read, and is replaced at the
    // next save; the file is left as it is until then.
    const prive::ResultatLecture lu = prive::lireFichier(m_fichier, tailleMaximale);
    if (lu.issue == prive::Lecture::absent)
        return;
    if (lu.issue != prive::Lecture::lu) {
        oublierTout();
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texteLu = utf8.decode(lu.contenu);
    QJsonParseError erreur;
    const QJsonDocument document = QJsonDocument::fromJson(texteLu.toUtf8(), &erreur);
    if (utf8.hasError() || erreur.error != QJsonParseError::NoError) {
        oublierTout();
        return;
    }
    if (!document.isObject())
        return;
    const QJsonObject racine = document.object();
    const Instant instant = maintenant();
    for (const QJsonObject &objet : json::listeDeCartes(racine.value(QStringLiteral("temoins")))) {
        const std::optional<Temoin> temoin = Temoin::depuisJson(objet);
        if (temoin && temoin->expireLe > instant && domaineChargeable(temoin->domaine))
            m_temoins.append(*temoin);
    }
    const QJsonValue repriseLue = racine.value(QStringLiteral("reprise"));
    if (repriseLue.isObject())
        m_reprise = Reprise::depuisJson(repriseLue.toObject());
}

bool Entrepot::vider()
{
    m_temoins.clear();
    m_reprise = Reprise{};
    m_minuterie.stop();
    m_changementsEnAttente = false;
    m_expirationsEnAttente = false;
    return m_fichier.isEmpty() || !QFile::exists(m_fichier) || QFile::remove(m_fichier);
}

void Entrepot::oublierTout()
{
    m_temoins.clear();
    m_reprise = Reprise{};
}

void Entrepot::programmer()
{
    m_changementsEnAttente = true;
    // Without an application object no timer can run (a fuzzing harness): the jar's end writes it.
    if (QCoreApplication::instance() && !m_minuterie.isActive())
        m_minuterie.start();
}

void Entrepot::noterReferenceVue(const std::optional<QString> &reference)
{
    if (m_reprise.referenceVue == reference)
        return;
    m_reprise.referenceVue = reference;
    programmer();
}

void Entrepot::noterEspaceOuvert(const QString &typeCompte, const QString &libelleEspace)
{
    const Reprise avant = m_reprise;
    m_reprise.typeCompte = typeCompte;
    m_reprise.libelleEspace = libelleEspace;
    if (m_reprise != avant)
        programmer();
}

void Entrepot::noterMembreConnecte(const QString &id, const QString &prenom)
{
    const Reprise avant = m_reprise;
    m_reprise.dernierMembreId = id;
    m_reprise.dernierMembrePrenom = prenom;
    if (m_reprise != avant)
        programmer();
}

QByteArray Entrepot::instantane() const
{
    QByteArray temoins = "[";
    for (const Temoin &temoin : m_temoins) {
        if (temoins.size() > 1)
            temoins += ',';
        temoins += objetSelonCles(temoin.versJson(), clesTemoin);
    }
    temoins += ']';
    return "{\"temoins\":" + temoins + ",\"reprise\":" + objetSelonCles(m_reprise.versJson(), clesReprise) + '}';
}

// The file holds session cookies: owner-only from its first byte where the file system keeps Unix
// permissions, and replaced whole through a rename. A save that fails leaves the old file, or none.
bool Entrepot::enregistrer()
{
    m_minuterie.stop();
    m_changementsEnAttente = false;
    m_expirationsEnAttente = false;
    if (m_fichier.isEmpty())
        return false;
    return prive::remplacerFichier(m_fichier, instantane(), m_retrecir);
}

void Entrepot::ranger(const QUrl &adresse, const QList<QByteArray> &enTetesSetCookie, const QString &hoteAttendu)
{
    const Instant instant = maintenant();
    bool change = false;
    bool expirations = false;
    for (const QByteArray &brut : enTetesSetCookie) {
        const std::optional<SetCookie> lu = lireSetCookie(brut, adresse.host(), instant);
        if (!lu || !temoinSain(lu->nom, lu->valeur) || !domaineCouvre(lu->domaine, hoteAttendu))
            continue;
        const auto memeNom = [&lu](const Temoin &t) { return t.nom == lu->nom; };
        if (!lu->expiration || *lu->expiration <= instant) {
            // A cookie without expiry is never kept, and removes nothing either.
            if (!lu->valeur.isEmpty() && !lu->expiration)
                continue;
            change |= m_temoins.removeIf(memeNom) > 0;
            continue;
        }
        Temoin temoin{.nom = lu->nom,
                      .valeur = lu->valeur,
                      .expireLe = *lu->expiration,
                      .domaine = lu->domaine,
                      .chemin = lu->chemin.isEmpty() ? QStringLiteral("/") : lu->chemin,
                      .securise = lu->securise};
        const auto meme = std::find_if(m_temoins.begin(), m_temoins.end(), memeNom);
        if (meme != m_temoins.end()) {
            if (memeSaufExpiration(*meme, temoin))
                expirations |= meme->expireLe != temoin.expireLe;
            else
                change = true;
            *meme = std::move(temoin);
        } else {
            m_temoins.append(std::move(temoin));
            change = true;
        }
    }
    // A later expiry alone waits for the next real change, or for the jar's end.
    if (change)
        programmer();
    else if (expirations)
        m_expirationsEnAttente = true;
}

std::optional<QString> Entrepot::enTeteCookie(const QUrl &adresse, bool securise) const
{
    const QString hote = adresse.host();
    // An empty path goes out on the wire as "/".
    const QString chemin = adresse.path(QUrl::FullyEncoded).isEmpty() ? QStringLiteral("/")
                                                                       : adresse.path(QUrl::FullyEncoded);
    QStringList paires;
    for (const Temoin &temoin : m_temoins) {
        if (temoin.vivant() && (!temoin.securise || securise) && domaineCouvre(temoin.domaine, hote)
            && chemin.startsWith(temoin.chemin) && temoinSain(temoin.nom, temoin.valeur))
            paires.append(temoin.nom + u'=' + temoin.valeur);
    }
    if (paires.isEmpty())
        return std::nullopt;
    return paires.join(QStringLiteral("; "));
}

QStringList candidatsDonnees()
{
    QStringList bases;
    for (const char *variable : {"APPDATA", "USERPROFILE"}) {
        const QString valeur = qEnvironmentVariable(variable);
        if (!valeur.isEmpty())
            bases.append(valeur);
    }
#ifndef Q_OS_WIN
    // Where APPDATA and USERPROFILE are normally unset, the platform's own place comes before the current directory.
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!donnees.isEmpty())
        bases.append(donnees);
#endif
    bases.append(QDir::currentPath());
    QStringList candidats;
    for (const QString &base : bases)
        candidats.append(QDir::toNativeSeparators(QDir(base).filePath(nomDossier)));
    return candidats;
}

QString repertoireDonnees()
{
    for (const QString &candidat : candidatsDonnees()) {
        if (ecrivable(candidat))
            return candidat;
    }
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(QDir::tempPath());
#else
    // Never the shared temporary directory itself, where another user could plant the session file
    // or the lock: a folder of the user's alone, else nothing kept on disk.
    if (const std::optional<QString> prive = prive::dossierPrive()) {
        const QString secours = QDir(*prive).filePath(nomDossier);
        if (prive::dossierFerme(secours) && ecrivable(secours))
            return secours;
    }
    return QString();
#endif
}
