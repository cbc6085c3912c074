/*
 * Decides whether this client may run on, is offered an update or must take one. deciderMiseAJour
 * has lireReponse turn the server's answer into a Lecture, then hands it to one of three builders:
 * imposeeParLeMinimum, aJour or annoncee. The minimum version is tested first and is the only
 * outcome that rests on comparing versions, through comparerVersions and lire; the other two
 * follow what the server announces.
 */
#include "donnees/regle_versions.h"

#include "json/lecteurs.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

// Everything the rule reads from the answer, read once. The texts only shown are bounded here
// (json::affichable); the addresses, opened or copied, and the versions, compared, keep their
// whole text.
struct Lecture
{
    QString nature;
    // lireReponse always fills it, with nature when the server declares none; annoncee uses it for
    // the title only.
    std::optional<QString> natureDeclaree;
    std::optional<QString> motif;
    std::optional<QString> faillePermettrait;
    std::optional<QString> message;
    bool fermeLesSessions = false;
    // The reason and the flaw attached to the minimum version are kept apart from the
    // announcement's, so that imposeeParLeMinimum can prefer them.
    std::optional<QString> motifDuMinimum;
    std::optional<QString> failleDuMinimum;
    std::optional<QString> lienAndroid;
    std::optional<QString> lienWindows;
    std::optional<QString> lienWeb;
    // Only carried over to the decision; the version that gets compared is versionMinimale.
    std::optional<QString> versionServie;
    std::optional<QString> versionMinimale;
    QStringList refus;
};

QStringList refusDe(const QJsonValue &valeur)
{
    QStringList refus;
    const QJsonArray elements = valeur.toArray(); // empty unless an array
    for (const QJsonValue &element : elements) {
        // An element the reader does not accept is dropped, and the others keep their order.
        if (auto declaration = json::texteAffiche(element))
            refus.append(*declaration);
    }
    return refus;
}

Lecture lireReponse(const QJsonObject &reponse)
{
    // Anything but an object counts as an empty one, here and below.
    const QJsonObject annonce = json::carteDe(reponse.value(u"mise_a_jour"));
    const QJsonObject telechargement = json::carteDe(annonce.value(u"ou_telecharger"));
    const QJsonObject motifDuMinimum = json::carteDe(reponse.value(u"version_minimale_securite_motif"));
    // Without an announcement the nature is "aucune", which deciderMiseAJour takes as up to date.
    const QString nature = json::texte(annonce.value(u"nature")).value_or(QStringLiteral("aucune"));
    return {
        .nature = nature,
        .natureDeclaree = json::texte(annonce.value(u"nature_declaree")).value_or(nature),
        .motif = json::texteAffiche(annonce.value(u"motif")),
        .faillePermettrait = json::texteAffiche(annonce.value(u"faille_permettrait")),
        .message = json::texteAffiche(annonce.value(u"message")),
        // Only the JSON value true: a text "true" from a misconfigured server must not lock users out.
        .fermeLesSessions = annonce.value(u"peut_fermer_session") == QJsonValue(true),
        .motifDuMinimum = json::texteAffiche(motifDuMinimum.value(u"motif")),
        .failleDuMinimum = json::texteAffiche(motifDuMinimum.value(u"faille_permettrait")),
        .lienAndroid = json::texte(telechargement.value(u"android")),
        .lienWindows = json::texte(telechargement.value(u"windows")),
        .lienWeb = json::texte(telechargement.value(u"web")),
        .versionServie = json::texte(reponse.value(u"version")),
        .versionMinimale = json::texte(reponse.value(u"version_minimale_securite")),
        .refus = refusDe(annonce.value(u"refus")),
    };
}

DecisionMiseAJour imposeeParLeMinimum(const Lecture &lu)
{
    // The reason and the flaw fall back to the announcement separately, so the two may come from
    // different parts of the answer. Title and message are fixed: the announcement's own message
    // is not used here.
    return {
        .verdict = VerdictMiseAJour::imposer,
        .titre = QStringLiteral("Mise à jour nécessaire"),
        .message = QStringLiteral("Cette version de l’application ne peut plus être utilisée. "
                                  "Une version corrigée est disponible."),
        .motif = lu.motifDuMinimum ? lu.motifDuMinimum : lu.motif,
        .faillePermettrait = lu.failleDuMinimum ? lu.failleDuMinimum : lu.faillePermettrait,
        .lienAndroid = lu.lienAndroid,
        .lienWindows = lu.lienWindows,
        .lienWeb = lu.lienWeb,
        .versionServie = lu.versionServie,
        .versionMinimale = lu.versionMinimale,
        .refus = lu.refus,
    };
}

