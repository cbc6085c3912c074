#include "noyau/ouverture.h"

#include "acces_serveur/api.h"
#include "acces_serveur/coffre.h"
#include "json/lecteurs.h"

#include <QPointer>

#include <algorithm>

namespace {

const QString sansEspace = QStringLiteral("Le serveur a répondu sans espace : ouverture impossible.");
const QString espaceScolaire =
    QStringLiteral("Cet espace est un espace scolaire : il n’ouvre pas l’espace familial.");
const QString aucunMembre = QStringLiteral(
    "Cet espace n’a encore aucun membre rattaché. Ouvrez la page d’accès du site pour en créer un.");
const QString appareilReconnu = QStringLiteral(
    "Cet appareil est reconnu : vous n’aurez pas à retaper ce code avant trente jours.");

// The list may be "page" itself or its "types" member: {"page": [a, b]} and {"page": {"types": [a,
// b]}} give the same two entries. Anything else reaches listeDeCartes as a non-array and gives an
// empty list, which chargerTypes replaces with the default types.
QList<TypeDeCompte> lireTypes(const QJsonObject &reponse)
{
    const QJsonValue page = reponse.value(QStringLiteral("page"));
    QJsonValue source = page;
    if (page.isObject()) {
        const QJsonValue types = page.toObject().value(QStringLiteral("types"));
        if (!types.isUndefined() && !types.isNull())
            source = types;
    }
    QList<TypeDeCompte> liste;
    for (const QJsonObject &objet : json::listeDeCartes(source))
        liste.append(TypeDeCompte::depuisJson(objet));
    return liste;
}

} // namespace

// Works on a copy and leaves this state untouched. Each field is listed by hand: one added to the
// state but not here would silently ignore its changes.
EtatOuverture EtatOuverture::copier(const Changements &c) const
{
    EtatOuverture copie = *this;
    copie.etape = c.etape.appliquer(etape);
    copie.chargement = c.chargement.appliquer(chargement);
    copie.message = c.message.appliquer(message);
    copie.erreur = c.erreur.appliquer(erreur);
    copie.types = c.types.appliquer(types);
    copie.espace = c.espace.appliquer(espace);
    copie.membres = c.membres.appliquer(membres);
    copie.membreChoisi = c.membreChoisi.appliquer(membreChoisi);
    copie.codeTypeMembre = c.codeTypeMembre.appliquer(codeTypeMembre);
    copie.longueurCodePersonnel = c.longueurCodePersonnel.appliquer(longueurCodePersonnel);
    copie.failleSecurite = c.failleSecurite.appliquer(failleSecurite);
    copie.miseAJour = c.miseAJour.appliquer(miseAJour);
    copie.referenceServie = c.referenceServie.appliquer(referenceServie);
    return copie;
}

EtatOuverture EtatOuverture::initial()
{
    return EtatOuverture{};
}

EtatOuverture EtatOuverture::deconnecte()
{
    EtatOuverture etat;
    etat.etape = EtapeOuverture::codeEspace;
    return etat;
}

std::optional<QString> texteVerrouillage(RaisonVerrouillage raison)
{
    switch (raison) {
    case RaisonVerrouillage::changementDeMembre:
        return std::nullopt;
    case RaisonVerrouillage::inactivite:
        return QStringLiteral("Votre espace s’est verrouillé après cinq minutes sans activité.");
    case RaisonVerrouillage::sessionVerrouillee:
        return QStringLiteral("Votre espace s’est verrouillé en même temps que la session de l’ordinateur.");
    case RaisonVerrouillage::miseEnVeille:
        return QStringLiteral("Votre espace s’est verrouillé avant la mise en veille de l’ordinateur.");
    case RaisonVerrouillage::autreUtilisateur:
        return QStringLiteral("Votre espace s’est verrouillé : quelqu’un d’autre a pris la main sur l’ordinateur.");
    }
    return std::nullopt;
}

