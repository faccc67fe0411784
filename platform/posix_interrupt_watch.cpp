/*
 * SIGINT and SIGTERM only set an atomic flag, which is polled and never cleared.
 */
#include "platform/interrupt_watch.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> interruptCame{false};

void noteInterrupt(int)
{
    interruptCame.store(true);
}

}  // namespace

void watchInterrupts()
{
    // The zeroed sa_flags leave out SA_RESTART, so a blocking call the signal interrupts may fail
    // with EINTR.
    struct sigaction action = {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool interruptWatched()
{
    return interruptCame.load();
}
