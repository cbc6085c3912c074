#pragma once

#include <QDialog>
#include <QString>

// "Adresse à ouvrir": the address as selectable text, "Copier" (puts it on the clipboard as
// plain text, then closes) and "Fermer". Escape closes too. Nothing is ever opened.
// Children: "adresseDialogue", "boutonCopier", "boutonFermer".
class DialogueAdresse : public QDialog
{
    Q_OBJECT
public:
    DialogueAdresse(const QString &adresse, QWidget *parent = nullptr);

    QString adresse() const { return m_adresse; }

private:
    void copier();

    QString m_adresse;
};
