#pragma once

// The scripted local HTTPS site of the tests: one answer list per route (method + path), every
// request recorded in order. It lives in the test's own thread and runs while the test awaits.
//
//   SiteDeTest site;
//   site.route("GET", "/api/version").statut(200).corps(QJsonObject{{"reference", "x"}});
//   site.route("POST", "/api/acces/espace").temoin("sid=abc; Max-Age=60").corps("{}");
//   site.route("GET", "/api/etat").muette().ensuite().corps("{}");  // silent once, then answers
//   ... site.adresse() ... site.requetes() ...
//
// Every answer carries "Connection: close" and the connection is closed once it is written, unless
// the site keeps its connections (garderLesConnexions()).

#include "certificats_de_test.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <map>
#include <memory>

class QSslServer;
class QSslSocket;
class QTcpServer;
class QTcpSocket;

struct RequeteRecue
{
    QByteArray methode;
    QByteArray cible;                                  // the request target as sent (path and query)
    QList<QPair<QByteArray, QByteArray>> enTetes;      // in order, names as sent
    QByteArray corps;
    // The connection it came over: 1 for the first the site accepted, and so on.
    int connexion = 0;

    // Path of the target, without the query.
    QByteArray chemin() const;
    // First value of a header (name without case), or an empty array when absent.
    QByteArray enTete(QByteArrayView nom) const;
    bool aEnTete(QByteArrayView nom) const;
    // Every value of a header, in order.
    QList<QByteArray> valeurs(QByteArrayView nom) const;
};

struct ReponseScriptee
{
    enum class Forme { normale, coupee, muette };
    int statut = 200;
    QList<QPair<QByteArray, QByteArray>> enTetes;
    QByteArray corps;
    std::chrono::milliseconds delai{0};
    std::chrono::milliseconds delaiCorps{0};
    Forme forme = Forme::normale;
};

// The answers of one route; each setter acts on the answer being written (the last one).
class Route
{
public:
    Route &statut(int code);
    Route &enTete(const QByteArray &nom, const QByteArray &valeur);
    // One Set-Cookie header; several are sent as several headers, in order.
    Route &temoin(const QByteArray &valeur);
    Route &corps(const QByteArray &octets);
    Route &corps(const char *texte) { return corps(QByteArray(texte)); }
    Route &corps(const QJsonObject &objet);       // compact JSON, with its content type
    Route &corps(const QJsonArray &tableau);
    // Waits this long after the whole request arrived before answering.
    Route &delai(std::chrono::milliseconds attente);
    // Sends the status and headers when due, and the body this much later.
    Route &corpsDiffere(std::chrono::milliseconds attente);
    // Answers `code` with this Location (any address, relative or absolute).
    Route &redirection(const QString &adresse, int code = 302);
    // Announces the whole body in Content-Length, sends only its first half, then closes.
    Route &coupee();
    // Reads the request and never answers; the connection stays open until the client leaves.
    Route &muette();
    // Starts the next answer of this route; the last answer is repeated once all are used.
    Route &ensuite();

private:
    friend class SiteDeTest;
    ReponseScriptee suivante();

    QList<ReponseScriptee> m_reponses{ReponseScriptee{}};
    qsizetype m_servies = 0;
};

class SiteDeTest : public QObject
{
    Q_OBJECT

public:
    enum class Certificat { reconnu, inconnu };

    // Listens on 127.0.0.1 at once, on a free port; `hote` is the name used in adresse()
    // ("127.0.0.1" or "localhost", both in the certificate).
    explicit SiteDeTest(const QString &hote = QStringLiteral("127.0.0.1"),
                        Certificat certificat = Certificat::reconnu);
    // Serves this identity, its intermediates sent after its own certificate (the issuer's first),
    // with these TLS versions.
    SiteDeTest(const QString &hote, const IdentiteServeur &identite, const QList<QSslCertificate> &intermediaires,
               QSsl::SslProtocol protocole = QSsl::SecureProtocols);
    ~SiteDeTest() override;

    bool enEcoute() const;
    quint16 port() const;
    // "https://<hote>:<port>", without a trailing "/".
    QString adresse() const;

    // The route of this method and path (created on first use; the reference stays valid for the
    // site's life). Unknown routes answer 404, empty.
    Route &route(const QByteArray &methode, const QString &chemin);

    // Every complete request, in arrival order.
    const QList<RequeteRecue> &requetes() const { return m_requetes; }
    // Those of one path (query ignored).
    QList<RequeteRecue> requetes(const QByteArray &chemin) const;
    // TCP connections accepted, whether or not their handshake completed.
    int connexions() const { return m_connexions; }
    // Those whose TLS handshake completed, on the site's side.
    int connexionsChiffrees() const { return m_chiffrees; }
    // Those that have ended, either side having closed them.
    int connexionsFermees() const { return m_fermees; }
    // Serves this identity and these intermediates on the connections accepted from now on, as a
    // server that does not show every connection the same chain.
    void servir(const IdentiteServeur &identite, const QList<QSslCertificate> &intermediaires);
    // Every byte that came over TLS, HTTP or not (an HTTP/2 client's preface and frames included).
    qint64 octetsRecus() const { return m_octetsRecus; }
    // Offers HTTP/2 first in the handshake (ALPN), as a server that speaks it would; the site
    // itself answers HTTP/1.1 only, so a client that takes the offer gets no answer it can read.
    void proposerHttp2();
    // Keeps each connection open after its answer, for the next request, as the real site does
    // (by default every answer carries "Connection: close" and its connection is closed).
    void garderLesConnexions() { m_garder = true; }
    void oublier() { m_requetes.clear(); }

    // The test authority and its PEM file, for the client under test.
    static QList<QSslCertificate> autorites();
    static QString fichierAutorite();

private:
    void accueillir(QSslSocket *socket);
    void lire(QSslSocket *socket);
    void repondre(QTcpSocket *socket, const ReponseScriptee &reponse);

    QString m_hote;
    std::unique_ptr<QSslServer> m_serveur;
    std::map<QString, Route> m_routes;   // node-based: a Route& stays valid as routes are added
    QHash<QTcpSocket *, QByteArray> m_tampons;
    QList<RequeteRecue> m_requetes;
    int m_connexions = 0;
    int m_chiffrees = 0;
    int m_fermees = 0;
    qint64 m_octetsRecus = 0;
    bool m_garder = false;
};

// Accepts TCP connections and never says a word: a TLS handshake with it never completes. With
// `raccrocher`, it closes each connection as soon as the client's first bytes arrive instead.
class SiteSilencieux : public QObject
{
    Q_OBJECT

public:
    explicit SiteSilencieux(const QString &hote = QStringLiteral("127.0.0.1"), bool raccrocher = false);
    ~SiteSilencieux() override;

    bool enEcoute() const;
    QString adresse() const;
    int connexions() const { return m_connexions; }

private:
    QString m_hote;
    std::unique_ptr<QTcpServer> m_serveur;
    int m_connexions = 0;
};

// A free local port nobody listens on (the connection is refused).
quint16 portFerme();
