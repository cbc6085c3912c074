/*
 * Shows a waiting message and, if the wait lasts, adds a way past it. The first showEvent() starts
 * a single-shot timer, its timeout leads to offrirDeContinuer(), and the button added there leads
 * to continuer(). Two flags make these steps happen once: m_minuterieLancee for the start of the
 * timer, m_offreDeContinuer for the button.
 */
#include "ecrans_ouverture/ecran_verification.h"

#include "commun/bouton_icone.h"
#include "commun/anneau_progression.h"
#include "commun/cadre_ouverture.h"
#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "noyau/ouverture.h"
#include "noyau/taches.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

EcranDeVerification::EcranDeVerification(Ouverture &ouverture, std::chrono::milliseconds delaiAvantContinuer,
                                         QWidget *parent)
    : EcranOuverture(parent), m_ouverture(ouverture), m_minuterie(new QTimer(this))
{
    setObjectName(QStringLiteral("ecranDeVerification"));
    m_minuterie->setSingleShot(true);
    // Only set here: the delay counts from the first display, not from construction. With the
    // default, the offer comes five seconds after the screen appears.
    m_minuterie->setInterval(delaiAvantContinuer);
    connect(m_minuterie, &QTimer::timeout, this, &EcranDeVerification::offrirDeContinuer);

    auto *colonne = new QWidget;
    m_colonne = new QVBoxLayout(colonne);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->setSpacing(0);
    m_colonne->addWidget(new Marque(colonne));
    m_colonne->addSpacing(34);
    auto *anneau = new AnneauDeProgression(26, 2.6, QColor::fromRgba(Palette::or_), colonne);
    anneau->setObjectName(QStringLiteral("anneauVerification"));
    m_colonne->addWidget(anneau, 0, Qt::AlignHCenter);
    m_colonne->addSpacing(14);
    auto *texte = new Libelle(QStringLiteral("Vérification de la version…"),
                              {.taille = 13.5, .couleur = Palette::grisBleu, .alignement = Qt::AlignHCenter});
    texte->setObjectName(QStringLiteral("texteVerification"));
    m_colonne->addWidget(texte);
    m_colonne->addSpacing(6);
    auto *note = new Libelle(
        QStringLiteral("La première demande réveille le serveur : elle peut prendre quelques secondes."),
        {.taille = 12, .couleur = Palette::grisBleuAttenue, .alignement = Qt::AlignHCenter});
    note->setObjectName(QStringLiteral("noteVerification"));
    m_colonne->addWidget(note);

    // No width limit: only the 28-pixel margins on each side.
    (new DispositionCentree(this, QWIDGETSIZE_MAX, QMargins(28, 0, 28, 0)))->addWidget(colonne);
}

void EcranDeVerification::showEvent(QShowEvent *evenement)
{
    EcranOuverture::showEvent(evenement);
    // Started when the screen is first shown, and only then: a window shown again after being
    // minimised keeps the delay it had.
    if (!m_minuterieLancee) {
        m_minuterieLancee = true;
        m_minuterie->start();
    }
}

void EcranDeVerification::hideEvent(QHideEvent *evenement)
{
    EcranOuverture::hideEvent(evenement);
    // Hidden on its own (not with a minimised window): the root has taken it away.
    if (isHidden())
        m_minuterie->stop();
}

void EcranDeVerification::offrirDeContinuer()
{
    // isHidden() is about the screen itself, not its window, so a timeout while the window is
    // minimised still adds the button, ready for when it is restored.
    if (m_offreDeContinuer || isHidden())
        return;
    m_offreDeContinuer = true;
    m_colonne->addSpacing(16);
    m_bouton = new BoutonIcone(iconePolice(QStringLiteral("arrow_forward"), Palette::or_),
                               QStringLiteral("Continuer sans attendre"));
    m_bouton->setObjectName(QStringLiteral("boutonContinuerSansAttendre"));
    m_bouton->setProperty("variante", "texte");
    m_bouton->setIconSize(QSize(18, 18));
    connect(m_bouton, &QPushButton::clicked, this, &EcranDeVerification::continuer);
    // The button was created without a parent, and the layout gives it one here. This must come
    // before show(), which would otherwise open it as a separate window.
    m_colonne->addWidget(m_bouton, 0, Qt::AlignHCenter);
    m_bouton->show();
}

void EcranDeVerification::continuer()
{
    // One request for the types is enough; the screen goes once they arrive.
    m_bouton->setEnabled(false);
    // EcranCodeEspace::valider() allows for its screen being destroyed during such a call. Here
    // the button is disabled beforehand and no member is touched afterwards, so no guard is
    // needed; keep this line last.
    lancerSansAttendre(m_ouverture.continuerSansVerifier());
}
