// GetTickCount, Sleep, GetAsyncKeyState and _controlfp.
#include "platform/windows_show_platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <float.h>

namespace {

// Ctrl-C and Ctrl-Break seen so far. A platform compares it with the count
// at its start, so an interrupted show stays interrupted while a later
// platform starts afresh.
std::atomic<uint32_t> interrupts{0};

BOOL WINAPI onConsoleControl(DWORD event)
{
    return handleConsoleControl(event) ? TRUE : FALSE;
}

}  // namespace

bool handleConsoleControl(unsigned long event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return false;  // closing, logging off, shutting down: the default handler ends the process
    interrupts.fetch_add(1);
    return true;
}

unsigned showControlMask()
{
#if defined(_WIN64)
    // The word was made for 32-bit x86. x64 keeps exception masks, rounding
    // and denormal control in MXCSR and has no precision or infinity
    // control: Microsoft's runtime reports _MCW_PC there as an invalid
    // parameter (an assertion in debug builds), so only the controls x64 has
    // are named. 24-bit precision makes no difference to SSE float
    // arithmetic, which is single precision already.
    return SHOW_CONTROL_MASK & (_MCW_EM | _MCW_RC | _MCW_DN);
#else
    return SHOW_CONTROL_MASK;
#endif
}

WindowsShowPlatform::WindowsShowPlatform(bool ctrlCAsEscape)
    : ctrlCAsEscape_(ctrlCAsEscape), interruptsBefore_(interrupts.load())
{
    if (ctrlCAsEscape_)
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

WindowsShowPlatform::~WindowsShowPlatform()
{
    if (ctrlCAsEscape_)
        SetConsoleCtrlHandler(onConsoleControl, FALSE);
}

uint32_t WindowsShowPlatform::tickCount()
{
    return uint32_t(GetTickCount());
}

void WindowsShowPlatform::sleep(uint32_t milliseconds)
{
    // Sleep otherwise ends on the system's 15.6 ms timer tick, too coarse
    // for the frame cap's intervals of a few milliseconds.
    timeBeginPeriod(1);
    Sleep(DWORD(milliseconds));
    timeEndPeriod(1);
}

bool WindowsShowPlatform::escapePressed()
{
    const bool escape = GetAsyncKeyState(VK_ESCAPE) != 0;
    return escape || (ctrlCAsEscape_ && interrupts.load() != interruptsBefore_);
}

void WindowsShowPlatform::setShowFloatingPointMode()
{
    _controlfp(SHOW_CONTROL_WORD, showControlMask());
}
