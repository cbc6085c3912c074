#pragma once

#include "entrepot.h"

#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The failure of a server call: a French sentence ready to show.
class ErreurApi : public std::exception
{
public:
    ErreurApi(QString message, bool reessayable);
    const QString &message() const { return m_message; }
    bool reessayable() const { return m_reessayable; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_reessayable;
};

// Time limits of the client; production values by default, shorter ones in tests.
struct DelaisClient
{
    std::chrono::milliseconds connexion{15000};
    // Multiplies every per-operation phase limit (10 s, 15 s, 30 s); 1.0 in production.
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
    QCoro::Task<QJsonObject> connecterMembre(QString codePersonnel, QString membreId);
    QCoro::Task<QJsonObject> etat();
    QCoro::Task<QJsonObject> marche();
    QCoro::Task<QJsonObject> carte();
    QCoro::Task<QJsonObject> revelerCarte(QString pin);
    QCoro::Task<QJsonObject> deconnecter();

    // Cuts every connection in progress; no call is made afterwards.
    void fermer();

private:
    // (private members and helpers as the implementation needs: envoyer, tenter, memeHote, ...)
    QString m_base;
    std::unique_ptr<Entrepot> m_entrepot;
    std::unique_ptr<QNetworkAccessManager> m_http;
};