const QList<TypeDeCompte> &typesDeCompteParDefaut()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference; chargerTypes does.
    static const QList<TypeDeCompte> types = [] {
        const std::pair<const char *, const char *> paires[] = {
            {"familial", "Famille"},        {"individuel", "Individuel"}, {"universitaire", "Université"},
            {"associatif", "Association"}, {"scolaire", "École"},
        };
        QList<TypeDeCompte> liste;
        for (const auto &[cle, libelle] : paires)
            liste.append(TypeDeCompte{.cle = QString::fromUtf8(cle), .libelle = QString::fromUtf8(libelle)});
        return liste;
    }();
    return types;
}

Ouverture::Ouverture(ClientVelmarin &client, QObject *parent) : QObject(parent), m_client(client) {}

// Changes the state without telling anyone, so a caller can group changes before one notifier
// call. During a block only the step is withheld: an answer carrying codeEspace and a list of
// types still stores the types.
void Ouverture::modifier(EtatOuverture::Changements changements)
{
    // A forced update blocks from whatever step the user had reached: an answer that lands after it
    // (the types, the space, the member's connection) must not carry the window past it. Only a new
    // start leaves the block.
    if (m_etat.etape == EtapeOuverture::bloque
        && changements.etape.appliquer(m_etat.etape) != EtapeOuverture::verifierVersion)
        changements.etape = {};
    m_etat = m_etat.copier(changements);
}

void Ouverture::notifier()
{
    // The root's slot runs inside this emit and may replace the screen, so the state must be
    // complete before the call.
    emit change();
}

QCoro::Task<> Ouverture::demarrer()
{
    QPointer<Ouverture> garde(this);
    m_typesDejaDemandes = false;
    modifier({.etape = EtapeOuverture::verifierVersion, .chargement = true, .message = effacer, .erreur = effacer});
    notifier();

    m_client.entrepot().charger();

    std::optional<QJsonObject> reponse;
    std::optional<QString> echec;
    try {
        reponse = co_await m_client.version();
    } catch (const ErreurApi &e) {
        echec = e.message();
    }
    if (!garde)
        co_return;

    if (reponse) {
        const DecisionMiseAJour decision = deciderMiseAJour(*reponse);
        const QJsonValue valeurReference = reponse->value(QStringLiteral("reference"));
        const std::optional<QString> reference =
            valeurReference.isString() ? std::optional(valeurReference.toString()) : std::nullopt;
        // The session file is a cache: a save that fails costs the next start its resume record, and
        // is not the user's concern (here and below). The jar saves it shortly, with the cookies.
        m_client.entrepot().noterReferenceVue(reference);
        if (decision.verdict == VerdictMiseAJour::imposer) {
            modifier({.etape = EtapeOuverture::bloque, .chargement = false,
                      .failleSecurite = ouEffacer(decision.faillePermettrait ? decision.faillePermettrait
                                                                             : decision.motif),
                      .miseAJour = decision, .referenceServie = siPresent(reference)});
            notifier();
            co_return;
        }
        modifier({.miseAJour = decision, .referenceServie = siPresent(reference)});
    } else if (m_etat.etape == EtapeOuverture::verifierVersion) {
        // Shown with the space code once the types arrive. A user who has gone on never sees it:
        // stored, it would surface on whatever screen notifies next.
        modifier({.message = *echec});
    }

    // Once the user went on without waiting, a late answer must not throw them back to the
    // space code screen by reloading the types.
    if (m_etat.etape != EtapeOuverture::verifierVersion || m_typesDejaDemandes)
        co_return;
    co_await chargerTypes();
    if (!garde)
        co_return;
    co_await reprendre();
}

