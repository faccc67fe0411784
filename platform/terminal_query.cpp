// Asking a POSIX terminal, with a deadline, on its keyboard descriptor.
#include "platform/terminal_query.h"

#include "platform/terminal_restore.h"

#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

uint32_t millisecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace

TerminalAnswers askTerminal(int keyboardFd, int waitMilliseconds, bool askCellSize)
{
    // The device attributes come last: every terminal answers them, and in
    // the order asked, so their answer means the others are in or never come.
    std::string questions = "\x1b[?2026$p";
    if (askCellSize)
        questions += "\x1b[16t";
    questions += "\x1b[c";
    if (keyboardFd < 0 || writeToTerminal(questions.data(), questions.size()) < 0)
        return {};
    uint8_t buffer[512];
    size_t length = 0;
    std::string other;
    TerminalAnswers answers;
    const uint32_t start = millisecondsNow();
    for (;;) {
        const int left = waitMilliseconds - int(millisecondsNow() - start);
        pollfd keyboard{keyboardFd, POLLIN, 0};
        if (left <= 0 || poll(&keyboard, 1, left) <= 0 || !(keyboard.revents & POLLIN))
            break;
        const ssize_t got = read(keyboardFd, buffer + length, sizeof buffer - length);
        if (got <= 0)
            break;
        length += size_t(got);
        other.clear();
        answers = parseTerminalAnswers(buffer, length, other);
        if (answers.deviceAttributes || length == sizeof buffer)
            break;
    }
    other.clear();
    answers = parseTerminalAnswers(buffer, length, other);
    keepKeyboardBytes(reinterpret_cast<const uint8_t*>(other.data()), other.size());
    return answers;
}
