// Ctrl-C (and SIGTERM on POSIX) as a request for a headless run to give up
// cleanly, rather than an end that leaves its half-written file behind.
#pragma once

// From now on an interrupt sets a flag instead of ending the program.
void watchInterrupts();
bool interruptWatched();  // whether one came since watchInterrupts()
