// Counts the lines through a stream of our own on top of standard output.
#include "platform/progress_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace {

struct LineCounter {
    uint64_t columns = 80;
    uint64_t column = 0;  // characters since the last line feed
    uint64_t lines = 0;   // screen lines filled by finished lines
};

// A line of n characters fills ceil(n / columns) screen lines, one if empty:
// a terminal wraps long lines, and a line feed after a full line wraps no more.
uint64_t screenLines(const LineCounter& counter)
{
    return counter.column == 0 ? 1 : (counter.column + counter.columns - 1) / counter.columns;
}

ssize_t writeCounted(void* cookie, const char* data, size_t size)
{
    auto& counter = *static_cast<LineCounter*>(cookie);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            counter.lines += screenLines(counter);
            counter.column = 0;
        } else {
            ++counter.column;
        }
    }
    const size_t written = std::fwrite(data, 1, size, stdout);
    std::fflush(stdout);
    return ssize_t(written);
}

}  // namespace

ProgressOutput openProgressOutput()
{
    auto* counter = new LineCounter;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        counter->columns = size.ws_col;
    cookie_io_functions_t functions{};
    functions.write = writeCounted;
    std::FILE* stream = fopencookie(counter, "w", functions);
    if (!stream) {
        delete counter;
        return {stdout, nullptr};
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return {stream, counter};
}

void closeProgressOutput(ProgressOutput& output)
{
    if (output.counter) {
        std::fclose(output.stream);
        delete static_cast<LineCounter*>(output.counter);
    }
    output = {};
}

void eraseProgressLines(const ProgressOutput& output)
{
    if (!output.counter)
        return;
    const auto& counter = *static_cast<const LineCounter*>(output.counter);
    const uint64_t lines = counter.lines + (counter.column > 0 ? screenLines(counter) - 1 : 0);
    // Up to the first of them (a terminal stops at its top row), then to the end of the screen.
    if (lines > 0)
        std::printf("\r\x1b[%lluA\x1b[J", static_cast<unsigned long long>(lines));
    else
        std::fputs("\r\x1b[J", stdout);
    std::fflush(stdout);
}
