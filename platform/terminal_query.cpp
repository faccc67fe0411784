#include "platform/terminal_query.h"

#include "platform/terminal_restore.h"

#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// Reads "CSI 6 ; height ; width t" from the parameter bytes between CSI and 't'.
bool readCellSize(const std::string& parameters, TerminalAnswers& answers)
{
    int values[3] = {};
    int count = 0;
    size_t i = 0;
    while (count < 3 && i < parameters.size()) {
        char* end = nullptr;
        values[count++] = int(std::strtol(parameters.c_str() + i, &end, 10));
        i = size_t(end - parameters.c_str());
        if (i < parameters.size() && parameters[i] != ';')
            return false;
        ++i;
    }
    if (count != 3 || values[0] != 6 || values[1] <= 0 || values[2] <= 0)
        return false;
    answers.cellHeight = values[1];
    answers.cellWidth = values[2];
    return true;
}

// Reads "CSI ? 2026 ; Ps $ y" from the bytes between CSI and 'y'; Ps 1
// (set) and 2 (reset, can be set) mean the terminal knows the mode, 0 that
// it does not, 3 and 4 that it is fixed.
bool readSynchronizedOutputMode(const std::string& parameters, TerminalAnswers& answers)
{
    static const std::string PREFIX = "?2026;";
    if (parameters.size() != PREFIX.size() + 2 || parameters.compare(0, PREFIX.size(), PREFIX) != 0 ||
        parameters.back() != '$')
        return false;
    const char mode = parameters[PREFIX.size()];
    if (mode < '0' || mode > '4')
        return false;
    answers.synchronizedOutput = mode == '1' || mode == '2';
    return true;
}

uint32_t millisecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

}  // namespace

TerminalAnswers parseTerminalAnswers(const uint8_t* bytes, size_t count, std::string& other)
{
    TerminalAnswers answers;
    size_t i = 0;
    while (i < count) {
        if (!(bytes[i] == 0x1b && i + 1 < count && bytes[i + 1] == '[')) {
            other.push_back(char(bytes[i++]));
            continue;
        }
        // Parameter and intermediate bytes run up to a final byte in 0x40-0x7E.
        size_t end = i + 2;
        while (end < count && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end == count) {
            other.append(reinterpret_cast<const char*>(bytes + i), count - i);
            break;
        }
        const std::string parameters(reinterpret_cast<const char*>(bytes + i + 2), end - i - 2);
        const char final = char(bytes[end]);
        const bool known = (final == 't' && readCellSize(parameters, answers)) ||
                           (final == 'y' && readSynchronizedOutputMode(parameters, answers)) ||
                           (final == 'c' && !parameters.empty() && parameters[0] == '?');
        if (final == 'c' && known)
            answers.deviceAttributes = true;
        if (!known)
            other.append(reinterpret_cast<const char*>(bytes + i), end + 1 - i);
        i = end + 1;
    }
    return answers;
}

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
