#include "acces_serveur/api_echange.h"

#include "acces_serveur/api.h"
#include "json/lecteurs.h"
#include "secrets/ecrasement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

namespace messages {

QString connexion(const QString &cause)
{
    return QStringLiteral("Pas de connexion au serveur (%1). Vérifiez la connexion de cet appareil, puis appuyez sur Réessayer.")
        .arg(cause.isEmpty() ? QStringLiteral("réseau indisponible") : cause);
}

QString delai()
{
    return QStringLiteral("Le serveur n’a pas répondu à temps. Réessayez dans un instant : la première demande réveille le serveur, et elle est toujours la plus lente.");
}

QString tls()
{
    return QStringLiteral("La connexion sécurisée a échoué (certificat refusé). Vérifiez la date de cet appareil, puis appuyez sur Réessayer.");
}

QString autreDomaine()
{
    return QStringLiteral("Le serveur a renvoyé vers un autre domaine : requête refusée.");
}

QString illisible()
{
    return QStringLiteral("Réponse illisible du serveur (ce n’est pas du JSON).");
}

QString refus(int statut)
{
    return QStringLiteral("Le serveur a refusé la demande (%1).").arg(statut);
}

QString coupee()
{
    return QStringLiteral("La réponse du serveur a été coupée avant la fin. Réessayez dans un instant.");
}

QString tropDeRedirections()
{
    return QStringLiteral("Le serveur renvoie d’adresse en adresse sans aboutir : requête abandonnée.");
}

QString nonSecurise()
{
    return QStringLiteral("Le serveur a renvoyé vers une adresse non sécurisée : requête refusée.");
}

QString redirectionIllisible()
{
    return QStringLiteral("Le serveur a renvoyé vers une adresse illisible : requête abandonnée.");
}

QString pasUtf8()
{
    return QStringLiteral("Réponse illisible du serveur (texte mal encodé).");
}

QString tropGros()
{
    return QStringLiteral("Réponse du serveur trop volumineuse : lecture abandonnée.");
}

QString protocole()
{
    return QStringLiteral("Réponse illisible du serveur (l’échange ne suit pas le protocole HTTP).");
}

QString ferme()
{
    return QStringLiteral("La connexion au serveur a été fermée.");
}

QString baseNonSecurisee(const QString &base)
{
    return QStringLiteral("Adresse du site refusée : « %1 » n’est pas une adresse sécurisée (https://). Rien n’a été "
                          "envoyé ; corrigez le réglage VELMARIN_SITE.")
        .arg(base);
}

} // namespace messages

namespace {

QJsonObject enveloppe(const QJsonValue &valeur)
{
    return QJsonObject{{QStringLiteral("donnees"), valeur}};
}

QJsonObject decoderJson(const QByteArray &octets)
{
    QJsonParseError erreur{};
    const QJsonDocument document = QJsonDocument::fromJson(octets, &erreur);
    if (erreur.error == QJsonParseError::NoError && document.isObject())
        return document.object();
    if (erreur.error == QJsonParseError::NoError && document.isArray())
        return enveloppe(document.array());
    // QJsonDocument holds only containers: a lone value is read inside an array of one, written
    // in one allocation of our own and scrubbed (the value may be a secret). The parser skips a
    // leading byte order mark, which inside the brackets it would refuse.
    const QByteArrayView valeur = octets.startsWith("\xEF\xBB\xBF") ? QByteArrayView(octets).sliced(3) : QByteArrayView(octets);
    QByteArray entoure;
    entoure.reserve(valeur.size() + 2);
    entoure.append('[').append(valeur).append(']');
    const EcraserALaSortie effacer(entoure);
    const QJsonDocument tableau = QJsonDocument::fromJson(entoure, &erreur);
    if (erreur.error == QJsonParseError::NoError && tableau.array().size() == 1)
        return enveloppe(tableau.array().first());
    throw ErreurApi(messages::illisible(), false);
}

// The first of "motif", "message", "erreur" that is present and not null decides. The text is
// shown in a banner: it is bounded, whatever the server sent.
std::optional<QString> motifDe(const QJsonObject &objet)
{
    for (const char *cle : {"motif", "message", "erreur"}) {
        const QJsonValue valeur = objet.value(QLatin1StringView(cle));
        if (valeur.isUndefined() || valeur.isNull())
            continue;
        if (valeur.isString() && !valeur.toString().trimmed().isEmpty())
            return json::affichable(valeur.toString());
        return std::nullopt;
    }
    return std::nullopt;
}

bool erreurDeTransport(QNetworkReply::NetworkError erreur)
{
    return (erreur > QNetworkReply::NoError && erreur < QNetworkReply::ProxyConnectionRefusedError)
        || (erreur >= QNetworkReply::ProxyConnectionRefusedError && erreur < QNetworkReply::ContentAccessDenied);
}

// The common causes in French; Qt's own text is English. Empty for the others.
QString causeEnFrancais(QNetworkReply::NetworkError erreur)
{
    switch (erreur) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connexion refusée");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connexion fermée par le serveur");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("serveur introuvable");
    case QNetworkReply::TimeoutError: return QStringLiteral("délai de connexion dépassé");
    case QNetworkReply::TemporaryNetworkFailureError: return QStringLiteral("réseau momentanément indisponible");
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("réseau injoignable");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError: return QStringLiteral("serveur mandataire injoignable");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("le serveur mandataire demande une identification");
    default: return {};
    }
}

