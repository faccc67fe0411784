/*
 * Starts the program in a child process, collects what it writes and reports how it ended. The
 * child gets a pseudo-terminal or a pipe for standard output and a separate pipe for standard
 * error, so the two streams stay apart. One loop in the parent does the rest: it performs the
 * timed keys, resize and signals that are due, waits briefly in poll, reads what has arrived and
 * checks whether the child is gone. The loop ends once the child is reaped and both streams are
 * closed.
 */
#include "program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// EINTR and EAGAIN leave the stream open for the next round. Any other error closes it, such as
// the EIO that Linux gives on a pty master whose other side is closed.
void appendAvailable(int fd, std::string& out, bool& open)
{
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
        out.append(buffer, size_t(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
}

}  // namespace

std::string temporaryPath(const std::string& name)
{
    // The process id separates test processes running side by side, the counter separates calls
    // within one: process 123 asking twice for a.bin gets names with 123-0-a.bin and 123-1-a.bin.
    // No file is created.
    static int counter = 0;
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/shadeshow-test-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + "-" + name;
}

ProgramRun runProgram(const ProgramOptions& options)
{
    int outputFd = -1, errorPipe[2];
    if (pipe(errorPipe) != 0)
        return {};
    pid_t child;
    if (options.onTerminal) {
        winsize size{};
        size.ws_col = options.terminalColumns;
        size.ws_row = options.terminalRows;
        child = forkpty(&outputFd, nullptr, nullptr, &size);
    } else {
        int outputPipe[2];
        if (pipe(outputPipe) != 0)
            return {};
        child = fork();
        if (child == 0) {
            dup2(outputPipe[1], 1);
            close(outputPipe[0]);
        } else {
            // With the parent's copy of the write end still open, read would not report end of
            // file and the loop below would not finish.
            close(outputPipe[1]);
            outputFd = outputPipe[0];
        }
    }
    if (child == 0) {
        dup2(errorPipe[1], 2);
        close(errorPipe[0]);
        if (options.fileSizeLimit > 0) {
            // Writes past the limit then fail as on a full disk instead of raising SIGXFSZ.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // putenv keeps the pointer it is given, hence a copy of each string.
        for (const std::string& assignment : options.environment)
            putenv(strdup(assignment.c_str()));
        std::vector<char*> argv{const_cast<char*>(SHADESHOW_BINARY)};
        for (const std::string& a : options.arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails; _exit skips the exit handlers and stdio buffers inherited from
        // the parent.
        _exit(127);
    }
    close(errorPipe[1]);

    ProgramRun run;
    const auto start = std::chrono::steady_clock::now();
    bool escapeSent = false, resized = false, interrupted = false, outputOpen = true, errorsOpen = true;
    size_t typedSoFar = 0;
    int status = 0;
    bool exited = false;
    while (!exited || outputOpen || errorsOpen) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (typedSoFar < options.typed.size() && elapsed >= options.typed[typedSoFar].first) {
            const std::string& bytes = options.typed[typedSoFar++].second;
            (void)!write(outputFd, bytes.data(), bytes.size());
        }
        if (!escapeSent && options.escapeAfterSeconds >= 0 && elapsed >= options.escapeAfterSeconds) {
            (void)!write(outputFd, "\x1b", 1);
            escapeSent = true;
        }
        if (!resized && options.resizeAfterSeconds >= 0 && elapsed >= options.resizeAfterSeconds) {
            // The kernel tells the child's process group with SIGWINCH.
            winsize size{};
            size.ws_col = options.resizedColumns;
            size.ws_row = options.resizedRows;
            ioctl(outputFd, TIOCSWINSZ, &size);
            run.outputAtResize = run.output.size();
            resized = true;
        }
        if (!interrupted && !exited && !options.interruptOnceExists.empty() &&
            std::filesystem::exists(options.interruptOnceExists)) {
            kill(child, SIGINT);
            interrupted = true;
        }
        // The killed child is still reaped below, so the result has SIGKILL as its signal and
        // keeps exit code -1.
        if (elapsed > options.timeoutSeconds && !exited)
            kill(child, SIGKILL);
        pollfd fds[2] = {{outputOpen ? outputFd : -1, POLLIN, 0}, {errorsOpen ? errorPipe[0] : -1, POLLIN, 0}};
        // The 20 ms limit keeps the timed actions and the exit check going while the child is
        // silent. A closed stream is passed as -1, which poll skips with revents 0.
        poll(fds, 2, 20);
        if (fds[0].revents) {
            appendAvailable(outputFd, run.output, outputOpen);
            run.outputTimes.emplace_back(elapsed, run.output.size());
        }
        if (fds[1].revents)
            appendAvailable(errorPipe[0], run.errors, errorsOpen);
        if (!exited && waitpid(child, &status, WNOHANG) == child)
            exited = true;
        // A pty master reports no end of file after the child exits; stop
        // once nothing more is pending.
        if (exited && options.onTerminal && outputOpen && !(fds[0].revents & POLLIN))
            outputOpen = false;
    }
    close(outputFd);
    close(errorPipe[0]);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
        run.coreDumped = WCOREDUMP(status);
    }
    return run;
}
