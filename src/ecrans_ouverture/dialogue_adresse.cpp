/*
 * Shows an address to select or copy by hand. The constructor builds the whole dialog and wires
 * its two buttons, and copier works from the stored address, not from the label. Copying ends with
 * accept and closing with reject, so the dialog's result tells the two apart.
 */
#include "ecrans_ouverture/dialogue_adresse.h"

#include "commun/elements_communs.h"
#include "commun/theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DialogueAdresse::DialogueAdresse(const QString &adresse, QWidget *parent) : QDialog(parent), m_adresse(adresse)
{
    rendreLeClavierALaFenetre(this);
    setObjectName(QStringLiteral("dialogueAdresse"));
    const QString titre = QStringLiteral("Adresse à ouvrir");
    setWindowTitle(titre);
    setAccessibleName(titre);
    // The style sheet paints every dialog navy; the palette says it too for styles without it.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(Palette::marine));
    setPalette(palette);
    setMinimumWidth(420);
    setMaximumWidth(560);

    // Giving the dialog to the layout installs it there, so the texts added below without a parent
    // become children of the dialog and are deleted with it.
    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(24, 24, 24, 18);
    pile->setSpacing(0);
    pile->addWidget(new Libelle(titre, {.taille = 20, .poids = 600}));
    pile->addSpacing(16);
    auto *texte = new Libelle(adresse, {.taille = 14});
    texte->setObjectName(QStringLiteral("adresseDialogue"));
    texte->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texte->setCursor(Qt::IBeamCursor);
    pile->addWidget(texte);
    pile->addSpacing(20);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch();
    auto *copierBouton = new QPushButton(QStringLiteral("Copier"), this);
    copierBouton->setObjectName(QStringLiteral("boutonCopier"));
    // The focus starts here: the address is said with it, as the text alone is never focused.
    copierBouton->setAccessibleDescription(adresse);
    copierBouton->setProperty("variante", "texte");
    connect(copierBouton, &QPushButton::clicked, this, &DialogueAdresse::copier);
    actions->addWidget(copierBouton);
    auto *fermerBouton = new QPushButton(QStringLiteral("Fermer"), this);
    fermerBouton->setObjectName(QStringLiteral("boutonFermer"));
    fermerBouton->setProperty("variante", "texte");
    // Escape in a QDialog also calls reject, so both ways out give the same result.
    connect(fermerBouton, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(fermerBouton);
    pile->addLayout(actions);

    // Enter then copies, even while the focus is on no button.
    copierBouton->setDefault(true);
    copierBouton->setFocus();
}

void DialogueAdresse::copier()
{
    // Names the ordinary clipboard explicitly, as opposed to the mouse selection that X11 keeps
    // apart.
    QGuiApplication::clipboard()->setText(m_adresse, QClipboard::Clipboard);
    // Closes only after the text has been handed to the clipboard.
    accept();
}