QList<QByteArray> temoinsDe(const QNetworkReply &reponse)
{
    // Qt joins several Set-Cookie headers with "\n".
    QList<QByteArray> valeurs;
    for (const auto &[nom, valeur] : reponse.rawHeaderPairs())
        if (nom.compare("set-cookie", Qt::CaseInsensitive) == 0)
            for (const QByteArray &ligne : valeur.split('\n'))
                if (!ligne.trimmed().isEmpty())
                    valeurs.append(ligne);
    return valeurs;
}

} // namespace

QJsonObject lireReponse(int statut, const QByteArray &corps)
{
    // Stateless: a body cut inside a character is an error, not a sequence kept for a next chunk
    // that never comes (the stateful decoder would drop those bytes without a word). The text is
    // decoded only to be checked, into a buffer of our own that is scrubbed at once; the parser
    // reads the bytes themselves, so no other copy of the answer (a card number) is made here.
    QStringDecoder decodeur(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texte(decodeur.requiredSpace(corps.size()), Qt::Uninitialized);
    const QChar *fin = decodeur.appendToBuffer(texte.data(), corps);
    const bool blanc = std::all_of(texte.constData(), fin, [](QChar c) { return c.isSpace(); });
    ecraserTexte(texte);
    if (decodeur.hasError())
        throw ErreurApi(messages::pasUtf8(), false);
    const QJsonObject objet = blanc ? QJsonObject() : decoderJson(corps);
    if (statut < 400)
        return objet;
    throw ErreurApi(motifDe(objet).value_or(messages::refus(statut)), false, statut);
}

Surveillance::Surveillance(QNetworkReply &reponse, std::chrono::milliseconds premiere, std::chrono::milliseconds delai,
                           SurEnTete surEnTete)
    : m_reponse(reponse), m_delai(delai), m_surEnTete(std::move(surEnTete))
{
    m_minuterie.setSingleShot(true);
    m_minuterie.setTimerType(Qt::PreciseTimer);
    // The connections die with the timer, that is with the attempt.
    QObject::connect(&m_minuterie, &QTimer::timeout, &m_minuterie, [this] {
        m_depassee = m_phase;
        couper();
    });
    QObject::connect(&reponse, &QNetworkReply::encrypted, &m_minuterie, [this] { avancer(Phase::envoi); });
    QObject::connect(&reponse, &QNetworkReply::requestSent, &m_minuterie, [this] { avancer(Phase::attente); });
    QObject::connect(&reponse, &QNetworkReply::metaDataChanged, &m_minuterie, [this] {
        avancer(Phase::corps);
        noterEnTete();
        const QVariant annonce = m_reponse.header(QNetworkRequest::ContentLengthHeader);
        if (annonce.isValid() && annonce.toLongLong() > tailleMaxCorps && !m_tropGros) {
            m_tropGros = true;
            couper();
        } else if (annonce.isValid() && annonce.toLongLong() > 0) {
            // The whole body in one allocation from the start.
            agrandirSansTrace(m_corps, annonce.toLongLong());
        }
    });
    QObject::connect(&reponse, &QIODevice::readyRead, &m_minuterie, [this] {
        avancer(Phase::corps);
        lire();
    });
    m_minuterie.start(premiere);
}

void Surveillance::avancer(Phase phase)
{
    if (phase <= m_phase)
        return;
    m_phase = phase;
    if (!m_depassee)
        m_minuterie.start(m_delai);
}

void Surveillance::noterEnTete()
{
    const QVariant statut = m_reponse.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_enTeteNotee || !statut.isValid())
        return;
    m_enTeteNotee = true;
    if (m_surEnTete)
        m_surEnTete(statut.toInt(), temoinsDe(m_reponse));
}

