#pragma once

// The demo site started in-process for a test: a free port on 127.0.0.1, its certificates in a
// temporary folder, and a clock the test can move forward (sessions and locks expire by it).
// Any test that needs the real site includes this header; the site stops with the object.

#include "site_demo.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>

class SiteDemoEnCours
{
public:
    explicit SiteDemoEnCours(site::PolitiqueVersion politique = site::PolitiqueVersion::aucune,
                             std::size_t capaciteSessions = 1000)
        : m_decalage(std::make_shared<std::atomic<long long>>(0))
    {
        site::ReglagesSite reglages;
        reglages.port = 0;
        reglages.dossier = (m_dossier.path() + QStringLiteral("/certificats")).toStdString();
        reglages.politique = politique;
        reglages.graine = 20240607;
        reglages.capaciteSessions = capaciteSessions;
        reglages.horloge = [decalage = m_decalage] {
            return std::chrono::steady_clock::now() + std::chrono::seconds(decalage->load());
        };
        m_site = std::make_unique<site::SiteDemo>(std::move(reglages));
        m_site->demarrer();
    }

    QString base() const { return QString::fromStdString(m_site->adresse()); }
    QString fichierAutorite() const { return QString::fromStdString(m_site->fichierAutorite().string()); }
    QString dossierCertificats() const { return QString::fromStdString(m_site->dossier().string()); }
    QList<QSslCertificate> autorites() const { return QSslCertificate::fromPath(fichierAutorite()); }
    site::SiteDemo &site() { return *m_site; }

    // Moves the site's clock forward, as if that much time had passed.
    void avancer(std::chrono::seconds duree) { *m_decalage += duree.count(); }

private:
    QTemporaryDir m_dossier;
    std::shared_ptr<std::atomic<long long>> m_decalage;
    std::unique_ptr<site::SiteDemo> m_site;
};
