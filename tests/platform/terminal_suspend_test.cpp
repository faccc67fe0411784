// Ctrl-Z and fg in a real pseudo-terminal, under job control as a shell
// does it: a small shell process owns the terminal's session and runs the
// show as a job in a process group of its own (directly, or behind a
// wrapper process as sh -c would), reports when the job stops, and
// continues it in the foreground when told. The show reports its process,
// what its sound output was told and how far its clock went.
#include "platform/posix_show_platform.h"
#include "platform/terminal_console.h"

#include "terminal_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>
#include <vector>

namespace {

constexpr int COLUMNS = 80;
constexpr int ROWS = 50;
constexpr char READY[] = "READY";
constexpr char RESTORE[] = "\x1b[23;0t\x1b[?7h\x1b[?1049l\x1b[?25h\x1b[0m";
using Clock = std::chrono::steady_clock;

void report(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    (void)!write(fd, text.data(), text.size());
}

// Tells the shell's report pipe what the show's sound output is told.
struct ReportingAudio : AudioOutput {
    int fd;
    explicit ReportingAudio(int reportFd) : fd(reportFd) {}
    bool play(const int16_t*, uint32_t) override { return true; }
    void stop() override {}
    void pause(bool paused) override { report(fd, paused ? "pause" : "play"); }
};

// The show, on the terminal as the job in the foreground: frames until
// Escape, then the milliseconds its clock counted.
[[noreturn]] void showMain(int reportFd)
{
    ReportingAudio audio(reportFd);
    report(reportFd, "pid " + std::to_string(getpid()));
    {
        TerminalConsole console(ColourMode::Sixteen);
        PosixShowPlatform platform(console.keyboardDescriptor(), &audio);
        ConsoleHandle buffer = console.createScreenBuffer();
        console.setScreenBufferSize(buffer, COLUMNS, ROWS);
        console.setMode(buffer, 0);
        console.setTitle("Testfensterchen");
        console.setCursorInfo(buffer, 1, false);
        std::vector<ConsoleCell> cells(COLUMNS * ROWS, ConsoleCell{0xB1, 0x1E});
        for (int i = 0; READY[i] != '\0'; ++i)
            cells[i] = {static_cast<uint8_t>(READY[i]), 0x0F};
        const uint32_t start = platform.tickCount();
        for (uint32_t frame = 0; !platform.escapePressed(); ++frame) {
            for (int column = 0; column < COLUMNS; ++column)
                cells[COLUMNS * 10 + column].attributes = static_cast<uint16_t>((frame + column) & 0xFF);
            console.writeCells(buffer, cells.data(), COLUMNS, ROWS);
            platform.sleep(2);
        }
        report(reportFd, "ticks " + std::to_string(platform.tickCount() - start));
    }
    _exit(0);
}

// A wrapper in the job's process group that waits for the show, as sh -c
// does: it stops with the show on Ctrl-Z, and the shell sees the job
// stopped as soon as the wrapper is, whatever the show is doing.
[[noreturn]] void wrapperMain(int reportFd)
{
    const pid_t show = fork();
    if (show == 0)
        showMain(reportFd);
    int status = 0;
    while (waitpid(show, &status, 0) != show) {
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// The shell: session leader on the terminal, the show (or its wrapper) its
// one job. Like bash, it puts its own keyboard mode back when a job stops,
// but only behind a wrapper: the show alone must hand the mode back itself.
[[noreturn]] void shellMain(int slave, int reportFd, int commandFd, bool wrapped)
{
    if (login_tty(slave) != 0)
        _exit(100);
    termios shellMode{};
    tcgetattr(STDIN_FILENO, &shellMode);
    // A shell takes the terminal back from a stopped job from the background.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        signal(SIGTTOU, SIG_DFL);
        close(commandFd);
        if (wrapped)
            wrapperMain(reportFd);
        showMain(reportFd);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED) != job)
            _exit(101);
        if (WIFEXITED(status)) {
            report(reportFd, "exited " + std::to_string(WEXITSTATUS(status)));
            _exit(0);
        }
        if (WIFSIGNALED(status)) {
            report(reportFd, "killed " + std::to_string(WTERMSIG(status)));
            _exit(0);
        }
        tcsetpgrp(STDIN_FILENO, getpgrp());
        if (wrapped)
            tcsetattr(STDIN_FILENO, TCSADRAIN, &shellMode);
        report(reportFd, "stopped " + std::to_string(WSTOPSIG(status)));
        char command = 0;
        if (read(commandFd, &command, 1) != 1)
            _exit(102);
        // fg: the job gets the terminal, then the signal to go on.
        tcsetpgrp(STDIN_FILENO, job);
        kill(-job, SIGCONT);
    }
}

