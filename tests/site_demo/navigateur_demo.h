/*
 * Turns each request into a blocking call that yields a plain ReponseDemo. lancer writes the jar
 * into a Cookie header and sends; attendre runs a local event loop until the reply ends, copies it
 * out and feeds its Set-Cookie lines back into the jar. get, post and envoyer chain the two, while
 * a test that wants several requests in flight can call lancer itself and attendre afterwards. The
 * jar, temoins, links one request to the next: a cookie goes out only with requests launched after
 * attendre has read the answer that set it.
 */
#pragma once

// A small HTTPS client for tests against the demo site: it trusts the site's own authority
// (or nothing but the system's), keeps cookies by hand as the program does, and waits for each
// answer on the event loop.

#include "site_demo_en_cours.h"

#include <QByteArray>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

struct ReponseDemo
{
    // Stays 0 when no HTTP answer came; erreur then tells why.
    int statut = 0;
    QNetworkReply::NetworkError erreur = QNetworkReply::NoError;
    QByteArray typeContenu;
    QByteArray brut;
    QJsonObject corps;
    // Tells an empty JSON object from a body that is no object at all: corps is empty in both
    // cases.
    bool estObjet = false;
    QList<QByteArray> temoins;

    QString motif() const { return corps.value(QLatin1String("motif")).toString(); }
    QJsonObject objet(QLatin1String nom) const { return corps.value(nom).toObject(); }

    // The Max-Age of the cookie this answer sets, when it sets it.
    std::optional<qint64> maxAge(QByteArrayView nom) const
    {
        for (const QByteArray &temoin : temoins) {
            // The '=' is part of the prefix, so a cookie whose name merely begins the same way
            // does not match.
            if (!temoin.startsWith(nom.toByteArray() + '='))
                continue;
            for (const QByteArray &attribut : temoin.split(';')) {
                const QByteArray propre = attribut.trimmed();
                // "max-age=" is 8 characters long, so "Max-Age=1800" gives 1800.
                if (propre.toLower().startsWith("max-age="))
                    return propre.mid(8).toLongLong();
            }
        }
        return std::nullopt;
    }
};

// A small HTTPS client that keeps cookies by hand, as the program does.
class NavigateurDemo
{
public:
    explicit NavigateurDemo(const SiteDemoEnCours &site, bool faireConfiance = true) : m_base(site.base())
    {
        m_tls = QSslConfiguration::defaultConfiguration();
        if (faireConfiance)
            m_tls.addCaCertificates(site.autorites());
    }

    ReponseDemo get(const QString &chemin) { return attendre(lancer("GET", chemin)); }
    ReponseDemo post(const QString &chemin, const QJsonObject &corps = {})
    {
        return attendre(lancer("POST", chemin, QJsonDocument(corps).toJson(QJsonDocument::Compact)));
    }
    ReponseDemo envoyer(const QByteArray &methode, const QString &chemin, const QByteArray &corps,
                    const QByteArray &type)
    {
        return attendre(lancer(methode, chemin, corps, type));
    }

    QNetworkReply *lancer(const QByteArray &methode, const QString &chemin, const QByteArray &corps = {},
                          const QByteArray &type = "application/json; charset=utf-8")
    {
        QNetworkRequest requete(QUrl(m_base + chemin));
        requete.setSslConfiguration(m_tls);
        // Manual on both sides keeps the access manager's own jar out, so the header built from
        // temoins is the whole truth.
        requete.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        requete.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        requete.setRawHeader("Accept", "application/json");
        QStringList paires;
        for (auto it = temoins.cbegin(); it != temoins.cend(); ++it)
            paires << QString::fromLatin1(it.key() + '=' + it.value());
        if (!paires.isEmpty())
            requete.setRawHeader("Cookie", paires.join(QStringLiteral("; ")).toLatin1());
        if (methode == "GET")
            return m_http.get(requete);
        requete.setRawHeader("Content-Type", type);
        return m_http.sendCustomRequest(requete, methode, corps);
    }

    ReponseDemo attendre(QNetworkReply *reply)
    {
        // Takes ownership: the reply is deleted on return, and the caller must not touch it
        // afterwards.
        std::unique_ptr<QNetworkReply> garde(reply);
        // A reply that has already ended will not emit finished again, and the loop would never
        // quit.
        if (!reply->isFinished()) {
            QEventLoop boucle;
            QObject::connect(reply, &QNetworkReply::finished, &boucle, &QEventLoop::quit);
            // After 20 s abort ends the reply, which emits finished and so quits the loop; with
            // reply as its context, the timer does nothing once the reply is gone.
            QTimer::singleShot(20000, reply, &QNetworkReply::abort);
            boucle.exec();
        }
        ReponseDemo reponse;
        reponse.statut = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reponse.erreur = reply->error();
        reponse.typeContenu = reply->rawHeader("Content-Type");
        reponse.brut = reply->readAll();
        const QJsonDocument document = QJsonDocument::fromJson(reponse.brut);
        reponse.estObjet = document.isObject();
        reponse.corps = document.object();
        // Qt joins repeated Set-Cookie headers with line feeds, hence one entry per line.
        const QByteArray enTete = reply->rawHeader("Set-Cookie");
        if (!enTete.isEmpty())
            reponse.temoins = enTete.split('\n');
        retenir(reponse.temoins);
        return reponse;
    }

    QMap<QByteArray, QByteArray> temoins;

private:
    void retenir(const QList<QByteArray> &recus)
    {
        for (const QByteArray &temoin : recus) {
            const QByteArray paire = temoin.split(';').first().trimmed();
            const qsizetype egal = paire.indexOf('=');
            const QByteArray nom = paire.left(egal);
            // An expired or empty cookie leaves the jar: "a=1; Path=/" stores 1 under a, "a=;
            // Max-Age=0" removes a.
            if (temoin.toLower().contains("max-age=0") || paire.mid(egal + 1).isEmpty())
                temoins.remove(nom);
            else
                temoins.insert(nom, paire.mid(egal + 1));
        }
    }

    QString m_base;
    QSslConfiguration m_tls;
    QNetworkAccessManager m_http;
};
