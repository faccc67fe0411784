// Terminal session state and its signal handlers. Everything reachable from
// a handler sticks to async-signal-safe calls (write, tcsetattr, tcflush,
// tcgetpgrp, sigaction, raise, signal masks) and lock-free atomics. On
// SIGTSTP the handler hands the terminal back at once where no frame is
// being written; the stop itself is the main thread's, which alone may
// pause the sound.
#include "platform/terminal_restore.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Who may touch the terminal. Another thread (the audio device's, say) can
// take a signal while the main thread is mid-frame: its handler then leaves
// the restore to the main thread, which checks for it as soon as the write
// is done, so the restore sequence never lands inside a frame.
// SUSPENDED: the terminal is handed back while the process is stopped, and
// the session waits to take it again.
enum SessionState : int { CLOSED, IDLE, BUSY, RESTORING, SUSPENDED };

constexpr int HANDLED_SIGNALS[] = {SIGINT, SIGWINCH, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
constexpr int HANDLED_COUNT = sizeof HANDLED_SIGNALS / sizeof HANDLED_SIGNALS[0];

struct Session {
    int outputFd = -1;
    int keyboardFd = -1;
    bool keyboardRaw = false;
    termios savedKeyboard{};
    termios rawKeyboard{};
    uint32_t changes = 0;
    bool handlersInstalled = false;
    struct sigaction previousActions[HANDLED_COUNT]{};
};

Session session;
// Main thread only, like the keyboard reads.
uint8_t keptKeys[256];
size_t keptKeyCount = 0;
std::atomic<int> sessionState{CLOSED};
std::atomic<int> pendingFatalSignal{0};
std::atomic<bool> interrupted{false};
std::atomic<bool> resized{false};
std::atomic<bool> suspendRequested{false};
std::atomic<bool> continued{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Returns the number of write calls, or -1 on an error.
int writeAll(int fd, const char* data, size_t length)
{
    int calls = 0;
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        ++calls;
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                const timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
                continue;
            }
            return -1;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return calls;
}

// A shell that runs the show behind a wrapper (sh -c, a launcher script)
// sees the job stopped as soon as the wrapper is, and may have taken the
// terminal back before the show hands it over. From the background the
// screen's way back is still written, with SIGTTOU held off so that TOSTOP
// cannot stop the process halfway (that stop would swallow the SIGCONT of
// the fg to come); the keyboard mode is then the shell's, already set.
void undoChanges()
{
    char bytes[64];
    const size_t length = buildRestoreBytes(bytes, sizeof bytes, session.changes);
    const int savedErrno = errno;
    const pid_t foreground = tcgetpgrp(session.outputFd);
    const bool background = foreground > 0 && foreground != getpgrp();
    sigset_t terminalOutput, previous;
    sigemptyset(&terminalOutput);
    sigaddset(&terminalOutput, SIGTTOU);
    pthread_sigmask(SIG_BLOCK, &terminalOutput, &previous);
    writeAll(session.outputFd, bytes, length);
    if (session.keyboardRaw && !background) {
        tcsetattr(session.keyboardFd, TCSANOW, &session.savedKeyboard);
        // Keys pressed during the show are not meant for the shell.
        tcflush(session.keyboardFd, TCIFLUSH);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = savedErrno;
}

// Hands the terminal back for a stop, unless the main thread is writing:
// it then does so itself before it stops.
void handBackForStop()
{
    int expected = IDLE;
    if (sessionState.compare_exchange_strong(expected, BUSY)) {
        undoChanges();
        sessionState.store(SUSPENDED);
    }
}

void dieBy(int signal)
{
    struct sigaction defaultAction{};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
}

// The restore for a fatal signal, from a handler or from the main thread
// after a write the handler had to wait for.
void restoreForSignal(int signal)
{
    int expected = IDLE;
    if (sessionState.compare_exchange_strong(expected, RESTORING)) {
        undoChanges();
        sessionState.store(CLOSED);
    } else {
        // Another thread is restoring: let it finish before dying.
        const timespec pause{0, 1000000};
        while (sessionState.load() == RESTORING)
            nanosleep(&pause, nullptr);
    }
    dieBy(signal);
}

void onFatalSignal(int signal)
{
    // Announce first, then look: the main thread releases BUSY and then
    // reads the announcement, so one of the two always acts on it.
    pendingFatalSignal.store(signal);
    if (sessionState.load() == BUSY)
        return;
    restoreForSignal(signal);
}

void onSignal(int signal)
{
    if (signal == SIGWINCH) {
        resized.store(true);
    } else if (signal == SIGTSTP) {
        // The terminal goes back at once, before the shell that saw the
        // job stop writes its prompt; the stop itself waits for the main
        // thread, which pauses the music first.
        suspendRequested.store(true);
        handBackForStop();
    } else if (signal == SIGCONT) {
        continued.store(true);
    } else if (signal == SIGINT && !interrupted.exchange(true)) {
        // The first Ctrl-C ends the show like Escape; a second one, when
        // the show did not react, ends the process.
    } else {
        onFatalSignal(signal);
    }
}

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : HANDLED_SIGNALS)
        sigaddset(&set, signal);
    return set;
}

