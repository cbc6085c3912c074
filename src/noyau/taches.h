#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

// Starts a task without awaiting it. QCoro drops the exception of a task nobody awaits, so every
// fire-and-forget start goes through here: whatever escapes reaches the handler below.
void lancerSansAttendre(QCoro::Task<> &&tache);

// What happens to an exception that escaped a task started without awaiting. By default it is
// written to the standard error stream (its text only: no secret ever travels in an exception);
// tests replace it to turn the escape into a failure. Returns the previous handler.
using GestionnaireEchappee = std::function<void(std::exception_ptr)>;
GestionnaireEchappee definirGestionnaireEchappee(GestionnaireEchappee gestionnaire);
