#pragma once

// Inner parts of the server client: the watchdog of one request, the reading of an answer and
// the messages. Used by api.cpp and its tests only.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>

// One answer as it came, before its body is judged.
struct ReponseBrute
{
    int statut = 0;
    QByteArray corps;
    QList<QByteArray> temoins;   // every Set-Cookie value, in order
    QByteArray location;
};

namespace messages {
// `cause` in French; "réseau indisponible" when there is none.
QString connexion(const QString &cause);
QString delai();
QString tls();
QString autreDomaine();
QString illisible();
QString refus(int statut);
// A body cut by the network: a transport failure, worth a new attempt where the operation has one.
QString coupee();
// Failures the protocol leaves open; none is worth an automatic new attempt.
QString tropDeRedirections();
QString nonSecurise();
QString redirectionIllisible();
QString pasUtf8();
QString tropGros();
QString protocole();
QString ferme();
// The site's address is not https: nothing is ever sent to it.
QString baseNonSecurisee(const QString &base);
} // namespace messages

// The largest body read; a larger answer is abandoned.
inline constexpr qsizetype tailleMaxCorps = 16 * 1024 * 1024;

// The body read as UTF-8 JSON, then the status judged: the answer's object, or an ErreurApi.
// No copy of the body is left behind; the object itself is Qt's (see docs/fiabilite.md on secrets).
QJsonObject lireReponse(int statut, const QByteArray &corps);

struct SuppressionDifferee
{
    void operator()(QObject *objet) const { objet->deleteLater(); }
};

// Awaits the end of a reply. The connection is single-shot and tied to the reply, so a second
// "finished" can never resume a coroutine that has gone.
struct FinDe
{
    QNetworkReply *reponse;

    bool await_ready() const noexcept { return reponse->isFinished(); }
    void await_suspend(std::coroutine_handle<> suite) const
    {
        QObject::connect(reponse, &QNetworkReply::finished, reponse, [suite] { suite.resume(); },
                         Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}
};

// Watches one reply: a limit for establishing the connection, then a limit per phase (sending,
// waiting for the head, reading the body), re-armed when a new phase starts; it reads the body as
// it arrives, up to tailleMaxCorps. When a limit runs out it notes the phase and aborts the reply.
class Surveillance
{
public:
    // `surEnTete` runs once, as soon as the status and headers have arrived, whatever becomes of the body.
    using SurEnTete = std::function<void(int statut, const QList<QByteArray> &temoins)>;

    Surveillance(QNetworkReply &reponse, std::chrono::milliseconds premiere, std::chrono::milliseconds delai,
                 SurEnTete surEnTete = {});
    ~Surveillance();
    Surveillance(const Surveillance &) = delete;
    Surveillance &operator=(const Surveillance &) = delete;

    // Once the reply finished: its answer, or the ErreurApi of its failure. `connexionLimitee`
    // tells that the first limit was the connection limit (not the phase limit).
    ReponseBrute issue(bool connexionLimitee);

private:
    enum class Phase { connexion, envoi, attente, corps };

    void avancer(Phase phase);
    void noterEnTete();
    void lire();
    void couper();

    QNetworkReply &m_reponse;
    std::chrono::milliseconds m_delai;
    QTimer m_minuterie;
    Phase m_phase = Phase::connexion;
    std::optional<Phase> m_depassee;
    bool m_tropGros = false;
    QByteArray m_corps;
    SurEnTete m_surEnTete;
    bool m_enTeteNotee = false;
};
