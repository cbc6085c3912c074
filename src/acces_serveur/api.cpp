#include "acces_serveur/api.h"

#include "acces_serveur/api_echange.h"
#include "acces_serveur/corps_json.h"
#include "acces_serveur/autorites_windows.h"
#include "secrets/ecrasement.h"
#include "acces_serveur/politique_certificats.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QByteArray agentUtilisateur = QByteArrayLiteral("VELMARIN-Natif/4.0.1 (Android, Windows)");
const QString libelleAppareil = QStringLiteral("PC VELMARIN");
constexpr int redirectionsMax = 5;
constexpr int portHttps = 443;

QString sansBarresFinales(QString base)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// Scrubs a request's body when the frame that holds it ends, if no one else holds it by then:
// the last of the call's frames and of the device Qt reads does it.
class EcraserCorps
{
public:
    explicit EcraserCorps(std::optional<QByteArray> &corps) : m_corps(corps) {}
    ~EcraserCorps()
    {
        if (m_corps)
            ecraserOctets(*m_corps);
    }
    EcraserCorps(const EcraserCorps &) = delete;
    EcraserCorps &operator=(const EcraserCorps &) = delete;

private:
    std::optional<QByteArray> &m_corps;
};

// The body of one request as Qt reads it: a device over the body's own allocation (Qt's own way,
// from a QByteArray, would keep a second reference out of our hands), owned by the reply and
// scrubbed with it when it is the body's last holder. What Qt copies from it to send it (a copy
// for its network thread, the TLS socket's buffer) is Qt's own and is freed unscrubbed.
class CorpsEnvoye : public QBuffer
{
public:
    explicit CorpsEnvoye(const QByteArray &corps) : m_corps(corps)
    {
        setBuffer(&m_corps);
        open(QIODevice::ReadOnly);
    }
    ~CorpsEnvoye() override
    {
        close();
        ecraserOctets(m_corps);
    }

private:
    QByteArray m_corps;
};

QNetworkReply *envoyerAvecCorps(QNetworkAccessManager &http, const QNetworkRequest &requete, const QByteArray &methode,
                                const QByteArray &corps)
{
    auto *appareil = new CorpsEnvoye(corps);
    QNetworkReply *reponse = http.sendCustomRequest(requete, methode, appareil);
    appareil->setParent(reponse);
    return reponse;
}

std::unique_ptr<QNetworkAccessManager> nouveauGestionnaire()
{
    auto http = std::make_unique<QNetworkAccessManager>();
    http->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return http;
}

bool estRedirection(int statut)
{
    return statut == 301 || statut == 302 || statut == 303 || statut == 307 || statut == 308;
}

// Schannel reports a chain ending at an extra authority as an unknown one: such a chain is let
// through when Windows builds it up to one of them (autorites_windows.h).
void accepterLesAutorites(QNetworkReply *reponse, const QList<QSslCertificate> &autorites)
{
#ifdef Q_OS_WIN
    if (autorites.isEmpty())
        return;
    QObject::connect(reponse, &QNetworkReply::sslErrors, reponse, [reponse, autorites](const QList<QSslError> &erreurs) {
        if (seulementUneAutoriteInconnue(erreurs)
            && chaineAttacheeAuxAutorites(reponse->sslConfiguration().peerCertificateChain(), autorites))
            reponse->ignoreSslErrors(erreurs);
    });
#else
    Q_UNUSED(reponse);
    Q_UNUSED(autorites);
#endif
}

} // namespace

ReglagesClient ReglagesClient::depuisEnvironnement()
{
    ReglagesClient reglages;
    const QString site = qEnvironmentVariable("VELMARIN_SITE").trimmed();
    reglages.base = site.isEmpty() ? QStringLiteral(VELMARIN_SITE_DEFAUT) : site;
    const QString fichier = qEnvironmentVariable("VELMARIN_CERTIFICATS");
    if (!fichier.isEmpty())
        reglages.autorites = QSslCertificate::fromPath(fichier, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    return reglages;
}

QSslConfiguration configurationTls(const QList<QSslCertificate> &autorites)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
#ifdef Q_OS_WIN
    Q_UNUSED(autorites);
#else
    if (!autorites.isEmpty()) {
        // Setting a CA list replaces the system's on-demand store: name the system's CAs explicitly
        // so that they stay trusted next to the extra ones. Reading them is slow; the store does
        // not change while the program runs.
        static const QList<QSslCertificate> systeme = QSslConfiguration::systemCaCertificates();
        configuration.setCaCertificates(systeme + autorites);
    }
#endif
    return configuration;
}

