// Picking the terminal's answers out of the keyboard's bytes.
#include "platform/terminal_answers.h"

#include <cstdlib>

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