QCoro::Task<> Ouverture::reprendre()
{
    if (!m_coffre || m_etat.etape != EtapeOuverture::codeEspace || m_etat.chargement)
        co_return;
    const Reprise reprise = m_client.entrepot().reprise();
    // No space was ever opened here: there is nothing to resume, nor to forget.
    if (!reprise.typeCompte)
        co_return;
    const QList<Temoin> &temoins = m_client.entrepot().temoins();
    // The server forgets the device with its cookie: a kept code would then open a space the
    // server no longer remembers, and only for this start.
    if (std::none_of(temoins.begin(), temoins.end(), [](const Temoin &t) { return t.vivant(); })) {
        co_await oublierCode();
        co_return;
    }
    QPointer<Ouverture> garde(this);
    const quint64 generation = m_generation;
    const LectureCoffre lu = co_await m_coffre->lire();
    // Whoever started typing meanwhile keeps the screen.
    if (!garde || generation != m_generation || lu.issue != LectureCoffre::Issue::code ||
        m_etat.etape != EtapeOuverture::codeEspace || m_etat.chargement)
        co_return;
    modifier({.etape = EtapeOuverture::reprise, .chargement = true, .message = effacer, .erreur = effacer,
              .espace = Espace{.libelle = reprise.libelleEspace.value_or(QString()), .typeCompte = *reprise.typeCompte}});
    notifier();
    co_await ouvrirEspace(*lu.code, true, *reprise.typeCompte, true);
}

QCoro::Task<> Ouverture::oublierCode()
{
    if (m_coffre)
        co_await m_coffre->oublier();
}

void Ouverture::annulerReprise()
{
    if (m_etat.etape != EtapeOuverture::reprise)
        return;
    ++m_generation;
    modifier({.etape = EtapeOuverture::codeEspace, .chargement = false, .message = effacer, .erreur = effacer,
              .espace = effacer});
    notifier();
}

QCoro::Task<> Ouverture::chargerTypes()
{
    // A second request would answer on its own and move the user again; the one on its way does.
    if (m_typesEnCours)
        co_return;
    QPointer<Ouverture> garde(this);
    m_typesDejaDemandes = true;
    m_typesEnCours = true;
    modifier({.chargement = true, .erreur = effacer});
    notifier();

    std::optional<QList<TypeDeCompte>> types;
    std::optional<QString> echec;
    try {
        types = lireTypes(co_await m_client.typesDeCompte());
    } catch (const ErreurApi &e) {
        echec = e.message();
    }
    if (!garde)
        co_return;
    m_typesEnCours = false;

    const QList<TypeDeCompte> &offerts = types && !types->isEmpty() ? *types : typesDeCompteParDefaut();
    // A user who has already opened a space keeps their step, and their own operation its
    // loading flag and error: only the list is kept for a return to the space code.
    if (m_etat.etape == EtapeOuverture::choixMembre || m_etat.etape == EtapeOuverture::codePersonnel ||
        m_etat.etape == EtapeOuverture::ouvert || m_etat.etape == EtapeOuverture::reprise) {
        modifier({.types = offerts});
        co_return;
    }
    if (types) {
        modifier({.etape = EtapeOuverture::codeEspace, .chargement = false, .types = offerts});
    } else {
        modifier({.etape = EtapeOuverture::codeEspace, .chargement = false, .erreur = *echec,
                  .types = typesDeCompteParDefaut()});
    }
    notifier();
}

// Stops waiting for the version answer. demarrer is still suspended: when it resumes it finds the
// types already requested and does not reload them, but a forced update in its answer still blocks
// the window.
QCoro::Task<> Ouverture::continuerSansVerifier()
{
    if (m_etat.etape != EtapeOuverture::verifierVersion)
        co_return;
    co_await chargerTypes();
}

QCoro::Task<> Ouverture::ouvrirAvecCodeEspace(QString codeEspace, bool seSouvenir, QString typeCompte)
{
    co_await ouvrirEspace(std::move(codeEspace), seSouvenir, std::move(typeCompte), false);
}