ClientVelmarin::ClientVelmarin()
    : ClientVelmarin(ReglagesClient::depuisEnvironnement())
{
}

ClientVelmarin::ClientVelmarin(ReglagesClient reglages)
    : m_base(sansBarresFinales(reglages.base)),
      m_hoteAttendu(QUrl(m_base).host()),
      m_portAttendu(QUrl(m_base).port(portHttps)),
      m_baseSecurisee(QUrl(m_base).scheme() == u"https"),
      m_delais(reglages.delais),
      m_autorites(reglages.autorites),
      m_entrepot(reglages.repertoire ? std::make_unique<Entrepot>(*reglages.repertoire) : std::make_unique<Entrepot>()),
      m_http(nouveauGestionnaire())
{
}

ClientVelmarin::~ClientVelmarin()
{
    // Awaiting calls end here, while every member is still alive.
    fermer();
}

void ClientVelmarin::fermer()
{
    m_ferme = true;
    // Each aborted call resumes at once and removes its own reply: walk a copy.
    const QList<QPointer<QNetworkReply>> enCours = m_enCours;
    for (const QPointer<QNetworkReply> &reponse : enCours)
        if (reponse && !reponse->isFinished())
            reponse->abort();
    m_http->clearConnectionCache();
    for (const auto &reserve : m_reserves)
        reserve->clearConnectionCache();
}

// The same origin as the base: scheme, host and port, a port left out being https's own.
// Clearing the old manager's cache would stop its thread and wait for it, on the window's thread,
// while that thread may be waiting for the window's (a handshake it reports): a new one is made
// instead, and the old one goes later, when none of our replies is left on it.
void ClientVelmarin::retirerGestionnaire()
{
    m_retraites.push_back(std::exchange(m_http, nouveauGestionnaire()));
    for (auto &reserve : m_reserves)
        m_retraites.push_back(std::move(reserve));
    m_reserves.clear();
}

void ClientVelmarin::libererRetraites()
{
    std::erase_if(m_retraites, [this](std::unique_ptr<QNetworkAccessManager> &ancien) {
        const bool occupe = std::any_of(m_enCours.cbegin(), m_enCours.cend(), [&ancien](const QPointer<QNetworkReply> &r) {
            return r && r->manager() == ancien.get();
        });
        if (occupe)
            return false;
        // Later: this may run inside a signal of one of its replies.
        ancien.release()->deleteLater();
        return true;
    });
}

bool ClientVelmarin::estActuel(const QNetworkAccessManager *gestionnaire) const
{
    return gestionnaire == m_http.get()
        || std::any_of(m_reserves.cbegin(), m_reserves.cend(),
                       [gestionnaire](const std::unique_ptr<QNetworkAccessManager> &r) { return r.get() == gestionnaire; });
}

int ClientVelmarin::appelsSur(const QNetworkAccessManager *gestionnaire, bool ouverturesComprises) const
{
    return int(std::count_if(m_enCours.cbegin(), m_enCours.cend(), [&](const QPointer<QNetworkReply> &r) {
        return r && r->manager() == gestionnaire && (ouverturesComprises || !m_ouvertures.contains(r.data()));
    }));
}

