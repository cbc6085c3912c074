#pragma once

// The fourth tab: who is connected, what they may do, the versions in use, the logout button.

#include "donnees/modeles.h"
#include "donnees/regle_versions.h"

#include <QWidget>

#include <optional>

class Ouverture;
class QScrollArea;

// A scrolling column, drawn at once and also while the frame loads. Children: "carteIdentite"
// (only with a profile: "avatarProfil", "prenomProfil", "detailProfil"), the rights as
// LigneDroit, the versions as LigneSimple, "boiteDecision" (only for a decision with a motif:
// "titreDecision", "motifDecision"), "boutonSortir" (emits sortir()), "avisFinal".
// The column is rebuilt only when the profile, the rights, the update decision or the served
// reference changed, whether through definir() or a change of the opening state.
class OngletProfil : public QWidget
{
    Q_OBJECT
public:
    explicit OngletProfil(Ouverture &ouverture, QWidget *parent = nullptr);

    void definir(const std::optional<Profil> &profil, const Pouvoirs &pouvoirs);

signals:
    void sortir();

private:
    struct Contenu {
        std::optional<Profil> profil;
        Pouvoirs pouvoirs;
        std::optional<DecisionMiseAJour> miseAJour;
        std::optional<QString> referenceServie;
        friend bool operator==(const Contenu &, const Contenu &) = default;
    };

    void afficher(const Contenu &contenu);

    Ouverture &m_ouverture;
    QScrollArea *m_page;
    std::optional<Contenu> m_affiche;
};
