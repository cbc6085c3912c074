#pragma once

#include "donnees/modeles.h"
#include "donnees/regle_versions.h"
#include "secrets/texte_secret.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>
#include <utility>

class ClientVelmarin;
class Coffre;

// `reprise`: a remembered device opening its space with the kept code, before the member choice.
enum class EtapeOuverture { verifierVersion, codeEspace, choixMembre, codePersonnel, ouvert, bloque, reprise };

// Arguments of EtatOuverture::copier(), one per field, with one spelling each: an argument left out
// keeps its field, a value replaces it, and `effacer` clears it, which only the fields that may be
// cleared accept. std::nullopt would say neither and does not compile; a result that may be absent
// says what its absence means: siPresent(v) keeps the field then, ouEffacer(v) clears it.
struct Effacer
{
    explicit constexpr Effacer() = default;
};
inline constexpr Effacer effacer{};

template<typename T>
struct SiPresent
{
    std::optional<T> valeur;
};
template<typename T>
struct OuEffacer
{
    std::optional<T> valeur;
};
template<typename T>
SiPresent<T> siPresent(std::optional<T> valeur)
{
    return {std::move(valeur)};
}
template<typename T>
OuEffacer<T> ouEffacer(std::optional<T> valeur)
{
    return {std::move(valeur)};
}

template<typename T, bool peutEffacer>
class Changement
{
public:
    Changement() = default;
    Changement(std::nullopt_t) = delete;
    Changement(Effacer)
        requires peutEffacer
        : m_efface(true)
    {
    }
    template<typename U>
        requires std::is_convertible_v<U, T>
    Changement(U &&valeur) : m_valeur(T(std::forward<U>(valeur)))
    {
    }
    Changement(SiPresent<T> valeur) : m_valeur(std::move(valeur.valeur)) {}
    Changement(OuEffacer<T> valeur)
        requires peutEffacer
        : m_valeur(std::move(valeur.valeur)), m_efface(!m_valeur)
    {
    }

    T appliquer(const T &actuel) const { return m_valeur ? *m_valeur : actuel; }
    std::optional<T> appliquer(const std::optional<T> &actuel) const
    {
        if (m_valeur)
            return m_valeur;
        return m_efface ? std::nullopt : actuel;
    }

private:
    std::optional<T> m_valeur;
    bool m_efface = false;
};

// A field that copier() only keeps or replaces, and one that it may also clear.
template<typename T>
using Remplacable = Changement<T, false>;
template<typename T>
using Effacable = Changement<T, true>;

struct EtatOuverture
{
    EtapeOuverture etape = EtapeOuverture::verifierVersion;
    bool chargement = false;
    std::optional<QString> message;
    std::optional<QString> erreur;
    QList<TypeDeCompte> types;
    std::optional<Espace> espace;
    QList<Membre> membres;
    std::optional<Membre> membreChoisi;
    std::optional<QString> codeTypeMembre;
    std::optional<std::int64_t> longueurCodePersonnel;
    std::optional<QString> failleSecurite;
    std::optional<DecisionMiseAJour> miseAJour;
    std::optional<QString> referenceServie;

    // Arguments in field order (designated initializers must follow it).
    struct Changements
    {
        Remplacable<EtapeOuverture> etape{};
        Remplacable<bool> chargement{};
        Effacable<QString> message{};
        Effacable<QString> erreur{};
        Remplacable<QList<TypeDeCompte>> types{};
        Effacable<Espace> espace{};
        Remplacable<QList<Membre>> membres{};
        Effacable<Membre> membreChoisi{};
        Effacable<QString> codeTypeMembre{};
        Effacable<std::int64_t> longueurCodePersonnel{};
        Effacable<QString> failleSecurite{};
        Remplacable<DecisionMiseAJour> miseAJour{};
        Remplacable<QString> referenceServie{};
    };

    EtatOuverture copier(const Changements &changements) const;

    static EtatOuverture initial();
    // The space code step with nothing of a space; seDeconnecter() keeps the site's own fields
    // (types, miseAJour, referenceServie) on top of it.
    static EtatOuverture deconnecte();
};

// Why the space went back to the member choice without logging out.
enum class RaisonVerrouillage { changementDeMembre, inactivite, sessionVerrouillee, miseEnVeille, autreUtilisateur };

// The banner's text for that reason; none when the member asked for it.
std::optional<QString> texteVerrouillage(RaisonVerrouillage raison);

// Used when the site offers no account type.
const QList<TypeDeCompte> &typesDeCompteParDefaut();

// Drives the opening of a space, from the version check to the connected member and back.
class Ouverture : public QObject
{
    Q_OBJECT
public:
    explicit Ouverture(ClientVelmarin &client, QObject *parent = nullptr);

    ClientVelmarin &client() const { return m_client; }
    // The secret store where a remembered device keeps its space code; none: nothing is kept.
    // Not owned; it outlives this object.
    void utiliserCoffre(Coffre *coffre) { m_coffre = coffre; }
    const QString versionInstallee = ::versionInstallee;
    const EtatOuverture &etat() const { return m_etat; }

    QCoro::Task<> demarrer();
    QCoro::Task<> chargerTypes();
    QCoro::Task<> continuerSansVerifier();
    QCoro::Task<> ouvrirAvecCodeEspace(QString codeEspace, bool seSouvenir, QString typeCompte);
    QCoro::Task<> choisirMembre(Membre membre);
    // The code is the call's own: the client scrubs it once the request body is written.
    QCoro::Task<> validerCodePersonnel(TexteSecret code);
    void revenir();
    // Back to the member choice of the same space, at once and without a server call: from `ouvert`
    // and `codePersonnel` only. The answers of operations started before it are then ignored.
    void verrouiller(RaisonVerrouillage raison);
    // From `reprise`: the user would rather type a code; the answer on its way is then ignored.
    void annulerReprise();
    // Asks the screens to drop a code typed and not submitted, and with aussiLesNumeros to veil a
    // card number on show (the window minimised or hidden, the space locked).
    void oublierSaisies(bool aussiLesNumeros) { emit saisiesAOublier(aussiLesNumeros); }
    QCoro::Task<std::optional<QString>> seDeconnecter();

signals:
    void change();
    void saisiesAOublier(bool aussiLesNumeros);

private:
    // After the account types at start: opens the remembered space with the kept code, if any.
    QCoro::Task<> reprendre();
    QCoro::Task<> ouvrirEspace(QString codeEspace, bool seSouvenir, QString typeCompte, bool codeGarde);
    QCoro::Task<> oublierCode();
    void modifier(EtatOuverture::Changements changements);
    void notifier();

    ClientVelmarin &m_client;
    Coffre *m_coffre = nullptr;
    EtatOuverture m_etat = EtatOuverture::initial();
    bool m_typesDejaDemandes = false;
    bool m_typesEnCours = false;
    // Raised by every lock: an operation that finds it changed once its answer is in applies nothing.
    quint64 m_generation = 0;
};
