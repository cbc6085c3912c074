#pragma once

#include "acces_serveur/entrepot.h"
#include "acces_serveur/erreur_api.h"
#include "secrets/texte_secret.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
struct ReponseBrute;

// Time limits of the client; production values by default, shorter ones in tests.
struct DelaisClient
{
    std::chrono::milliseconds connexion{15000};
    // Multiplies every phase limit (10 s, 15 s, 30 s, and a delai given to get()); 1.0 in production.
    double echelle = 1.0;
};

// Where the client talks to and what it trusts; read from the environment by default.
struct ReglagesClient
{
    QString base;                          // VELMARIN_SITE, else the build-time default
    QList<QSslCertificate> autorites;      // extra CAs from VELMARIN_CERTIFICATS
    std::optional<QString> repertoire;     // data directory; chosen by Entrepot when absent
    DelaisClient delais;

    static ReglagesClient depuisEnvironnement();
};

// The TLS settings of every request: the platform's defaults, plus the extra authorities
// (the system's authorities stay trusted). On Windows the client checks the extra authorities
// itself (autorites_windows.h): the settings keep the system's roots, loaded on demand.
QSslConfiguration configurationTls(const QList<QSslCertificate> &autorites);

// The one server client.
class ClientVelmarin
{
public:
    ClientVelmarin();
    explicit ClientVelmarin(ReglagesClient reglages);
    ~ClientVelmarin();

    const QString &base() const { return m_base; }
    Entrepot &entrepot() { return *m_entrepot; }

    QCoro::Task<QJsonObject> get(QString chemin, std::optional<std::chrono::milliseconds> delai = {},
                                 std::optional<int> essais = {});
    QCoro::Task<QJsonObject> post(QString chemin, std::optional<QJsonObject> corps = {});

    QCoro::Task<QJsonObject> version();
    QCoro::Task<QJsonObject> typesDeCompte();
    QCoro::Task<QJsonObject> ouvrirEspace(QString codeEspace, bool seSouvenir, QString typeCompte);
    QCoro::Task<QJsonObject> typeCodeMembre(QString membreId);
    // The codes are the calls' own: each is scrubbed as soon as its request body is written, and
    // that body once the call ends.
    QCoro::Task<QJsonObject> connecterMembre(TexteSecret codePersonnel, QString membreId);
    QCoro::Task<QJsonObject> etat();
    QCoro::Task<QJsonObject> marche();
    QCoro::Task<QJsonObject> carte();
    QCoro::Task<QJsonObject> revelerCarte(TexteSecret pin);
    QCoro::Task<QJsonObject> deconnecter();

    // Opens `nombre` connections to the base ahead of the requests that will use them (the same host,
    // port and TLS settings), while no request waits for them; nothing is sent over them. Each chain
    // is judged as soon as its handshake ends, before any request can ride that connection: a weak
    // one is cut, and later calls go through a manager of their own. Nothing is reported: a site that
    // cannot be reached, or a client that is closed or not on https, leaves the calls as they were.
    void ouvrirConnexionsDAvance(int nombre);

    // Cuts every connection in progress: awaiting calls end at once with an ErreurApi, and every
    // later call fails the same way without sending anything.
    void fermer();

private:
    const QString &hoteAttendu() const { return m_hoteAttendu; }
    bool memeHote(const QUrl &adresse) const;
    std::chrono::milliseconds limite(std::chrono::milliseconds nominale) const;
    // The body is already encoded: the operations write their members in a fixed order,
    // which QJsonObject (sorted keys) cannot keep.
    QCoro::Task<QJsonObject> envoyer(QByteArray methode, QString chemin, std::chrono::milliseconds delai,
                                     std::optional<QByteArray> corps, int essais = 1);
    QCoro::Task<QJsonObject> tenter(QByteArray methode, QUrl adresse, std::optional<QByteArray> corps,
                                    std::chrono::milliseconds delai);
    // One request and its answer, without following redirects.
    QCoro::Task<ReponseBrute> echanger(QByteArray methode, QUrl adresse, std::optional<QByteArray> corps,
                                       std::chrono::milliseconds delai);

    // Built at the first request: it costs some milliseconds and megabytes that the start, before
    // the first frame, does not need.
    const QSslConfiguration &tls();

    QString m_base;
    QString m_hoteAttendu;
    int m_portAttendu = -1;
    // Only an https site is ever talked to; any other base refuses every call before it is sent.
    bool m_baseSecurisee = false;
    DelaisClient m_delais;
    std::optional<QSslConfiguration> m_tls;
    QList<QSslCertificate> m_autorites;
    std::unique_ptr<Entrepot> m_entrepot;
    std::unique_ptr<QNetworkAccessManager> m_http;
    // Managers left after a refused chain, with the connections they may have opened ahead towards
    // that server; each goes once no call of ours uses it any more.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_retraites;
    void retirerGestionnaire();
    void libererRetraites();
    QList<QPointer<QNetworkReply>> m_enCours;
    bool m_ferme = false;
    // The managers of the connections opened ahead, one connection each (ouvrirConnexionsDAvance);
    // calls go to one that none of them uses (gestionnairePourUnAppel), so that parallel calls ride
    // those connections. A refused chain leaves them with the main one.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_reserves;
    bool estActuel(const QNetworkAccessManager *gestionnaire) const;
    // Our requests in progress on that manager, with or without those that open a connection ahead.
    int appelsSur(const QNetworkAccessManager *gestionnaire, bool ouverturesComprises) const;
    QList<QNetworkReply *> m_ouvertures;
    QNetworkAccessManager &gestionnairePourUnAppel();
};
