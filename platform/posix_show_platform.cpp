// Monotonic ticks, nanosleep and a non-blocking look at the keyboard.
#include "platform/posix_show_platform.h"

#include "platform/floating_point_mode.h"
#include "platform/terminal_restore.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// The bytes of one key's escape sequence arrive together, even over a
// slow link they follow within a few milliseconds; an ESC with nothing
// after it for this long was the Escape key.
constexpr int ESCAPE_SEQUENCE_WAIT_MS = 25;

}  // namespace

PosixShowPlatform::PosixShowPlatform(int keyboardFd) : keyboardFd_(keyboardFd) {}

uint32_t PosixShowPlatform::tickCount()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(milliseconds);  // wraps like the tick count it stands for
}

void PosixShowPlatform::sleep(uint32_t milliseconds)
{
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// Reads whatever the keyboard has, waiting at most waitMilliseconds for the
// first byte. True when the bytes complete an Escape press.
bool PosixShowPlatform::readKeys(int waitMilliseconds)
{
    bool pressed = false;
    uint8_t kept[64];
    for (size_t count; (count = takeKeptKeyboardBytes(kept, sizeof kept)) > 0;)
        pressed = feedKeyboardBytes(parser_, kept, count) || pressed;
    pollfd keyboard{keyboardFd_, POLLIN, 0};
    while (poll(&keyboard, 1, waitMilliseconds) > 0 && (keyboard.revents & POLLIN)) {
        uint8_t bytes[64];
        const ssize_t count = read(keyboardFd_, bytes, sizeof bytes);
        if (count <= 0)
            break;
        pressed = feedKeyboardBytes(parser_, bytes, static_cast<size_t>(count)) || pressed;
        waitMilliseconds = 0;
    }
    return pressed;
}

bool PosixShowPlatform::escapePressed()
{
    bool pressed = interruptRequested();
    if (keyboardFd_ < 0)
        return pressed;
    pressed = readKeys(0) || pressed;
    if (escapePending(parser_)) {
        pressed = readKeys(ESCAPE_SEQUENCE_WAIT_MS) || pressed;
        pressed = finishPendingEscape(parser_) || pressed;
    }
    return pressed;
}

void PosixShowPlatform::setShowFloatingPointMode()
{
    ::setShowFloatingPointMode();
}
