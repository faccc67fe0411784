// The way back, in a real pseudo-terminal: a child process sets up the
// console, shows frames, and ends by Escape, Ctrl-C, an exception or a fatal
// signal; the parent checks the keyboard mode and the last bytes written.
#include "platform/posix_show_platform.h"
#include "platform/terminal_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace {

// Each test calls runInPty, which forks a child that runs the show on the slave side of a
// pseudo-terminal while the parent acts as the user on the master side. The parent waits for READY
// to appear, runs the test's action, and reads output until the child has been reaped. The output,
// wait status and keyboard modes come back in a ShowResult, and expectHandedBack compares those
// modes and examines the bytes from the last shade glyph on.
constexpr int COLUMNS = 80;
constexpr int ROWS = 50;
constexpr int EXIT_AFTER_EXCEPTION = 3;
constexpr char READY[] = "READY";

enum class Ending { Returns, Throws };

// Runs in the child, on the pty as its controlling terminal: shows frames
// until the show is told to stop, then returns or throws.
void runShow(Ending ending)
{
    TerminalConsole console(ColourMode::Sixteen);
    // The platform is built from the console's keyboard descriptor, so it is declared second and
    // destroyed first, on a return and on an exception alike.
    PosixShowPlatform platform(console.keyboardDescriptor());
    ConsoleHandle buffer = console.createScreenBuffer();
    console.setActiveScreenBuffer(buffer);
    console.setScreenBufferSize(buffer, COLUMNS, ROWS);
    console.setMode(buffer, 0);
    console.setTitle("Testfensterchen");
    console.showMaximised(console.findWindow("Testfensterchen"));
    console.setCursorInfo(buffer, 1, false);

    // Shade 0xB1 reaches the terminal as U+2592, the glyph expectHandedBack searches for to find
    // the end of the frames.
    std::vector<ConsoleCell> cells(COLUMNS * ROWS, ConsoleCell{0xB1, 0x1E});
    for (int i = 0; READY[i] != '\0'; ++i)
        cells[i] = {static_cast<uint8_t>(READY[i]), 0x0F};
    for (uint32_t frame = 0; !platform.escapePressed(); ++frame) {
        // A changing row keeps frames going while a signal may arrive.
        for (int column = 0; column < COLUMNS; ++column)
            cells[COLUMNS * 10 + column].attributes = static_cast<uint16_t>((frame + column) & 0xFF);
        console.writeCells(buffer, cells.data(), COLUMNS, ROWS);
        platform.sleep(2);
    }
    // Thrown while console and platform are still alive, so their destructors run during
    // unwinding.
    if (ending == Ending::Throws)
        throw std::runtime_error("failure during the show");
}

[[noreturn]] void childMain(int slave, Ending ending)
{
    // SIGQUIT would otherwise leave a core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Makes the slave the controlling terminal of a new session and the child's standard streams.
    // Without this, Ctrl-C written to the master would raise no signal here.
    if (login_tty(slave) != 0)
        _exit(100);
    // The handler guarantees unwinding: for an uncaught exception, C++ leaves open whether
    // destructors run before the process terminates.
    try {
        runShow(ending);
    } catch (const std::exception&) {
        _exit(EXIT_AFTER_EXCEPTION);
    }
    // _exit keeps the forked copy from running the test program's own exit handlers and flushing
    // its inherited buffers.
    _exit(0);
}

struct ShowResult {
    std::string output;
    int status = 0;
    // True if ECHO and ICANON were both off once the wait for READY ended, before the action ran.
    bool keyboardWasRaw = false;
    termios before{};
    termios after{};
};

using Action = void (*)(int master, pid_t child);

// Appends what the master side has now, waiting up to waitMs for the first byte.
void drain(int master, std::string& output, int waitMs)
{
    pollfd fd{master, POLLIN, 0};
    while (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN)) {
        char buffer[65536];
        const ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0)
            break;
        output.append(buffer, static_cast<size_t>(count));
        // Only the first poll waits; later rounds take what is already there and stop at the first
        // empty poll.
        waitMs = 0;
    }
}

ShowResult runInPty(Ending ending, Action action)
{
    ShowResult result;
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = COLUMNS;
    size.ws_row = ROWS;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty failed";
        return result;
    }
    // Read before the fork, so the child cannot have changed the mode yet.
    tcgetattr(slave, &result.before);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        childMain(slave, ending);
    }
    // The parent keeps the slave open to read its mode after the child ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Searching the whole output finds READY even when two reads split it. The 20 seconds are
    // shared with the wait for the child's end below.
    while (result.output.find(READY) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        drain(master, result.output, 10);
    termios during{};
    tcgetattr(slave, &during);
    result.keyboardWasRaw = (during.c_lflag & (ECHO | ICANON)) == 0;

    action(master, child);

    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        // Reading must go on while waiting: once the pty's buffer is full, the child's writes
        // block and it could never finish.
        drain(master, result.output, 10);
        ended = waitpid(child, &result.status, WNOHANG) == child;
    }
    if (!ended) {
        ADD_FAILURE() << "the show did not end";
        // SIGKILL cannot be caught, so the blocking waitpid that follows does return.
        kill(child, SIGKILL);
        waitpid(child, &result.status, 0);
    }
    // The last bytes written before the child ended may still be in the pty, and closing the
    // master would lose them.
    drain(master, result.output, 50);
    tcgetattr(slave, &result.after);
    close(master);
    close(slave);
    return result;
}

