/*
 * Shows an address and lets the user copy it. The constructor fills the dialog provided by
 * DialogueIntegre with the text and two buttons: "Copier" goes through copier(), which works from
 * m_adresse, and "Fermer" goes straight to the base class's rejeter.
 */
#include "ecrans_ouverture/dialogue_adresse.h"

#include "commun/elements_communs.h"
#include "commun/theme.h"
#include "json/lecteurs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QVBoxLayout>

DialogueAdresse::DialogueAdresse(const QString &adresse, QWidget *proprietaire)
    : DialogueIntegre(QStringLiteral("Adresse à ouvrir"), proprietaire), m_adresse(adresse)
{
    setObjectName(QStringLiteral("dialogueAdresse"));
    definirLargeurPreferee(480);

    // Shown bounded, copied whole.
    auto *texte = new Libelle(json::affichable(adresse), {.taille = 14});
    texte->setObjectName(QStringLiteral("adresseDialogue"));
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setCursor(Qt::IBeamCursor);
    contenu()->addWidget(texte);

    QPushButton *copierBouton = ajouterBouton(QStringLiteral("Copier"), QStringLiteral("boutonCopier"));
    // The focus starts here: the address is said with it, as the text alone is never focused.
    copierBouton->setAccessibleDescription(json::affichable(adresse));
    connect(copierBouton, &QPushButton::clicked, this, &DialogueAdresse::copier);
    QPushButton *fermerBouton = ajouterBouton(QStringLiteral("Fermer"), QStringLiteral("boutonFermer"));
    connect(fermerBouton, &QPushButton::clicked, this, &DialogueIntegre::rejeter);
}

void DialogueAdresse::copier()
{
    // Taken from m_adresse and not from the label, whose text is bounded and may be shorter than
    // the address. The copy is made before accepter() closes the dialog.
    QGuiApplication::clipboard()->setText(m_adresse, QClipboard::Clipboard);
    accepter();
}