// Holds the session's signals off in this thread for its lifetime.
struct SignalHold {
    sigset_t previous;
    SignalHold()
    {
        const sigset_t set = handledSet();
        pthread_sigmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalHold() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

// Claims the terminal for the main thread; false when the session is gone.
bool claim()
{
    int expected = IDLE;
    return sessionState.compare_exchange_strong(expected, BUSY);
}

// Must run while the signals are still held: a deferred fatal signal is
// then raised pending and taken as soon as the hold ends.
void release()
{
    sessionState.store(IDLE);
    const int signal = pendingFatalSignal.load();
    if (signal != 0)
        restoreForSignal(signal);
}

void installHandlers()
{
    struct sigaction action{};
    action.sa_handler = onSignal;
    action.sa_mask = handledSet();
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < HANDLED_COUNT; ++i)
        sigaction(HANDLED_SIGNALS[i], &action, &session.previousActions[i]);
    session.handlersInstalled = true;
}

void removeHandlers()
{
    if (!session.handlersInstalled)
        return;
    for (int i = 0; i < HANDLED_COUNT; ++i)
        sigaction(HANDLED_SIGNALS[i], &session.previousActions[i], nullptr);
    session.handlersInstalled = false;
}

}  // namespace

bool openTerminalSession(int outputFd, int keyboardFd)
{
    SignalHold hold;
    if (sessionState.load() != CLOSED || session.handlersInstalled)
        return false;
    session.outputFd = outputFd;
    session.keyboardFd = keyboardFd;
    session.keyboardRaw = false;
    session.changes = 0;
    pendingFatalSignal.store(0);
    resized.store(false);
    suspendRequested.store(false);
    continued.store(false);
    installHandlers();
    sessionState.store(IDLE);
    return true;
}

bool terminalSessionOpen()
{
    const int state = sessionState.load();
    return state == IDLE || state == BUSY;
}

void noteTerminalChange(uint32_t change)
{
    SignalHold hold;
    if (!claim())
        return;
    session.changes |= change;
    release();
}

bool makeKeyboardRaw()
{
    SignalHold hold;
    if (!claim())
        return false;
    bool done = session.keyboardRaw;
    termios mode;
    if (!done && session.keyboardFd >= 0 && tcgetattr(session.keyboardFd, &mode) == 0) {
        session.savedKeyboard = mode;
        mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
        // Ctrl-C and Ctrl-Z must not flush the output queue: that would cut
        // the frame on its way at any byte, and the terminal would read the
        // way back as the rest of a broken sequence. (Linux also fails to
        // wake a writer that waited for the room the flush made.)
        mode.c_lflag |= NOFLSH;
        // No flow control: a stopped terminal would stall the frame write
        // with the signals held off. VSUSP stays: Ctrl-Z raises SIGTSTP,
        // whose handler has the show hand the terminal back before stopping.
        mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        mode.c_cc[VMIN] = 0;
        mode.c_cc[VTIME] = 0;
        done = tcsetattr(session.keyboardFd, TCSANOW, &mode) == 0;
        session.keyboardRaw = done;
        session.rawKeyboard = mode;
    }
    release();
    return done;
}