// The test's side: the terminal's master, the shell's reports and commands.
class SuspendInPty : public testing::Test {
protected:
    bool wrapped = false;  // set before SetUp runs
    int master = -1, slave = -1;
    int reports[2] = {-1, -1};
    int commands[2] = {-1, -1};
    pid_t shell = -1;
    pid_t show = -1;
    std::string output;
    std::string reported;
    termios before{};

    void SetUp() override
    {
        winsize size{};
        size.ws_col = COLUMNS;
        size.ws_row = ROWS;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
        ASSERT_EQ(pipe(reports), 0);
        ASSERT_EQ(pipe(commands), 0);
        tcgetattr(slave, &before);
        shell = fork();
        if (shell == 0) {
            close(master);
            close(reports[0]);
            close(commands[1]);
            shellMain(slave, reports[1], commands[0], wrapped);
        }
        close(reports[1]);
        close(commands[0]);
        const std::string pid = awaitReport("pid ");
        show = pid.empty() ? -1 : std::stoi(pid);
        awaitOutput(READY);
    }

    void TearDown() override
    {
        if (shell > 0) {
            if (show > 0)
                kill(show, SIGKILL);
            kill(shell, SIGKILL);
            waitpid(shell, nullptr, 0);
        }
        for (int fd : {master, slave, reports[0], commands[1]})
            if (fd >= 0)
                close(fd);
    }

    void readAvailable(int waitMs)
    {
        pollfd fds[2] = {{master, POLLIN, 0}, {reports[0], POLLIN, 0}};
        if (poll(fds, 2, waitMs) <= 0)
            return;
        char buffer[65536];
        if (fds[0].revents & POLLIN) {
            const ssize_t count = read(master, buffer, sizeof buffer);
            if (count > 0)
                output.append(buffer, size_t(count));
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t count = read(reports[0], buffer, sizeof buffer);
            if (count > 0)
                reported.append(buffer, size_t(count));
        }
    }

    // The rest of the first reported line that starts with `prefix`; the
    // line is taken out of the reports.
    std::string awaitReport(const std::string& prefix)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            for (size_t start = 0; start < reported.size();) {
                const size_t end = reported.find('\n', start);
                if (end == std::string::npos)
                    break;
                if (reported.compare(start, prefix.size(), prefix) == 0) {
                    const std::string rest = reported.substr(start + prefix.size(), end - start - prefix.size());
                    reported.erase(start, end + 1 - start);
                    return rest;
                }
                start = end + 1;
            }
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "no report " << prefix << "; reports so far: " << reported;
                return "";
            }
            readAvailable(10);
        }
    }

    // Output from `from` on, once it contains `part`.
    std::string awaitOutput(const std::string& part, size_t from = 0)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (output.find(part, from) == std::string::npos) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the terminal never received " << testing::PrintToString(part);
                break;
            }
            readAvailable(10);
        }
        return output.substr(std::min(from, output.size()));
    }

    // Waits until the bytes from the clear at or after `from` on have drawn
    // every cell of the screen again, then checks they show the picture.
    void expectWholeFrameRedrawn(size_t from)
    {
        awaitOutput("\x1b[0m\x1b[2J", from);
        const size_t clear = output.find("\x1b[0m\x1b[2J", from);
        ASSERT_NE(clear, std::string::npos);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        TerminalModel model = makeTerminalModel(COLUMNS, ROWS);
        for (;;) {
            model = makeTerminalModel(COLUMNS, ROWS);
            applyBytes(model, output.substr(clear));
            const bool whole = std::none_of(model.cells.begin(), model.cells.end(), [](const ConsoleCell& cell) {
                return cell.attributes == MODEL_BLANK_ATTRIBUTE;
            });
            // A read may end inside the escape sequence that follows the
            // last cell: its rest is still on the way.
            if ((whole && model.errors.empty()) || Clock::now() > deadline)
                break;
            readAvailable(10);
        }
        ASSERT_TRUE(model.errors.empty()) << model.errors.front();
        for (size_t i = 0; i < model.cells.size(); ++i) {
            const uint8_t expected = i < std::strlen(READY) ? uint8_t(READY[i]) : uint8_t(0xB1);
            ASSERT_EQ(model.cells[i].character, expected) << "cell " << i;
            ASSERT_NE(model.cells[i].attributes, MODEL_BLANK_ATTRIBUTE) << "cell " << i << " not drawn";
        }
    }

    // Waits until the show's process is stopped, not only its job.
    bool showStopped()
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            char state = '?';
            if (FILE* stat = std::fopen(("/proc/" + std::to_string(show) + "/stat").c_str(), "r")) {
                if (std::fscanf(stat, "%*d (%*[^)]) %c", &state) != 1)
                    state = '?';
                std::fclose(stat);
            }
            if (state == 'T')
                return true;
            if (Clock::now() > deadline)
                return false;
            readAvailable(10);
        }
    }

    bool keyboardRaw() const
    {
        termios now{};
        tcgetattr(slave, &now);
        return (now.c_lflag & (ECHO | ICANON)) == 0;
    }

    void press(const char* keys) { ASSERT_EQ(write(master, keys, std::strlen(keys)), ssize_t(std::strlen(keys))); }

    // Escape, then the show's clock in milliseconds from its first frame.
    long endShow()
    {
        press("\x1b");
        const std::string ticks = awaitReport("ticks ");
        EXPECT_EQ(awaitReport("exited "), "0");
        readAvailable(50);
        return ticks.empty() ? -1 : std::stol(ticks);
    }
};


