/*
 * Runs a small HTTPS server in the test's event loop and answers from scripts. The test fills
 * routes through chained setters, which act on the last answer in the route's list. A connection
 * that finishes its handshake gets a buffer, where bytes gather until one whole request is there
 * to be recorded, matched to a route and answered, at once or from a timer. The buffer map is also
 * state: a socket without an entry has had its request, and its further bytes are dropped. A
 * second, plain TCP server leaves handshakes unanswered.
 */
#include "site_de_test.h"

#include <QJsonDocument>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace {

// A request larger than this is a fault of the test itself; the connection is dropped.
constexpr qsizetype tailleMaxRequete = 64 * 1024 * 1024;

// Builds the map key for both route() and lire(), which must agree on it. The method is folded to
// upper case and the path kept as is: "get" and "/api/version" give "GET /api/version".
QString cleDeRoute(const QByteArray &methode, const QByteArray &chemin)
{
    return QString::fromLatin1(methode.toUpper()) + u' ' + QString::fromUtf8(chemin);
}

QByteArray raison(int statut)
{
    switch (statut) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Statut";
    }
}

// Parses the head of a request; false when it is not HTTP.
bool lireEntete(const QByteArray &tete, RequeteRecue &requete)
{
    const QList<QByteArray> lignes = tete.split('\n');
    const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
    if (premiere.size() != 3 || !premiere[2].startsWith("HTTP/"))
        return false;
    requete.methode = premiere[0];
    requete.cible = premiere[1];
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QByteArray ligne = lignes[i].trimmed();
        const qsizetype deuxPoints = ligne.indexOf(':');
        if (deuxPoints > 0)
            requete.enTetes.append({ligne.left(deuxPoints).trimmed(), ligne.mid(deuxPoints + 1).trimmed()});
    }
    return true;
}

// The rank of a connection among those the site accepted, kept on its socket.
constexpr char proprieteRang[] = "velmarin_rang";

void preparerSocket(QAbstractSocket *socket)
{
    // Turns off Nagle's algorithm, so small writes leave without waiting for an acknowledgement,
    // which would skew timings.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

} // namespace

// ---- RequeteRecue

QByteArray RequeteRecue::chemin() const
{
    const qsizetype question = cible.indexOf('?');
    return question < 0 ? cible : cible.left(question);
}

QByteArray RequeteRecue::enTete(QByteArrayView nom) const
{
    for (const auto &[n, valeur] : enTetes)
        if (n.compare(nom, Qt::CaseInsensitive) == 0)
            return valeur;
    return {};
}

bool RequeteRecue::aEnTete(QByteArrayView nom) const
{
    for (const auto &paire : enTetes)
        if (paire.first.compare(nom, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QByteArray> RequeteRecue::valeurs(QByteArrayView nom) const
{
    QList<QByteArray> resultat;
    for (const auto &[n, valeur] : enTetes)
        if (n.compare(nom, Qt::CaseInsensitive) == 0)
            resultat.append(valeur);
    return resultat;
}

// ---- Route

Route &Route::statut(int code)
{
    // last() is valid from the start: a new Route already holds one default answer, and the list
    // never shrinks.
    m_reponses.last().statut = code;
    return *this;
}

// Appends without replacing: a name given twice goes out as two header lines, in call order.
// temoin() relies on this.
Route &Route::enTete(const QByteArray &nom, const QByteArray &valeur)
{
    m_reponses.last().enTetes.append({nom, valeur});
    return *this;
}

Route &Route::temoin(const QByteArray &valeur)
{
    return enTete("Set-Cookie", valeur);
}

Route &Route::corps(const QByteArray &octets)
{
    m_reponses.last().corps = octets;
    return *this;
}

// Adds its own Content-Type line, so setting that header through enTete() as well would send it
// twice.
Route &Route::corps(const QJsonObject &objet)
{
    enTete("Content-Type", "application/json; charset=utf-8");
    return corps(QJsonDocument(objet).toJson(QJsonDocument::Compact));
}

Route &Route::corps(const QJsonArray &tableau)
{
    enTete("Content-Type", "application/json; charset=utf-8");
    return corps(QJsonDocument(tableau).toJson(QJsonDocument::Compact));
}

Route &Route::delai(std::chrono::milliseconds attente)
{
    m_reponses.last().delai = attente;
    return *this;
}

Route &Route::corpsDiffere(std::chrono::milliseconds attente)
{
    m_reponses.last().delaiCorps = attente;
    return *this;
}

Route &Route::redirection(const QString &adresse, int code)
{
    statut(code);
    return enTete("Location", adresse.toUtf8());
}

Route &Route::coupee()
{
    m_reponses.last().forme = ReponseScriptee::Forme::coupee;
    return *this;
}

Route &Route::muette()
{
    m_reponses.last().forme = ReponseScriptee::Forme::muette;
    return *this;
}

Route &Route::ensuite()
{
    m_reponses.append(ReponseScriptee{});
    return *this;
}

ReponseScriptee Route::suivante()
{
    // With two answers, successive calls give ranks 0, 1, 1, 1. The count keeps growing past the
    // end, which matters for answers added late: after three calls on a single answer, adding two
    // more makes the next rank min(3, 2) = 2, so rank 1 is not served.
    const qsizetype rang = qMin(m_servies, m_reponses.size() - 1);
    ++m_servies;
    // Returned by value, so a delayed answer keeps its content if the test changes the route
    // meanwhile.
    return m_reponses[rang];
}

// ---- SiteDeTest

SiteDeTest::SiteDeTest(const QString &hote, Certificat certificat)
    : SiteDeTest(hote,
                 certificat == Certificat::reconnu ? CertificatsDeTest::instance().serveur()
                                                   : CertificatsDeTest::instance().serveurInconnu(),
                 {})
{
}

SiteDeTest::SiteDeTest(const QString &hote, const IdentiteServeur &identite, const QList<QSslCertificate> &intermediaires,
                       QSsl::SslProtocol protocole)
    : m_hote(hote), m_serveur(std::make_unique<QSslServer>())
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setProtocol(protocole);
    configuration.setLocalCertificateChain(QList<QSslCertificate>{identite.certificat} + intermediaires);
    configuration.setPrivateKey(identite.cle);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_serveur->setSslConfiguration(configuration);

    // Fires as a handshake starts, so attempts the client later refuses are counted too. The rank
    // is stored after the increment, hence 1 for the first, and lire() copies it into each
    // request.
    connect(m_serveur.get(), &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) {
        ++m_connexions;
        preparerSocket(socket);
        socket->setProperty(proprieteRang, m_connexions);
        connect(socket, &QSslSocket::encrypted, this, [this] { ++m_chiffrees; });
        connect(socket, &QAbstractSocket::disconnected, this, [this] { ++m_fermees; });
    });
    // Sockets reach this queue once encrypted, and QSslServer creates them as QSslSocket, which
    // makes the cast valid. The loop empties the queue because several may be waiting.
    connect(m_serveur.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_serveur->nextPendingConnection())
            accueillir(static_cast<QSslSocket *>(socket));
    });
    // Listens last, when the TLS settings and handlers are in place. Port 0 lets the system choose
    // a free one, read back by port().
    m_serveur->listen(QHostAddress::LocalHost, 0);
}