int writeToTerminal(const char* data, size_t length)
{
    SignalHold hold;
    if (!claim())
        return -1;
    const int calls = writeAll(session.outputFd, data, length);
    release();
    return calls;
}

void restoreTerminal()
{
    SignalHold hold;
    int expected = IDLE;
    if (sessionState.compare_exchange_strong(expected, RESTORING)) {
        undoChanges();
        sessionState.store(CLOSED);
    }
    // A suspended session has handed the terminal back already.
    expected = SUSPENDED;
    sessionState.compare_exchange_strong(expected, CLOSED);
    if (sessionState.load() == CLOSED)
        removeHandlers();
}

bool takeSuspendRequest()
{
    return suspendRequested.exchange(false) && sessionState.load() != CLOSED;
}

bool suspendTerminalSession()
{
    {
        SignalHold hold;
        // Handed back already by the SIGTSTP handler, or now; a handler on
        // another thread may be at it this moment.
        for (int state; (state = sessionState.load()) != SUSPENDED;) {
            if (state == CLOSED || state == RESTORING)
                return false;
            if (claim()) {
                undoChanges();
                sessionState.store(SUSPENDED);
            } else {
                const timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
            }
        }
        // A fatal signal that waited for the claim finds the terminal
        // handed back and only ends the process.
        const int signal = pendingFatalSignal.load();
        if (signal != 0)
            dieBy(signal);
    }
    // Stop as the terminal's suspend character would have: by SIGTSTP's
    // default action, so the shell sees a stopped job. The call returns
    // once the process is continued.
    struct sigaction stop{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours{};
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    sigset_t previous;
    pthread_sigmask(SIG_UNBLOCK, &suspend, &previous);
    raise(SIGTSTP);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    // The SIGCONT handler may run on another thread a moment later; the
    // return from the stop is notice enough. A second Ctrl-Z typed while
    // the first was being carried out asked for the same stop.
    continued.store(true);
    suspendRequested.store(false);
    return true;
}

bool takeContinueNotice()
{
    return continued.exchange(false);
}

bool resumeTerminalSession()
{
    SignalHold hold;
    int expected = SUSPENDED;
    const bool wasSuspended = sessionState.compare_exchange_strong(expected, BUSY);
    if (!wasSuspended && !claim())
        return false;
    // Whoever had the terminal meanwhile may have changed its mode.
    if (session.keyboardRaw)
        tcsetattr(session.keyboardFd, TCSANOW, &session.rawKeyboard);
    char bytes[64];
    const size_t length = buildEnterBytes(bytes, sizeof bytes, session.changes, wasSuspended);
    writeAll(session.outputFd, bytes, length);
    release();
    return true;
}

size_t terminalRestoreBytes(char* out, size_t capacity)
{
    return buildRestoreBytes(out, capacity, session.changes);
}

bool interruptRequested()
{
    return interrupted.load();
}

bool takeResizeNotice()
{
    return resized.exchange(false);
}

void keepKeyboardBytes(const uint8_t* bytes, size_t count)
{
    const size_t room = sizeof keptKeys - keptKeyCount;
    const size_t taken = count < room ? count : room;
    std::memcpy(keptKeys + keptKeyCount, bytes, taken);
    keptKeyCount += taken;
}

size_t takeKeptKeyboardBytes(uint8_t* out, size_t capacity)
{
    const size_t taken = keptKeyCount < capacity ? keptKeyCount : capacity;
    std::memcpy(out, keptKeys, taken);
    std::memmove(keptKeys, keptKeys + taken, keptKeyCount - taken);
    keptKeyCount -= taken;
    return taken;
}
