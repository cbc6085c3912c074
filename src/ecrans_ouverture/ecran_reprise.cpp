/*
 * Builds a fixed column once, then changes only the title and subtitle of the frame around it.
 * rafraichir() takes the space's name from the opening state, and the button hands control back
 * through annulerReprise(); the screen itself does not start the opening.
 */
#include "ecrans_ouverture/ecran_reprise.h"

#include "commun/anneau_progression.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "ecrans_ouverture/pieces_ecrans.h"
#include "noyau/ouverture.h"

#include <QAccessible>
#include <QPushButton>
#include <QVBoxLayout>

EcranReprise::EcranReprise(Ouverture &ouverture, QWidget *parent) : EcranOuverture(parent), m_ouverture(ouverture)
{
    setObjectName(QStringLiteral("ecranReprise"));
    auto *contenu = new QWidget;
    auto *colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto *anneau = new AnneauDeProgression(26, 2.6, QColor::fromRgba(Palette::or_), contenu);
    anneau->setObjectName(QStringLiteral("anneauReprise"));
    colonne->addWidget(anneau, 0, Qt::AlignHCenter);
    colonne->addSpacing(14);
    auto *texte = new Libelle(QStringLiteral("Cet appareil est reconnu : vous n’avez pas à retaper le code."),
                              {.taille = 13.5, .couleur = Palette::grisBleu, .alignement = Qt::AlignHCenter});
    texte->setObjectName(QStringLiteral("texteReprise"));
    colonne->addWidget(texte);
    colonne->addSpacing(20);
    m_bouton = new QPushButton(QStringLiteral("Saisir un autre code"), contenu);
    m_bouton->setObjectName(QStringLiteral("boutonAutreCode"));
    m_bouton->setProperty("variante", "texte");
    m_bouton->setCursor(Qt::PointingHandCursor);
    connect(m_bouton, &QPushButton::clicked, this, [this] { m_ouverture.annulerReprise(); });
    colonne->addWidget(m_bouton, 0, Qt::AlignHCenter);

    // Created before the first rafraichir(), which writes its texts through m_cadre.
    m_cadre = std::make_unique<CoquilleRemplacable>(this, contenu, std::function<void()>());
    rafraichir();
}

// Defined here because the header only declares CoquilleRemplacable, and unique_ptr needs the
// complete type to destroy it.
EcranReprise::~EcranReprise() = default;

void EcranReprise::rafraichir()
{
    const EtatOuverture &etat = m_ouverture.etat();
    // A missing space and a blank name end the same way: "  Atelier " is shown as « Atelier »,
    // while a name made of spaces becomes empty and gives the general sentence.
    const QString libelle = etat.espace ? etat.espace->libelle.trimmed() : QString();
    m_cadre->poser(QStringLiteral("Ouverture de votre espace"),
                   libelle.isEmpty() ? QStringLiteral("Votre espace s’ouvre…")
                                     : QStringLiteral("L’espace « ") + libelle + QStringLiteral(" » s’ouvre…"));
}

QWidget *EcranReprise::focusInitial() const
{
    return m_bouton;
}