// codeGarde: the code comes from the secret store (the resume at start), not from the keyboard.
QCoro::Task<> Ouverture::ouvrirEspace(QString codeEspace, bool seSouvenir, QString typeCompte, bool codeGarde)
{
    QPointer<Ouverture> garde(this);
    const quint64 generation = m_generation;
    modifier({.chargement = true, .message = effacer, .erreur = effacer});
    notifier();

    std::optional<OuvertureEspace> ouverture;
    std::optional<QString> echec;
    // Whether the kept code is to go: the server refused it, or it opens nothing. A failure on
    // the way (no network, a time limit, the server's own fault) keeps it for the next start.
    bool aOublier = false;
    try {
        const QJsonObject reponse = co_await m_client.ouvrirEspace(codeEspace, seSouvenir, typeCompte);
        ouverture = OuvertureEspace::depuisJson(reponse);
        if (!ouverture) {
            echec = sansEspace;
            aOublier = true;
        }
    } catch (const ErreurApi &e) {
        echec = e.message();
        aOublier = codeGarde && e.refus();
    }
    // The user chose to type another code meanwhile.
    if (!garde || generation != m_generation)
        co_return;

    if (!echec && !ouverture->espace.ouvreLApplicationFamiliale()) {
        echec = espaceScolaire;
        aOublier = true;
    }
    if (echec) {
        if (aOublier)
            co_await oublierCode();
        if (!garde || generation != m_generation)
            co_return;
        if (codeGarde)
            modifier({.etape = EtapeOuverture::codeEspace, .chargement = false, .erreur = *echec, .espace = effacer});
        else
            modifier({.chargement = false, .erreur = *echec});
        notifier();
        co_return;
    }

    m_client.entrepot().noterEspaceOuvert(typeCompte, ouverture->espace.libelle);

    if (ouverture->membres.isEmpty()) {
        co_await oublierCode();
        if (!garde || generation != m_generation)
            co_return;
        if (codeGarde)
            modifier({.etape = EtapeOuverture::codeEspace, .chargement = false, .erreur = aucunMembre, .espace = effacer});
        else
            modifier({.chargement = false, .erreur = aucunMembre});
        notifier();
        co_return;
    }
    modifier({.etape = EtapeOuverture::choixMembre, .chargement = false,
              .message = ouverture->appareilMemorise ? Effacable<QString>(appareilReconnu) : Effacable<QString>(effacer),
              .espace = ouverture->espace, .membres = ouverture->membres});
    notifier();
    // Kept once the member choice is on screen: a keyring that asks to be unlocked must not hold
    // the family back. A device the server does not remember (or that the user did not want
    // remembered) keeps no code, not even an older one.
    if (seSouvenir && ouverture->appareilMemorise) {
        if (m_coffre)
            co_await m_coffre->garder(codeEspace);
    } else {
        co_await oublierCode();
    }
}

QCoro::Task<> Ouverture::choisirMembre(Membre membre)
{
    QPointer<Ouverture> garde(this);
    const quint64 generation = m_generation;
    modifier({.etape = EtapeOuverture::codePersonnel, .chargement = false, .message = effacer, .erreur = effacer,
              .membreChoisi = membre, .longueurCodePersonnel = effacer});
    notifier();
    // While the member types a code, the connections that the space's three sources will want are
    // set up, each judged as it is (ouvrirConnexionsDAvance).
    m_client.ouvrirConnexionsDAvance(2);

    QJsonObject reponse;
    try {
        reponse = co_await m_client.typeCodeMembre(membre.id);
    } catch (const ErreurApi &) {
        co_return; // the screen keeps its default length
    }
    if (!garde || generation != m_generation)
        co_return;
    // A late answer about a member the user has since left must not land on another one.
    if (m_etat.etape != EtapeOuverture::codePersonnel || !m_etat.membreChoisi ||
        m_etat.membreChoisi->id != membre.id)
        co_return;

    const QJsonValue longueur = reponse.value(QStringLiteral("longueur"));
    const std::optional<std::int64_t> lue =
        (longueur.isUndefined() || longueur.isNull()) ? std::nullopt : std::optional(json::entier(longueur));
    const std::optional<QString> genre = json::texte(reponse.value(QStringLiteral("code_type")));
    modifier({.codeTypeMembre = genre ? *genre : membre.codeType, .longueurCodePersonnel = ouEffacer(lue)});
    notifier();
}

