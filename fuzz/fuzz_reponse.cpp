// An answer decoded as the client decodes it: the first two bytes give the status (0 to 999), the rest
// is the body. The result is an object, and only for a status below 400, or an ErreurApi whose message
// is one of the client's French sentences or the site's own reason taken from the body (bounded).

#include "commun.h"
#include "acces_serveur/api.h"
#include "acces_serveur/api_echange.h"
#include "json/lecteurs.h"

#include <QJsonDocument>

namespace {

// The body as JSON; a leading byte order mark is not part of the text.
QJsonDocument documentDe(const QByteArray &corps)
{
    return QJsonDocument::fromJson(corps.startsWith("\xEF\xBB\xBF") ? corps.mid(3) : corps);
}

// The reason the site may give in an error body, under one of the keys the client looks at, as it
// is shown: bounded.
bool motifDuSite(const QByteArray &corps, const QString &message)
{
    const QJsonObject objet = documentDe(corps).object();
    for (const char *cle : {"motif", "message", "erreur"}) {
        const QJsonValue valeur = objet.value(QLatin1StringView(cle));
        if (valeur.isString() && json::affichable(valeur.toString()) == message)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    if (taille < 2)
        return -1;
    const int statut = (donnees[0] << 8 | donnees[1]) % 1000;
    const QByteArray corps(reinterpret_cast<const char *>(donnees) + 2, static_cast<qsizetype>(taille) - 2);
    try {
        const QJsonObject objet = lireReponse(statut, corps);
        fuzz::exiger(statut < 400, "une réponse d’erreur n’est jamais prise pour un objet");
        const QJsonDocument document = documentDe(corps);
        if (document.isObject())
            fuzz::exiger(objet == document.object(), "un objet JSON arrive tel quel");
    } catch (const ErreurApi &erreur) {
        const QString &message = erreur.message();
        fuzz::exiger(!message.trimmed().isEmpty(), "le message d’une ErreurApi n’est jamais vide");
        // what() is a C string: a NUL the site put in its reason ends it there.
        fuzz::exiger(erreur.what() == message.toUtf8().split('\0').first(), "what() donne le message en UTF-8");
        const bool duClient = message == messages::illisible() || message == messages::pasUtf8()
            || message == messages::refus(statut);
        fuzz::exiger(duClient || (statut >= 400 && motifDuSite(corps, message)),
                     "le message est une phrase du client, ou le motif donné par le site");
    }
    return 0;
}
