#pragma once

#include "donnees/modeles.h"
#include "donnees/regle_versions.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

class ClientVelmarin;

enum class EtapeOuverture { verifierVersion, codeEspace, choixMembre, codePersonnel, ouvert, bloque };

// An argument of copier() for a field that can be cleared: not given (keeps the field),
// std::nullopt (clears it) or a value (replaces it).
template<typename T>
class Effacable
{
public:
    Effacable() = default;
    Effacable(std::nullopt_t) : m_etat(Efface{}) {}
    Effacable(T valeur) : m_etat(std::move(valeur)) {}
    template<typename U>
        requires std::is_convertible_v<U, T> && (!std::is_same_v<std::decay_t<U>, T>)
    Effacable(U &&valeur) : m_etat(T(std::forward<U>(valeur))) {}
    Effacable(std::optional<T> valeur)
    {
        if (valeur)
            m_etat = std::move(*valeur);
        else
            m_etat = Efface{};
    }

    std::optional<T> appliquer(const std::optional<T> &actuel) const
    {
        if (std::holds_alternative<NonDonne>(m_etat))
            return actuel;
        if (std::holds_alternative<Efface>(m_etat))
            return std::nullopt;
        return std::get<T>(m_etat);
    }

private:
    struct NonDonne {};
    struct Efface {};
    std::variant<NonDonne, Efface, T> m_etat;
};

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

    // Arguments in field order (designated initializers must follow it). Clearable fields take
    // Effacable; for the others, absent and std::nullopt both keep the field.
    struct Changements
    {
        std::optional<EtapeOuverture> etape{};
        std::optional<bool> chargement{};
        Effacable<QString> message{};
        Effacable<QString> erreur{};
        std::optional<QList<TypeDeCompte>> types{};
        Effacable<Espace> espace{};
        std::optional<QList<Membre>> membres{};
        Effacable<Membre> membreChoisi{};
        std::optional<QString> codeTypeMembre{};
        Effacable<std::int64_t> longueurCodePersonnel{};
        Effacable<QString> failleSecurite{};
        std::optional<DecisionMiseAJour> miseAJour{};
        std::optional<QString> referenceServie{};
    };

    EtatOuverture copier(const Changements &changements) const;

    static EtatOuverture initial();
    static EtatOuverture deconnecte();
};

// Used when the site offers no account type.
const QList<TypeDeCompte> &typesDeCompteParDefaut();

// Drives the opening of a space, from the version check to the connected member and back.
class Ouverture : public QObject
{
    Q_OBJECT
public:
    explicit Ouverture(ClientVelmarin &client, QObject *parent = nullptr);

    ClientVelmarin &client() const { return m_client; }
    const QString versionInstallee = ::versionInstallee;
    const EtatOuverture &etat() const { return m_etat; }

    QCoro::Task<> demarrer();
    QCoro::Task<> chargerTypes();
    QCoro::Task<> continuerSansVerifier();
    QCoro::Task<> ouvrirAvecCodeEspace(QString codeEspace, bool seSouvenir, QString typeCompte);
    QCoro::Task<> choisirMembre(Membre membre);
    QCoro::Task<> validerCodePersonnel(QString code);
    void revenir();
    QCoro::Task<std::optional<QString>> seDeconnecter();

signals:
    void change();

private:
    void modifier(EtatOuverture::Changements changements);
    void notifier();

    ClientVelmarin &m_client;
    EtatOuverture m_etat = EtatOuverture::initial();
    bool m_typesDejaDemandes = false;
    bool m_typesEnCours = false;
};