struct StopCase {
    const char* name;
    bool byKey;  // Ctrl-Z on the keyboard, else kill -TSTP from another process
    bool wrapped;  // the show runs behind a wrapper process in its job
};

class StopAndContinue : public SuspendInPty, public testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        wrapped = GetParam().wrapped;
        SuspendInPty::SetUp();
    }
};

TEST_P(StopAndContinue, HandsTheTerminalBackStopsAndRedrawsOnFgWithoutCountingTheStop)
{
    ASSERT_TRUE(keyboardRaw());
    const auto started = Clock::now();
    if (GetParam().byKey)
        press("\x1a");
    else
        kill(show, SIGTSTP);
    EXPECT_EQ(awaitReport("pause"), "");
    EXPECT_EQ(awaitReport("stopped "), std::to_string(SIGTSTP));
    ASSERT_TRUE(showStopped());
    // A pseudo-terminal hands over what was written in pieces: read until
    // nothing more comes.
    for (size_t had = size_t(-1); had != output.size();) {
        had = output.size();
        readAvailable(50);
    }
    // Handed back as on exit: the same bytes last, the keyboard as it was.
    EXPECT_TRUE(output.ends_with(RESTORE)) << testing::PrintToString(output.substr(output.size() - 60));
    termios stopped{};
    tcgetattr(slave, &stopped);
    EXPECT_EQ(stopped.c_lflag, before.c_lflag);
    EXPECT_EQ(stopped.c_iflag, before.c_iflag);

    const size_t atStop = output.size();
    const auto stoppedFor = std::chrono::milliseconds(1500);
    std::this_thread::sleep_for(stoppedFor);
    readAvailable(0);
    EXPECT_EQ(output.size(), atStop) << "a stopped show wrote to the terminal";
    ASSERT_EQ(write(commands[1], "f", 1), 1);

    // The show's screen again, the title, then the whole frame.
    const std::string resumed = awaitOutput("\x1b[2J", atStop);
    EXPECT_EQ(awaitReport("play"), "");
    for (const char* sequence : {"\x1b[?1049h", "\x1b[?7l", "\x1b[22;0t", "\x1b[?25l", "\x1b]2;Testfensterchen\a"})
        EXPECT_NE(resumed.find(sequence), std::string::npos) << testing::PrintToString(sequence);
    expectWholeFrameRedrawn(atStop);
    EXPECT_TRUE(keyboardRaw());

    const long ticks = endShow();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The clock went on from where it stopped; the 1.5 s stopped are not in it.
    EXPECT_GE(ticks, 0);
    EXPECT_LT(double(ticks) / 1000.0, seconds - 1.0) << "ran " << seconds << " s";
    // The way back once more, and the title stack popped as often as pushed.
    EXPECT_TRUE(output.ends_with(RESTORE));
    size_t pushes = 0, pops = 0;
    for (size_t at = 0; (at = output.find("\x1b[22;0t", at)) != std::string::npos; ++at)
        ++pushes;
    for (size_t at = 0; (at = output.find("\x1b[23;0t", at)) != std::string::npos; ++at)
        ++pops;
    EXPECT_EQ(pushes, 2u);
    EXPECT_EQ(pops, 2u);
}

const StopCase stopCases[] = {
    {"CtrlZ", true, false},
    {"KillTstp", false, false},
    {"CtrlZBehindAWrapper", true, true},
};

INSTANTIATE_TEST_SUITE_P(Stops, StopAndContinue, testing::ValuesIn(stopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// A SIGCONT with no stop before it (a job continued twice, or one stopped
// by SIGSTOP): the show takes the terminal again and draws the whole frame,
// with no second title pushed and the sound left alone.
TEST_F(SuspendInPty, ContinueWithoutStopRedrawsTheWholeFrame)
{
    const size_t atContinue = output.size();
    kill(show, SIGCONT);
    expectWholeFrameRedrawn(atContinue);
    EXPECT_TRUE(keyboardRaw());
    endShow();
    EXPECT_EQ(reported.find("pause"), std::string::npos);
    EXPECT_EQ(output.find("\x1b[22;0t"), output.rfind("\x1b[22;0t"));
    EXPECT_TRUE(output.ends_with(RESTORE));
}

}  // namespace
