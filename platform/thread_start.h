// The one way this program starts a thread: in the floating-point mode of
// the thread that starts it, on every system. Linux hands the mode on by
// itself; Windows starts every thread in its default mode, and a helper that
// rounds otherwise than its caller makes another tree or another picture.
#pragma once

#include <thread>
#include <utility>

#include "platform/floating_point_mode.h"

template <typename Work>
std::thread startThread(Work work)
{
    const FloatingPointControl creators = readFloatingPointControl();
    return std::thread([creators, work = std::move(work)]() mutable {
        writeFloatingPointControl(creators);
        work();
    });
}
