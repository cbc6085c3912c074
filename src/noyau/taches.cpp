/*
 * Runs a task inside a wrapper coroutine that catches whatever the task throws and passes it to
 * one replaceable handler, which prints to standard error until another is installed.
 */
#include "noyau/taches.h"

#include <cstdio>
#include <utility>

namespace {

void ecrireSurErreurStandard(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "VELMARIN : erreur inattendue : %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "VELMARIN : erreur inattendue\n");
    }
}

GestionnaireEchappee &gestionnaire()
{
    // A function-local static is built on first use, so a call made during another file's static
    // initialisation still finds a handler.
    static GestionnaireEchappee g = ecrireSurErreurStandard;
    return g;
}

QCoro::Task<> surveiller(QCoro::Task<> tache)
{
    try {
        co_await std::move(tache);
    } catch (...) {
        gestionnaire()(std::current_exception());
    }
}

} // namespace

void lancerSansAttendre(QCoro::Task<> &&tache)
{
    // The wrapper is eager too and detaches when its Task handle goes out of scope here.
    surveiller(std::move(tache));
}

GestionnaireEchappee definirGestionnaireEchappee(GestionnaireEchappee nouveau)
{
    return std::exchange(gestionnaire(), std::move(nouveau));
}