DecisionMiseAJour aJour(const Lecture &lu)
{
    // The message, the reason, the links and versionMinimale keep their empty defaults; the served
    // version and the refusals are still passed on.
    DecisionMiseAJour decision;
    decision.verdict = VerdictMiseAJour::rien;
    decision.titre = QStringLiteral("À jour");
    decision.versionServie = lu.versionServie;
    decision.refus = lu.refus;
    return decision;
}

DecisionMiseAJour annoncee(const Lecture &lu)
{
    // peut_fermer_session outranks the declared nature. A declared "securite" without it changes
    // the title, but the verdict below stays proposer.
    QString titre = QStringLiteral("Mise à jour disponible");
    if (lu.fermeLesSessions)
        titre = QStringLiteral("Mise à jour de sécurité");
    else if (lu.natureDeclaree == QStringLiteral("securite"))
        titre = QStringLiteral("Mise à jour recommandée");
    const QString messageParDefaut = lu.fermeLesSessions
        ? QStringLiteral("Une mise à jour de sécurité est disponible. "
                         "Elle corrige un défaut qui peut mettre vos données en danger.")
        : QStringLiteral("Une nouvelle version de VELMARIN est disponible.");
    // faillePermettrait is passed on only when the update is imposed; a mere offer drops it even
    // if the server sent one.
    return {
        .verdict = lu.fermeLesSessions ? VerdictMiseAJour::imposer : VerdictMiseAJour::proposer,
        .titre = titre,
        .message = lu.message.value_or(messageParDefaut),
        .motif = lu.motif,
        .faillePermettrait = lu.fermeLesSessions ? lu.faillePermettrait : std::nullopt,
        .lienAndroid = lu.lienAndroid,
        .lienWindows = lu.lienWindows,
        .lienWeb = lu.lienWeb,
        .versionServie = lu.versionServie,
        .versionMinimale = lu.versionMinimale,
        .refus = lu.refus,
    };
}

} // namespace

std::optional<QString> DecisionMiseAJour::lienPour(const QString &plateforme) const
{
    // The platform's own link comes first, then the web link; the result is still empty when the
    // answer gave neither. Keys are compared exactly, so "Android" gets the web link.
    if (plateforme == u"android")
        return lienAndroid ? lienAndroid : lienWeb;
    if (plateforme == u"windows")
        return lienWindows ? lienWindows : lienWeb;
    return lienWeb;
}

std::optional<NumerosDeVersion> lire(const std::optional<QString> &version)
{
    // ASCII digits only, whatever Unicode counts as a digit; \A and \z leave no room for a newline.
    static const QRegularExpression forme(QStringLiteral("\\A([0-9]+)\\.([0-9]+)\\.([0-9]+)\\z"));
    // An absent version becomes an empty text, which the form refuses. " 1.10.2 " gives 1, 10 and
    // 2, while "1.2" and "1.2.3-beta" give nothing.
    const QRegularExpressionMatch correspondance = forme.match(version.value_or(QString()).trimmed());
    if (!correspondance.hasMatch())
        return std::nullopt;
    NumerosDeVersion numeros{};
    for (std::size_t i = 0; i < numeros.size(); ++i) {
        bool lu = false;
        // Capture 0 is the whole match, so number i is in group i + 1.
        numeros[i] = correspondance.capturedView(static_cast<int>(i) + 1).toLongLong(&lu);
        // A run too long for 64 bits makes the version unreadable rather than wrongly ordered.
        if (!lu)
            return std::nullopt;
    }
    return numeros;
}

std::optional<int> comparerVersions(const std::optional<QString> &autre)
{
    const auto installee = lire(versionInstallee);
    const auto lue = lire(autre);
    if (!installee || !lue)
        return std::nullopt;
    // Arrays compare number by number from the left: an installed 1.9.0 against 1.10.0 gives -1
    // because 9 < 10, where comparing the texts would say the opposite.
    const auto ordre = *installee <=> *lue;
    return ordre < 0 ? -1 : (ordre > 0 ? 1 : 0);
}

DecisionMiseAJour deciderMiseAJour(const QJsonObject &reponse)
{
    const Lecture lu = lireReponse(reponse);
    // Must stay ahead of the nature test, so that a client below the minimum is stopped even when
    // the server announces "aucune". A version that cannot be read gives an empty optional, which
    // is not equal to -1, so this test then imposes nothing; nor does it when the minimum equals
    // the installed version.
    if (lu.versionMinimale && comparerVersions(lu.versionMinimale) == -1)
        return imposeeParLeMinimum(lu);
    if (lu.nature == u"aucune")
        return aJour(lu);
    // Any nature other than "aucune" lands here, even a word this code does not know.
    return annoncee(lu);
}
