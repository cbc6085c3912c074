#pragma once

#include "donnees/regle_versions.h"

#include <QString>
#include "noyau/ecran_ouverture_base.h"

#include <QWidget>

#include <optional>

class Ouverture;
class QScrollArea;
class QVBoxLayout;

// Shown instead of everything else when the site forces an update: why, what the server
// rejected, where to get the new version. It never opens a browser: each button shows the
// address in a dialog ("dialogueAdresse") from which it can be copied.
// Children: "boiteDecision" ("titreDecision", "messageDecision", "motifDecision",
// "failleDecision"), "listeRefus" ("refus0", "refus1"...), "boutonTelecharger" or
// "boiteSansAdresse", "boutonSite", "ligneVersionInstallee", "ligneVersionServie",
// "ligneVersionMinimale" (each with "intitule" and "contenu"). The dialog holds
// "adresseDialogue", "boutonCopier", "boutonFermer".
class EcranMiseAJourImposee : public EcranOuverture
{
    Q_OBJECT
public:
    EcranMiseAJourImposee(DecisionMiseAJour decision, QString versionInstallee, QString baseSite,
                          QWidget *parent = nullptr);
    // The decision held by the opening state, the client's installed version and site address.
    explicit EcranMiseAJourImposee(Ouverture &ouverture, QWidget *parent = nullptr);

    // Rebuilt only if the opening state now holds another decision.
    void rafraichir() override;

    // The key given to lienPour(): "android" on Android, "windows" on Windows, "web" elsewhere.
    static QString clePlateforme();
    // The download address for this platform, if the decision gives one.
    std::optional<QString> adresseDeTelechargement() const;

private:
    void construire();
    QWidget *construireColonne();
    QWidget *boiteDecision();
    void ajouterRefus(QVBoxLayout *colonne);
    void ajouterTelechargement(QVBoxLayout *colonne);
    void ajouterDiagnostic(QVBoxLayout *colonne);
    void ouvrir(const QString &adresse);

    Ouverture *m_ouverture = nullptr;
    DecisionMiseAJour m_decision;
    QString m_versionInstallee;
    QString m_baseSite;
    QScrollArea *m_defilement = nullptr;
};
