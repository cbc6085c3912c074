#pragma once

// The question asked before a logout.

#include <QDialog>

#include <QCoro/QCoroTask>

// "Se déconnecter ?" with "Annuler" (no) and "Se déconnecter" (yes); closing it any other way
// counts as no. This dialog is "dialogueDeconnexion"; children "boutonAnnuler",
// "boutonSeDeconnecter".
class DialogueDeconnexion : public QDialog
{
    Q_OBJECT
public:
    explicit DialogueDeconnexion(QWidget *parent);
};

// Opens the dialog over `parent` (window-modal, without a nested event loop) and completes
// with the answer. Completes with no as well when the dialog goes away unanswered, with its
// parent for instance, so an awaiting coroutine is never left suspended.
QCoro::Task<bool> confirmerDeconnexion(QWidget *parent);