QCoro::Task<> Ouverture::validerCodePersonnel(TexteSecret code)
{
    if (!m_etat.membreChoisi)
        co_return;
    QPointer<Ouverture> garde(this);
    const quint64 generation = m_generation;
    const Membre membre = *m_etat.membreChoisi;
    modifier({.chargement = true, .erreur = effacer});
    notifier();

    std::optional<QString> echec;
    try {
        auto connexion = m_client.connecterMembre(std::move(code), membre.id);
        // Once the member is in, the space asks its three sources at once: the member's request
        // holds one connection, two more are opened while it is answered.
        m_client.ouvrirConnexionsDAvance(2);
        co_await std::move(connexion);
    } catch (const ErreurApi &e) {
        echec = e.message();
    }
    // A lock meanwhile wins: the member who walked away is not let in by an answer that was on its way.
    if (!garde || generation != m_generation)
        co_return;

    if (echec) {
        modifier({.chargement = false, .erreur = *echec});
    } else {
        m_client.entrepot().noterMembreConnecte(membre.id, membre.prenom);
        modifier({.etape = EtapeOuverture::ouvert, .chargement = false, .message = effacer});
    }
    notifier();
}

// Goes back one step without any request. Leaving the personal code keeps the space and its
// members for another choice; leaving the member choice drops both but keeps the types. From any
// other step nothing changes and no notification is sent.
void Ouverture::revenir()
{
    switch (m_etat.etape) {
    case EtapeOuverture::codePersonnel:
        modifier({.etape = EtapeOuverture::choixMembre, .message = effacer, .erreur = effacer,
                  .membreChoisi = effacer});
        break;
    case EtapeOuverture::choixMembre:
        modifier({.etape = EtapeOuverture::codeEspace, .message = effacer, .erreur = effacer, .espace = effacer,
                  .membres = QList<Membre>{}});
        break;
    default:
        return;
    }
    notifier();
}

void Ouverture::verrouiller(RaisonVerrouillage raison)
{
    if (m_etat.etape != EtapeOuverture::ouvert && m_etat.etape != EtapeOuverture::codePersonnel)
        return;
    // Scrubbed now, before the screens that hold them are taken down.
    oublierSaisies(true);
    ++m_generation;
    modifier({.etape = EtapeOuverture::choixMembre, .chargement = false,
              .message = ouEffacer(texteVerrouillage(raison)), .erreur = effacer, .membreChoisi = effacer,
              .codeTypeMembre = effacer, .longueurCodePersonnel = effacer});
    notifier();
}

QCoro::Task<std::optional<QString>> Ouverture::seDeconnecter()
{
    QPointer<Ouverture> garde(this);
    modifier({.chargement = true, .erreur = effacer});
    notifier();

    std::optional<QString> avis;
    try {
        co_await m_client.deconnecter();
    } catch (const ErreurApi &e) {
        avis = QStringLiteral("La session n’a pas pu être fermée sur le serveur (") + e.message() +
                QStringLiteral("). Elle expirera d’elle-même.");
    }
    if (!garde)
        co_return avis;
    // Nor is a session file that could not be deleted: failures of that file are never shown.
    m_client.entrepot().vider();
    // As the logout dialog says: the device forgets the space code.
    co_await oublierCode();
    if (!garde)
        co_return avis;
    // Logging out forgets the space, not what the site said: its account types, its version
    // decision and its reference stay, so the space code screen still offers every type. Nor a
    // forced update that arrived meanwhile.
    const EtatOuverture avant = m_etat;
    m_etat = EtatOuverture::deconnecte().copier(
        {.types = avant.types, .miseAJour = siPresent(avant.miseAJour), .referenceServie = siPresent(avant.referenceServie)});
    if (avant.etape == EtapeOuverture::bloque)
        m_etat = m_etat.copier({.etape = EtapeOuverture::bloque, .failleSecurite = ouEffacer(avant.failleSecurite)});
    notifier();
    co_return avis;
}
