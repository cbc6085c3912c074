#pragma once

// The question asked before a logout.

#include "commun/dialogue_integre.h"

#include <QCoro/QCoroTask>

// "Se déconnecter ?" with "Annuler" (no) and "Se déconnecter" (yes); closing it any other way
// (Escape, close()) counts as no. Drawn inside the window over a dimmed backdrop. This dialog
// is "dialogueDeconnexion"; children "texteDialogue", "boutonAnnuler", "boutonSeDeconnecter".
class DialogueDeconnexion : public DialogueIntegre
{
    Q_OBJECT
public:
    explicit DialogueDeconnexion(QWidget *proprietaire);
};

// Opens the dialog over the window of `proprietaire` (without a nested event loop) and completes
// with the answer. Completes with no as well when the dialog goes away unanswered, with its
// owner for instance, so an awaiting coroutine is never left suspended.
QCoro::Task<bool> confirmerDeconnexion(QWidget *proprietaire);