// Qt hands a connection whose handshake ends to whichever request of its manager waits then, and
// says `encrypted` to that one only: in a manager where another connection comes free first and takes
// the waiting requests, the new connection ends its handshake unjudged, and a later request may ride
// it. So each connection opened ahead is the one connection of a manager of its own, whose only
// request is the one that opens it: its handshake is always given to that request, or to a call sent
// to that manager meanwhile, and judged either way.
void ClientVelmarin::ouvrirConnexionsDAvance(int nombre)
{
    if (m_ferme || !m_baseSecurisee || hoteAttendu().isEmpty() || nombre <= 0)
        return;
    // Qt's own scheme for a connection with no request (same host and port as the base's requests).
    QUrl adresse;
    adresse.setScheme(QStringLiteral("preconnect-https"));
    adresse.setHost(hoteAttendu());
    adresse.setPort(m_portAttendu);
    QNetworkRequest requete(adresse);
    requete.setSslConfiguration(tls());
    requete.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    while (int(m_reserves.size()) < nombre)
        m_reserves.push_back(nouveauGestionnaire());
    for (int i = 0; i < nombre; ++i) {
        // Only to a manager none of our requests uses: one already holding its connection, idle,
        // hands it this request at once and nothing is opened; one whose connection is busy, or
        // still being set up, would open a second connection beside it, which the first, come
        // free, could leave unjudged.
        if (appelsSur(m_reserves[i].get(), true) > 0)
            continue;
        QNetworkReply *reponse = m_reserves[i]->get(requete);
        m_enCours.append(reponse);
        m_ouvertures.append(reponse);
        accepterLesAutorites(reponse, m_autorites);
        // The network thread waits while this runs (a blocking report): a refused connection is cut,
        // and every manager left, before any request can be given to it.
        QObject::connect(reponse, &QNetworkReply::encrypted, reponse, [this, reponse] {
            if (faiblesseDeLaChaine(reponse->sslConfiguration().peerCertificateChain(), m_autorites) == Faiblesse::aucune)
                return;
            if (estActuel(reponse->manager()))
                retirerGestionnaire();
            reponse->abort();
        });
        QObject::connect(reponse, &QNetworkReply::finished, reponse, [this, reponse] {
            m_enCours.removeAll(reponse);
            m_ouvertures.removeAll(reponse);
            libererRetraites();
            reponse->deleteLater();
        });
        // A handshake that never ends must not hold a manager that has been left.
        QTimer::singleShot(m_delais.connexion, reponse, [reponse] { reponse->abort(); });
    }
}

QNetworkAccessManager &ClientVelmarin::gestionnairePourUnAppel()
{
    // A manager none of our requests uses, the main one first; else one whose only request opens its
    // connection (a call sent there takes that connection, judged); else the main one.
    if (appelsSur(m_http.get(), true) == 0)
        return *m_http;
    for (const auto &reserve : m_reserves)
        if (appelsSur(reserve.get(), true) == 0)
            return *reserve;
    for (const auto &reserve : m_reserves)
        if (appelsSur(reserve.get(), false) == 0)
            return *reserve;
    return *m_http;
}

bool ClientVelmarin::memeHote(const QUrl &adresse) const
{
    return adresse.isValid() && !hoteAttendu().isEmpty() && adresse.scheme() == u"https"
        && adresse.host() == hoteAttendu() && adresse.port(portHttps) == m_portAttendu;
}

const QSslConfiguration &ClientVelmarin::tls()
{
    if (!m_tls)
        m_tls = configurationTls(m_autorites);
    return *m_tls;
}

std::chrono::milliseconds ClientVelmarin::limite(std::chrono::milliseconds nominale) const
{
    const double echelonnee = std::round(double(nominale.count()) * m_delais.echelle);
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(std::isfinite(echelonnee) ? echelonnee : 1)));
}

QCoro::Task<QJsonObject> ClientVelmarin::get(QString chemin, std::optional<std::chrono::milliseconds> delai,
                                             std::optional<int> essais)
{
    return envoyer("GET", std::move(chemin), limite(delai.value_or(30s)), std::nullopt, essais.value_or(1));
}

QCoro::Task<QJsonObject> ClientVelmarin::post(QString chemin, std::optional<QJsonObject> corps)
{
    const QByteArray octets = QJsonDocument(corps.value_or(QJsonObject{})).toJson(QJsonDocument::Compact);
    return envoyer("POST", std::move(chemin), limite(30s), octets);
}

QCoro::Task<QJsonObject> ClientVelmarin::version()
{
    return envoyer("GET", QStringLiteral("/api/version"), limite(10s), std::nullopt, 2);
}

