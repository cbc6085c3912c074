#pragma once

// The opening state machine against the scripted local HTTPS site, with every notified state kept:
// the bench of the tests that lock a space and resume a remembered one.

#include "noyau/ouverture.h"

#include "acces_serveur/api.h"
#include "client_de_test.h"
#include "json_tests.h"
#include "site_de_test.h"

#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <exception>
#include <optional>
#include <type_traits>

namespace banc {

inline QString nomEtape(EtapeOuverture etape)
{
    switch (etape) {
    case EtapeOuverture::verifierVersion: return QStringLiteral("verifierVersion");
    case EtapeOuverture::codeEspace: return QStringLiteral("codeEspace");
    case EtapeOuverture::choixMembre: return QStringLiteral("choixMembre");
    case EtapeOuverture::codePersonnel: return QStringLiteral("codePersonnel");
    case EtapeOuverture::ouvert: return QStringLiteral("ouvert");
    case EtapeOuverture::bloque: return QStringLiteral("bloque");
    case EtapeOuverture::reprise: return QStringLiteral("reprise");
    }
    return QStringLiteral("?");
}

// Runs an operation to its end; a failure other than ErreurApi escaping it stops the test process
// (QCoro::waitFor would never return).
template<typename T>
QCoro::Task<T> sansEchappee(QCoro::Task<T> tache)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(tache);
        } else {
            co_return co_await std::move(tache);
        }
    } catch (const std::exception &e) {
        qFatal("Exception échappée d’une opération : %s", e.what());
    }
}

inline void finir(QCoro::Task<> &&tache)
{
    QCoro::waitFor(sansEchappee(std::move(tache)));
}

inline std::optional<QString> finir(QCoro::Task<std::optional<QString>> &&tache)
{
    return QCoro::waitFor(sansEchappee(std::move(tache)));
}

inline const char *const espaceDuSite = R"({"espace": {"id": "e-1", "libelle": "Famille Test", "type_compte": "familial"},
    "membres": [{"id": "m-anna", "prenom": "Anna", "code_type": "chiffres"}, {"id": "m-bob", "prenom": "Bob"}],
    "appareil_memorise": true})";

// What the site answers through a whole opening; a test file may script a family and a policy of its own.
struct ScriptDuSite
{
    QJsonObject version = objetDe(R"({"version": "5.0.8", "reference": "r", "mise_a_jour": {"nature": "aucune"}})");
    // The answer that takes the machine to "bloque".
    QJsonObject versionImposee =
        objetDe(R"({"mise_a_jour": {"nature": "securite", "peut_fermer_session": true, "motif": "Faille."}})");
    QJsonObject types = objetDe(R"({"page": {"types": [{"id": "familial", "libelle": "Famille"}]}})");
    QJsonObject espace = objetDe(espaceDuSite);
    // The device cookie of a remembered space, none when empty.
    QByteArray temoinEspace = "velmarin_appareil=appareil; Path=/; Max-Age=2592000; Secure; HttpOnly";
    QJsonObject typeCode = objetDe(R"({"longueur": 6, "code_type": "chiffres"})");
};

// The site answering a whole opening, a client of its own and the machine under test.
class Banc
{
public:
    explicit Banc(DelaisClient delais = delaisCourts(), ScriptDuSite script = {})
        : client(site.adresse(), delais), ouverture(*client), m_versionImposee(script.versionImposee)
    {
        QObject::connect(&ouverture, &Ouverture::change, &ouverture, [this] { notifies.append(ouverture.etat()); });
        site.route("GET", "/api/version").corps(script.version);
        site.route("GET", "/api/acces/types").corps(script.types);
        Route &espace = site.route("POST", "/api/acces/espace");
        if (!script.temoinEspace.isEmpty())
            espace.temoin(script.temoinEspace);
        espace.corps(script.espace);
        site.route("POST", "/api/acces/type-code-membre").corps(script.typeCode);
        site.route("POST", "/api/acces/connexion-membre")
            .temoin("velmarin_membre=jeton; Path=/; Max-Age=600; Secure; HttpOnly")
            .corps(objetDe(R"({"ok": true})"));
        site.route("POST", "/api/deconnexion").corps(objetDe(R"({"ok": true})"));
    }

    Route &route(const QByteArray &methode, const QString &chemin) { return site.route(methode, chemin); }
    qsizetype demandes(const QByteArray &chemin) const { return site.requetes(chemin).size(); }
    const EtatOuverture &etat() const { return ouverture.etat(); }
    const Membre &membre(int i) const { return etat().membres.at(i); }

    QStringList etapes() const
    {
        QStringList liste;
        for (const EtatOuverture &etat : notifies)
            liste.append(nomEtape(etat.etape) + (etat.chargement ? QStringLiteral(" …") : QString()));
        return liste;
    }

    // Reaches the step through the real operations, then forgets what was notified and asked so far.
    void allerA(EtapeOuverture etape)
    {
        if (etape == EtapeOuverture::bloque)
            route("GET", "/api/version").corps(m_versionImposee);
        if (etape != EtapeOuverture::verifierVersion)
            finir(ouverture.demarrer());
        const bool ouvre = etape != EtapeOuverture::bloque;
        if (ouvre && etape >= EtapeOuverture::choixMembre)
            finir(ouverture.ouvrirAvecCodeEspace(QStringLiteral("12345678"), true, QStringLiteral("familial")));
        if (ouvre && etape >= EtapeOuverture::codePersonnel)
            finir(ouverture.choisirMembre(membre(0)));
        if (ouvre && etape >= EtapeOuverture::ouvert)
            finir(ouverture.validerCodePersonnel(TexteSecret(QStringLiteral("123456"))));
        QCOMPARE(etat().etape, etape);
        notifies.clear();
        site.oublier();
    }

    SiteDeTest site;
    ClientDeTest client;
    Ouverture ouverture;
    QList<EtatOuverture> notifies;

private:
    QJsonObject m_versionImposee;
};

} // namespace banc
