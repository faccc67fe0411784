/*
 * Turns Ctrl-C and Ctrl-Break into a flag that, once set, stays set.
 */
#include "platform/interrupt_watch.h"

#include <atomic>
#include <windows.h>

namespace {

std::atomic<bool> interruptCame{false};

BOOL WINAPI noteInterrupt(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interruptCame.store(true);
    // Reported as handled, so the default handler does not end the process.
    return TRUE;
}

}  // namespace

void watchInterrupts()
{
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

bool interruptWatched()
{
    return interruptCame.load();
}