QCoro::Task<QJsonObject> ClientVelmarin::typesDeCompte()
{
    return envoyer("GET", QStringLiteral("/api/acces/types"), limite(10s), std::nullopt, 2);
}

QCoro::Task<QJsonObject> ClientVelmarin::ouvrirEspace(QString codeEspace, bool seSouvenir, QString typeCompte)
{
    return envoyer("POST", QStringLiteral("/api/acces/espace"), limite(30s),
                   objetOrdonne({{QStringLiteral("type_compte"), typeCompte},
                                 {QStringLiteral("code_espace"), codeEspace},
                                 {QStringLiteral("se_souvenir"), seSouvenir},
                                 {QStringLiteral("libelle_appareil"), libelleAppareil}}));
}

QCoro::Task<QJsonObject> ClientVelmarin::typeCodeMembre(QString membreId)
{
    return envoyer("POST", QStringLiteral("/api/acces/type-code-membre"), limite(30s),
                   objetOrdonne({{QStringLiteral("membre_id"), membreId}}));
}

QCoro::Task<QJsonObject> ClientVelmarin::connecterMembre(TexteSecret codePersonnel, QString membreId)
{
    QByteArray corps = objetOrdonne({{QStringLiteral("membre_id"), membreId},
                                     {QStringLiteral("code_personnel"), codePersonnel.texte()}});
    // Before anything is awaited: from here the body is the code's one copy.
    codePersonnel.effacer();
    return envoyer("POST", QStringLiteral("/api/acces/connexion-membre"), limite(30s), std::move(corps));
}

QCoro::Task<QJsonObject> ClientVelmarin::etat()
{
    return envoyer("GET", QStringLiteral("/api/etat"), limite(30s), std::nullopt);
}

QCoro::Task<QJsonObject> ClientVelmarin::marche()
{
    return envoyer("GET", QStringLiteral("/api/marche"), limite(15s), std::nullopt);
}

QCoro::Task<QJsonObject> ClientVelmarin::carte()
{
    return envoyer("GET", QStringLiteral("/api/carte"), limite(15s), std::nullopt);
}

QCoro::Task<QJsonObject> ClientVelmarin::revelerCarte(TexteSecret pin)
{
    QByteArray corps = objetOrdonne({{QStringLiteral("pin"), pin.texte()}});
    pin.effacer();
    return envoyer("POST", QStringLiteral("/api/carte/reveler"), limite(30s), std::move(corps));
}

QCoro::Task<QJsonObject> ClientVelmarin::deconnecter()
{
    return envoyer("POST", QStringLiteral("/api/deconnexion"), limite(30s), QByteArray("{}"));
}

QCoro::Task<QJsonObject> ClientVelmarin::envoyer(QByteArray methode, QString chemin, std::chrono::milliseconds delai,
                                                 std::optional<QByteArray> corps, int essais)
{
    // Kept for a redirect that sends it again (307, 308), scrubbed once the call ends, a call refused
    // before anything is sent included.
    const EcraserCorps effacerCorps(corps);
    if (!m_baseSecurisee)
        throw ErreurApi(messages::baseNonSecurisee(m_base), false);
    const QString texte = m_base + chemin;
    const QUrl adresse(texte);
    if (!memeHote(adresse))
        throw ErreurApi(QStringLiteral("Adresse refusée : ") + (adresse.isValid() ? adresse.toString() : texte), false);
    const int n = std::max(1, essais);
    for (int essai = 1;; ++essai) {
        try {
            co_return co_await tenter(methode, adresse, corps, delai);
        } catch (const ErreurApi &erreur) {
            if (methode != "GET" || !erreur.reessayable() || essai >= n || m_ferme)
                throw;
        }
    }
}