Surveillance::~Surveillance()
{
    // A body that never became an answer (cut, too large, refused) goes too.
    ecraserOctets(m_corps);
}

void Surveillance::lire()
{
    if (m_tropGros || !m_reponse.isOpen())
        return;
    // Straight into the one buffer, with no array in between; a buffer that has to grow is copied
    // and scrubbed rather than let go with the bytes in it. Qt's own buffer, which the bytes come
    // from, is out of our reach.
    const qint64 voulu = std::min<qint64>(m_reponse.bytesAvailable(), tailleMaxCorps + 1 - m_corps.size());
    if (voulu <= 0)
        return;
    const qsizetype avant = m_corps.size();
    if (m_corps.capacity() < avant + voulu)
        agrandirSansTrace(m_corps, std::min<qint64>(std::max<qint64>(avant + voulu, 2 * m_corps.capacity()), tailleMaxCorps + 1));
    m_corps.resize(avant + voulu);
    const qint64 lus = m_reponse.read(m_corps.data() + avant, voulu);
    m_corps.resize(avant + std::max<qint64>(lus, 0));
    if (m_corps.size() > tailleMaxCorps) {
        m_tropGros = true;
        couper();
    }
}

void Surveillance::couper()
{
    // Queued: aborting finishes the reply at once, which would resume the awaiting coroutine and
    // destroy this watchdog from inside its own signal.
    QMetaObject::invokeMethod(&m_reponse, &QNetworkReply::abort, Qt::QueuedConnection);
}

ReponseBrute Surveillance::issue(bool connexionLimitee)
{
    m_minuterie.stop();
    lire();
    noterEnTete();
    const QNetworkReply::NetworkError erreur = m_reponse.error();
    const QVariant statut = m_reponse.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_tropGros)
        throw ErreurApi(messages::tropGros(), false);
    if (erreur == QNetworkReply::OperationCanceledError) {
        if (!m_depassee)
            throw ErreurApi(messages::ferme(), false);  // only fermer() aborts without a limit
        if (*m_depassee == Phase::connexion && connexionLimitee)
            throw ErreurApi(messages::connexion({}), true);
        throw ErreurApi(messages::delai(), true);
    }
    if (erreur == QNetworkReply::SslHandshakeFailedError)
        throw ErreurApi(messages::tls(), true);
    // Qt reads a 407 from the site as a proxy's demand: with a status at hand it is the site's answer.
    const bool statutDuSite = statut.isValid() && erreur == QNetworkReply::ProxyAuthenticationRequiredError;
    if (erreurDeTransport(erreur) && !statutDuSite) {
        if (m_phase == Phase::corps)
            throw ErreurApi(messages::coupee(), true);
        throw ErreurApi(messages::connexion(causeEnFrancais(erreur)), true);
    }
    // Error statuses come with errors of their own (400 is an "invalid operation"): only a missing
    // status or a body that cannot be decoded is a broken exchange.
    if (!statut.isValid() || erreur == QNetworkReply::ProtocolFailure)
        throw ErreurApi(messages::protocole(), false);
    return ReponseBrute{statut.toInt(), std::exchange(m_corps, QByteArray()), temoinsDe(m_reponse),
                        m_reponse.rawHeader("Location")};
}
