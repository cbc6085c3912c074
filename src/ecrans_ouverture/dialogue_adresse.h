#pragma once

#include "commun/dialogue_integre.h"

#include <QString>

// "Adresse à ouvrir": the address as selectable text, "Copier" (puts it on the clipboard as
// plain text, then closes) and "Fermer". Escape closes too. Nothing is ever opened. Drawn
// inside the window over a dimmed backdrop; it goes away by itself once closed.
// Children: "adresseDialogue", "boutonCopier", "boutonFermer".
class DialogueAdresse : public DialogueIntegre
{
    Q_OBJECT
public:
    DialogueAdresse(const QString &adresse, QWidget *proprietaire);

    QString adresse() const { return m_adresse; }

private:
    void copier();

    QString m_adresse;
};