QCoro::Task<QJsonObject> ClientVelmarin::tenter(QByteArray methode, QUrl adresse, std::optional<QByteArray> corps,
                                                std::chrono::milliseconds delai)
{
    const EcraserCorps effacerCorps(corps);
    for (int saut = 0;; ++saut) {
        ReponseBrute reponse = co_await echanger(methode, adresse, corps, delai);
        // The answer's bytes (a card number, for one) go once read, whatever becomes of them.
        const EcraserALaSortie effacerReponse(reponse.corps);
        // Its cookies are already recorded (echanger).
        if (!estRedirection(reponse.statut))
            co_return lireReponse(reponse.statut, reponse.corps);
        const QUrl cible = adresse.resolved(QUrl(QString::fromUtf8(reponse.location)));
        if (reponse.location.isEmpty() || !cible.isValid())
            throw ErreurApi(messages::redirectionIllisible(), false);
        // Refused before anything is sent there, and that answer's cookies are not kept. Another
        // port of the same host is another server as far as trust goes.
        if (cible.scheme() != u"https")
            throw ErreurApi(messages::nonSecurise(), false);
        if (!memeHote(cible))
            throw ErreurApi(messages::autreDomaine(), false);
        m_entrepot->ranger(adresse, reponse.temoins, hoteAttendu());
        if (saut >= redirectionsMax)
            throw ErreurApi(messages::tropDeRedirections(), false);
        if (reponse.statut == 303 || ((reponse.statut == 301 || reponse.statut == 302) && methode == "POST")) {
            methode = "GET";
            corps.reset();
        }
        adresse = cible;
    }
}

QCoro::Task<ReponseBrute> ClientVelmarin::echanger(QByteArray methode, QUrl adresse, std::optional<QByteArray> corps,
                                                   std::chrono::milliseconds delai)
{
    const EcraserCorps effacerCorps(corps);
    if (m_ferme)
        throw ErreurApi(messages::ferme(), false);

    QNetworkRequest requete(adresse);
    requete.setSslConfiguration(tls());
    // Over HTTP/2 Qt writes a request on a connection whose chain no one was told of, so the
    // floor could not stop it; the site needs nothing of HTTP/2.
    requete.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A compressed answer is judged by its decoded size against the client's own limit (Surveillance),
    // like any other: Qt's ratio check would cut a bomb short and hand over what it had decoded.
    requete.setDecompressedSafetyCheckThreshold(-1);
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    requete.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    requete.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    requete.setHeader(QNetworkRequest::UserAgentHeader, agentUtilisateur);
    requete.setRawHeader("accept", "application/json");
    if (const std::optional<QString> temoins = m_entrepot->enTeteCookie(adresse, adresse.scheme() == u"https"))
        requete.setRawHeader("cookie", temoins->toUtf8());
    if (corps) {
        requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
        requete.setHeader(QNetworkRequest::ContentLengthHeader, corps->size());
    }

    // Deleted later, never while awaited; aborted by the watchdog or fermer().
    QNetworkAccessManager &http = gestionnairePourUnAppel();
    const std::unique_ptr<QNetworkReply, SuppressionDifferee> reponse(
        methode == "GET" ? http.get(requete) : envoyerAvecCorps(http, requete, methode, corps.value_or(QByteArray())));
    m_enCours.append(reponse.get());
    // The client's own floor for the server's chain, on every platform (politique_certificats.h).
    const GardeCertificats garde(*reponse, m_autorites);
    accepterLesAutorites(reponse.get(), m_autorites);
    // An answer's cookies are recorded as soon as its head arrives, whatever becomes of its body; a
    // redirect's wait until its target has been checked (tenter).
    Surveillance surveillance(*reponse, std::min(m_delais.connexion, delai), delai,
                              [this, adresse](int statut, const QList<QByteArray> &temoins) {
                                  if (!estRedirection(statut))
                                      m_entrepot->ranger(adresse, temoins, hoteAttendu());
                              });
    co_await FinDe{reponse.get()};
    m_enCours.removeAll(reponse.get());
    if (garde.refusee()) {
        // Qt may have opened other connections to that server ahead, which no request has judged
        // (politique_certificats.h): none of them may carry a later request, so later calls go
        // through a manager of their own.
        if (estActuel(reponse->manager()))
            retirerGestionnaire();
        libererRetraites();
        throw ErreurApi(messages::tls(), true);
    }
    libererRetraites();
    co_return surveillance.issue(m_delais.connexion <= delai);
}
