// Saves the session file of the directory given as its first argument in a tight loop, alternating the
// two snapshots of instantanes_sauvegarde.h from the one numbered by the third argument (0 or 1), until
// SIGKILL ends it: the kernel sends it once the process
// has used the CPU time given in microseconds as the second argument, counted from when it is ready to
// save. A CPU-time clock spreads the kills over the saves whatever the machine's load, and no sleep is
// needed anywhere. Writes "+" once ready, then one "." per finished save, unbuffered.

#include "instantanes_sauvegarde.h"

#include <QCoreApplication>

#include <array>
#include <csignal>
#include <ctime>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <unistd.h>

namespace {

void signaler(char c)
{
    (void)!write(STDOUT_FILENO, &c, 1);
}

bool programmerLaFin(long microsecondes)
{
    sigevent evenement{};
    evenement.sigev_notify = SIGEV_SIGNAL;
    evenement.sigev_signo = SIGKILL;
    timer_t minuterie{};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &evenement, &minuterie) != 0)
        return false;
    itimerspec quand{};
    // A zero value would disarm the timer: one nanosecond is "at once".
    quand.it_value.tv_sec = microsecondes / 1'000'000;
    quand.it_value.tv_nsec = std::max(1L, microsecondes % 1'000'000 * 1000);
    return timer_settime(minuterie, 0, &quand, nullptr) == 0;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef Q_OS_LINUX
    // Never outlive a test that died before this process did.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    QCoreApplication application(argc, argv);
    if (argc != 4)
        return 2;
    Entrepot entrepot(QString::fromLocal8Bit(argv[1]));
    const std::array instantanes{sauvegarde::instantane(0), sauvegarde::instantane(1)};
    // "+" before the clock starts: the test always learns that the child got this far.
    signaler('+');
    if (!programmerLaFin(std::atol(argv[2])))
        return 3;
    // Bounded all the same, in case the timer never fires.
    for (int tour = std::atoi(argv[3]); tour < 100'000; ++tour) {
        const sauvegarde::Instantane &suivant = instantanes[static_cast<std::size_t>(tour % 2)];
        // The whole snapshot, then one save of it: ranger only schedules one, which never comes
        // here since the event loop does not run.
        entrepot.noterEspaceOuvert(*suivant.reprise.typeCompte, *suivant.reprise.libelleEspace);
        entrepot.noterMembreConnecte(*suivant.reprise.dernierMembreId, *suivant.reprise.dernierMembrePrenom);
        entrepot.noterReferenceVue(suivant.reprise.referenceVue);
        entrepot.ranger(sauvegarde::adresse, suivant.setCookie, sauvegarde::hote);
        entrepot.enregistrer();
        signaler('.');
    }
    return 0;
}
