// Monotonic ticks, nanosleep, a non-blocking look at the keyboard, and the
// suspension that Ctrl-Z asks for.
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

uint64_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

PosixShowPlatform::PosixShowPlatform(int keyboardFd, AudioOutput* audio) : keyboardFd_(keyboardFd), audio_(audio) {}

uint32_t PosixShowPlatform::tickCount()
{
    // Wraps like the tick count it stands for.
    return static_cast<uint32_t>(monotonicMilliseconds() - suspendedMilliseconds_);
}

// The music is held for as long as the picture: the stopped time is taken
// out of the ticks, and the sound device goes on from the same sample.
void PosixShowPlatform::suspend()
{
    if (audio_ != nullptr)
        audio_->pause(true);
    const uint64_t stopped = monotonicMilliseconds();
    if (suspendTerminalSession())
        suspendedMilliseconds_ += monotonicMilliseconds() - stopped;
    if (audio_ != nullptr)
        audio_->pause(false);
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
    if (takeSuspendRequest())
        suspend();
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

uint32_t PosixShowPlatform::takePlayerKeys(PlayerKey* keys, uint32_t capacity)
{
    return takeKeys(parser_.keys, keys, capacity);
}

void PosixShowPlatform::setShowFloatingPointMode()
{
    ::setShowFloatingPointMode();
}