void pressKeys(int master, const char* keys)
{
    const ssize_t written = write(master, keys, std::strlen(keys));
    EXPECT_EQ(written, static_cast<ssize_t>(std::strlen(keys)));
}

void expectHandedBack(const ShowResult& result)
{
    EXPECT_TRUE(result.keyboardWasRaw) << "the show never changed the keyboard mode";
    // ECHO and ICANON are tested on their own because the comparison with the earlier mode would
    // also pass if both modes lacked them.
    EXPECT_NE(result.after.c_lflag & ECHO, 0u);
    EXPECT_NE(result.after.c_lflag & ICANON, 0u);
    EXPECT_EQ(result.after.c_lflag, result.before.c_lflag);
    EXPECT_EQ(result.after.c_iflag, result.before.c_iflag);
    EXPECT_EQ(result.after.c_cc[VSUSP], result.before.c_cc[VSUSP]);

    // Everything after the last frame byte is the way back.
    const std::string& out = result.output;
    const size_t lastFrameGlyph = out.rfind("\u2592");
    ASSERT_NE(lastFrameGlyph, std::string::npos);
    const std::string tail = out.substr(lastFrameGlyph);
    for (const char* sequence : {"\x1b[23;0t", "\x1b[?7h", "\x1b[?1049l", "\x1b[?25h"})
        EXPECT_NE(tail.find(sequence), std::string::npos) << testing::PrintToString(sequence);
    // The order counts here: leave the alternate screen, show the cursor, then reset the colours
    // as the very last bytes.
    EXPECT_TRUE(out.ends_with("\x1b[?1049l\x1b[?25h\x1b[0m")) << testing::PrintToString(tail);
    // Exactly once: no second restore after the first.
    EXPECT_EQ(tail.find("\x1b[?1049l"), tail.rfind("\x1b[?1049l"));
}

TEST(TerminalRestore, EscapeEndsTheShowAndRestores)
{
    const ShowResult result = runInPty(Ending::Returns, [](int master, pid_t) { pressKeys(master, "\x1b"); });
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    expectHandedBack(result);
}

TEST(TerminalRestore, ArrowKeysDoNotEndTheShow)
{
    const ShowResult result = runInPty(Ending::Returns, [](int master, pid_t child) {
        // Up, F1 and F5 all begin with the byte 0x1B that Escape sends alone, so the show has to
        // tell them apart by what follows.
        pressKeys(master, "\x1b[A\x1bOP\x1b[15~");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is still running.
        EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "a key sequence ended the show";
        pressKeys(master, "\x1b");
    });
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    expectHandedBack(result);
}

TEST(TerminalRestore, CtrlCEndsTheShowLikeEscape)
{
    // The terminal turns Ctrl-C into SIGINT: ISIG must have stayed on.
    const ShowResult result = runInPty(Ending::Returns, [](int master, pid_t) { pressKeys(master, "\x03"); });
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 0);
    expectHandedBack(result);
}

TEST(TerminalRestore, ExceptionAfterSetUpRestores)
{
    const ShowResult result = runInPty(Ending::Throws, [](int master, pid_t) { pressKeys(master, "\x1b"); });
    ASSERT_TRUE(WIFEXITED(result.status));
    // Status 3 shows the catch block was reached; a normal return gives 0 and a failed login_tty
    // 100.
    EXPECT_EQ(WEXITSTATUS(result.status), EXIT_AFTER_EXCEPTION);
    expectHandedBack(result);
}

class FatalSignal : public testing::TestWithParam<int> {};

TEST_P(FatalSignal, RestoresThenDiesByTheSignal)
{
    // Action is a plain function pointer, so the lambda cannot capture; a static local is usable
    // without capture.
    static int signalToSend;
    // Assigned separately because a static's initialiser runs once, which would keep the first
    // parameter for the later ones.
    signalToSend = GetParam();
    const ShowResult result = runInPty(Ending::Returns, [](int master, pid_t child) {
        if (signalToSend == SIGQUIT)
            pressKeys(master, "\x1c");  // Ctrl-backslash
        else
            kill(child, signalToSend);
    });
    ASSERT_TRUE(WIFSIGNALED(result.status)) << "status " << result.status;
    // The parent must see death by the same signal, not an ordinary exit after the clean-up.
    EXPECT_EQ(WTERMSIG(result.status), GetParam());
    expectHandedBack(result);
}

INSTANTIATE_TEST_SUITE_P(Signals, FatalSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             // Gives names without the SIG prefix, such as TERM for SIGTERM.
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
