#include "ecrans_ouverture/ecran_code_personnel.h"

#include "commun/anneau_progression.h"
#include "commun/cadre_ouverture.h"
#include "commun/elements_communs.h"
#include "commun/pave.h"
#include "ecrans_ouverture/pieces_ecrans.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"
#include "commun/theme.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Stands in when no length is known or the one received falls outside 1 to 10.
constexpr int longueurParDefaut = 4;

} // namespace

EcranCodePersonnel::EcranCodePersonnel(Ouverture &ouverture, QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ecranCodePersonnel"));
    m_cadre = std::make_unique<CoquilleRemplacable>(this, construireContenu(), [this] { m_ouverture.revenir(); });
    // A code typed and left (a minute without input, the window minimised, the space locked) goes.
    connect(&m_ouverture, &Ouverture::saisiesAOublier, this, [this] {
        if (m_code.estVide())
            return;
        m_code.effacer();
        actualiserPave();
    });
    rafraichir();
}

EcranCodePersonnel::~EcranCodePersonnel() = default;

QWidget *EcranCodePersonnel::construireContenu()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("contenuCodePersonnel"));
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_bandeau = std::make_unique<EmplacementBandeau>(colonne, 0);

    m_blocAnneau = new QWidget(contenu);
    auto *blocAnneau = new QVBoxLayout(m_blocAnneau);
    blocAnneau->setContentsMargins(0, 0, 0, 16);
    auto *anneau = new AnneauDeProgression(36, 4, QColor::fromRgba(Palette::or_), m_blocAnneau);
    anneau->setObjectName(QStringLiteral("anneauCodePersonnel"));
    // Holds the focus while the keys are disabled, rather than letting it fall on "Retour".
    anneau->setFocusPolicy(Qt::TabFocus);
    m_anneau = anneau;
    blocAnneau->addWidget(anneau, 0, Qt::AlignHCenter);
    m_blocAnneau->hide();
    colonne->addWidget(m_blocAnneau);

    m_pave = new PaveNumerique(contenu);
    m_pave->setObjectName(QStringLiteral("paveCodePersonnel"));
    connect(m_pave, &PaveNumerique::surChangement, this, &EcranCodePersonnel::changer);
    connect(m_pave, &PaveNumerique::surValidation, this, &EcranCodePersonnel::valider);
    colonne->addWidget(m_pave);
    return contenu;
}

int EcranCodePersonnel::longueur() const
{
    // A received length of 6 gives 6; an absent one, 0 or 11 gives 4. The bounds are tested on the
    // 64-bit value, so the narrowing to int loses nothing.
    const std::optional<std::int64_t> &longueur = m_ouverture.etat().longueurCodePersonnel;
    if (longueur && *longueur >= 1 && *longueur <= 10)
        return int(*longueur);
    return longueurParDefaut;
}

void EcranCodePersonnel::rafraichir()
{
    const EtatOuverture &etat = m_ouverture.etat();
    m_cadre->poser(etat.membreChoisi ? etat.membreChoisi->prenom : QStringLiteral("Votre code"),
                   QStringLiteral("Saisissez votre code personnel. Personne ne le voit, pas même le parent : "
                                  "il se réinitialise, il ne se lit pas."));
    m_bandeau->poser(etat.erreur, etat.message, {});
    const bool focusIci = focusDedansOuNullePart(this);
    // The focus moves before the keys are disabled and after they are enabled again, so that it
    // never passes through another control on the way.
    if (etat.chargement) {
        // The ring is shown before it is given the focus, since Qt does not pass the focus at once
        // to a hidden widget.
        m_blocAnneau->setVisible(true);
        if (focusIci && !m_chargementAffiche)
            m_anneau->setFocus(Qt::OtherFocusReason);
        actualiserPave();
    } else {
        actualiserPave();
        if (focusIci && m_chargementAffiche)
            m_pave->premiereTouche()->setFocus(Qt::OtherFocusReason);
        // Hidden last, once the first key has taken the focus back: hiding a focused widget makes
        // Qt choose another one itself.
        m_blocAnneau->setVisible(false);
    }
    // Updated after both branches, which compare it with the new state to detect the change.
    m_chargementAffiche = etat.chargement;
    ordonnerTabulation();
}

// While loading the keys are disabled and cannot take the focus, so the ring receives it instead.
QWidget *EcranCodePersonnel::focusInitial() const
{
    return m_pave->premiereTouche()->isEnabled() ? m_pave->premiereTouche() : m_anneau;
}

void EcranCodePersonnel::actualiserPave()
{
    // The digits typed stay when the length arrives; the keypad follows it at once.
    m_pave->definir({.longueur = longueur(),
                     .code = m_code.texte(),
                     .actif = !m_ouverture.etat().chargement,
                     .libelleValidation = QStringLiteral("OK")});
}

void EcranCodePersonnel::changer(TexteSecret &code)
{
    m_code = std::move(code);
    actualiserPave();
}

void EcranCodePersonnel::valider()
{
    if (m_code.taille() < longueur() || m_ouverture.etat().chargement)
        return;
    // The dots empty before the answer, whatever it will be; the code goes on as the call's own.
    TexteSecret code = std::move(m_code);
    actualiserPave();
    lancerSansAttendre(m_ouverture.validerCodePersonnel(std::move(code)));
}

void EcranCodePersonnel::ordonnerTabulation()
{
    // The keys in the order they are read on screen, the last row being erase, 0, OK.
    QList<QWidget *> ordre{m_cadre->boutonRetour()};
    for (const char *nom : {"touche1", "touche2", "touche3", "touche4", "touche5", "touche6", "touche7",
                            "touche8", "touche9", "toucheEffacer", "touche0", "toucheValider"})
        ordre.append(m_pave->findChild<QWidget *>(QLatin1String(nom)));
    chainerTabulation(ordre);
}