SiteDeTest::~SiteDeTest() = default;

bool SiteDeTest::enEcoute() const
{
    return m_serveur->isListening();
}

quint16 SiteDeTest::port() const
{
    return m_serveur->serverPort();
}

QString SiteDeTest::adresse() const
{
    return QStringLiteral("https://%1:%2").arg(m_hote).arg(port());
}

Route &SiteDeTest::route(const QByteArray &methode, const QString &chemin)
{
    // operator[] creates a missing route with its default answer, so merely calling this turns a
    // 404 into an empty 200.
    return m_routes[cleDeRoute(methode, chemin.toUtf8())];
}

QList<RequeteRecue> SiteDeTest::requetes(const QByteArray &chemin) const
{
    QList<RequeteRecue> resultat;
    for (const RequeteRecue &requete : m_requetes)
        if (requete.chemin() == chemin)
            resultat.append(requete);
    return resultat;
}

QList<QSslCertificate> SiteDeTest::autorites()
{
    return CertificatsDeTest::instance().autorites();
}

QString SiteDeTest::fichierAutorite()
{
    return CertificatsDeTest::instance().fichierAutorite();
}

void SiteDeTest::accueillir(QSslSocket *socket)
{
    socket->setParent(this);
    // The entry must exist before the first read, since lire() ignores a socket that has none.
    m_tampons.insert(socket, {});
    connect(socket, &QIODevice::readyRead, this, [this, socket] { lire(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
        m_tampons.remove(socket);
        socket->deleteLater();
    });
    // Bytes decrypted before readyRead was connected raise no new signal; without this check, a
    // request sent right after the handshake could wait forever.
    if (socket->bytesAvailable() > 0)
        lire(socket);
}

void SiteDeTest::servir(const IdentiteServeur &identite, const QList<QSslCertificate> &intermediaires)
{
    // Starts from the current settings, so the protocol choice and an ALPN offer survive the
    // change of certificate.
    QSslConfiguration configuration = m_serveur->sslConfiguration();
    configuration.setLocalCertificateChain(QList<QSslCertificate>{identite.certificat} + intermediaires);
    configuration.setPrivateKey(identite.cle);
    m_serveur->setSslConfiguration(configuration);
}

void SiteDeTest::proposerHttp2()
{
    QSslConfiguration configuration = m_serveur->sslConfiguration();
    configuration.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    m_serveur->setSslConfiguration(configuration);
}

// Called for each batch of bytes; returns early until a full request is buffered. Bytes are
// counted before the checks, so late or non-HTTP ones count too.
void SiteDeTest::lire(QSslSocket *socket)
{
    const QByteArray arrives = socket->readAll();
    m_octetsRecus += arrives.size();
    auto tampon = m_tampons.find(socket);
    if (tampon == m_tampons.end())
        return;  // already answered: one request per connection
    tampon->append(arrives);
    const qsizetype finTete = tampon->indexOf("\r\n\r\n");
    // The head is still incomplete, so wait for more. The size check stops a head that never ends;
    // the body is bounded below by its announced length.
    if (finTete < 0) {
        if (tampon->size() > tailleMaxRequete)
            socket->abort();
        return;
    }
    RequeteRecue requete;
    if (!lireEntete(tampon->left(finTete), requete)) {
        socket->abort();
        return;
    }
    // A missing or non-numeric length converts to 0, meaning no body.
    const qsizetype attendu = requete.enTete("content-length").toLongLong();
    if (attendu < 0 || attendu > tailleMaxRequete) {
        socket->abort();
        return;
    }
    // The 4 is the length of the blank-line separator: with a 100-byte head and a length of 20,
    // the request is complete at 124 bytes.
    if (tampon->size() - finTete - 4 < attendu)
        return;
    requete.corps = tampon->mid(finTete + 4, attendu);
    requete.connexion = socket->property(proprieteRang).toInt();
    // A kept connection loses only this request's bytes and stays ready for the next. Otherwise
    // the entry goes, which marks the socket as served.
    if (m_garder)
        tampon->remove(0, finTete + 4 + attendu);
    else
        m_tampons.erase(tampon);
    // Recorded before the route lookup, so requests that get a 404 or no answer appear in
    // requetes() too.
    m_requetes.append(requete);

    const auto trouvee = m_routes.find(cleDeRoute(requete.methode, requete.chemin()));
    ReponseScriptee reponse;
    if (trouvee == m_routes.end())
        reponse.statut = 404;
    else
        reponse = trouvee->second.suivante();
    if (reponse.forme == ReponseScriptee::Forme::muette)
        return;
    // The socket is the timer's context: if the client leaves and the socket is deleted first, the
    // answer is dropped instead of written to a dead pointer.
    if (reponse.delai.count() > 0)
        // Precise: a coarse timer may fire up to 5 % late, which a benchmark of D would count.
        QTimer::singleShot(reponse.delai, Qt::PreciseTimer, socket, [this, socket, reponse] { repondre(socket, reponse); });
    else
        repondre(socket, reponse);
}

void SiteDeTest::repondre(QTcpSocket *socket, const ReponseScriptee &reponse)
{
    QByteArray tete = "HTTP/1.1 " + QByteArray::number(reponse.statut) + ' ' + raison(reponse.statut) + "\r\n";
    for (const auto &[nom, valeur] : reponse.enTetes)
        tete += nom + ": " + valeur + "\r\n";
    // Uses the full size even for a cut answer, which is how the client notices the loss: a
    // 10-byte body announces 10 and sends 5.
    tete += "Content-Length: " + QByteArray::number(reponse.corps.size()) + "\r\n";
    // A body cut short or sent late still ends its connection.
    const bool garder = m_garder && reponse.forme == ReponseScriptee::Forme::normale && reponse.delaiCorps.count() == 0;
    tete += garder ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(tete);
    if (garder) {
        socket->write(reponse.corps);
        return;
    }
    if (reponse.delaiCorps.count() > 0) {
        socket->flush();
        ReponseScriptee suite = reponse;
        suite.delaiCorps = std::chrono::milliseconds(0);
        QTimer::singleShot(reponse.delaiCorps, Qt::PreciseTimer, socket, [socket, suite] {
            socket->write(suite.forme == ReponseScriptee::Forme::coupee ? suite.corps.left(suite.corps.size() / 2)
                                                                       : suite.corps);
            socket->disconnectFromHost();
        });
        return;
    }
    if (reponse.forme == ReponseScriptee::Forme::coupee)
        socket->write(reponse.corps.left(reponse.corps.size() / 2));
    else
        socket->write(reponse.corps);
    // Closes only after pending writes are sent, so what was written above still reaches the
    // client.
    socket->disconnectFromHost();
}

// ---- SiteSilencieux

SiteSilencieux::SiteSilencieux(const QString &hote, bool raccrocher)
    : m_hote(hote), m_serveur(std::make_unique<QTcpServer>())
{
    connect(m_serveur.get(), &QTcpServer::newConnection, this, [this, raccrocher] {
        while (QTcpSocket *socket = m_serveur->nextPendingConnection()) {
            ++m_connexions;
            preparerSocket(socket);
            socket->setParent(this);
            // Reads and drops whatever comes, so the client's hello is accepted and never answered.
            connect(socket, &QIODevice::readyRead, socket, [socket, raccrocher] {
                socket->readAll();
                if (raccrocher)
                    socket->disconnectFromHost();
            });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    m_serveur->listen(QHostAddress::LocalHost, 0);
}

SiteSilencieux::~SiteSilencieux() = default;

bool SiteSilencieux::enEcoute() const
{
    return m_serveur->isListening();
}

QString SiteSilencieux::adresse() const
{
    return QStringLiteral("https://%1:%2").arg(m_hote).arg(m_serveur->serverPort());
}

// Binds a port chosen by the system, then frees it: the local server is destroyed on return, after
// its port was read.
quint16 portFerme()
{
    QTcpServer serveur;
    serveur.listen(QHostAddress::LocalHost, 0);
    return serveur.serverPort();
}
