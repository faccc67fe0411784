// GetTickCount, Sleep, the Escape key (GetAsyncKeyState or the console
// input), the console control handler and _controlfp.
#include "platform/windows_show_platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <float.h>

namespace {

// Ctrl-C and Ctrl-Break seen so far. A platform compares it with the count
// at its start, so an interrupted show stays interrupted while a later
// platform starts afresh.
std::atomic<uint32_t> interrupts{0};
std::atomic<bool> consoleSwitched{false};

BOOL WINAPI onConsoleControl(DWORD event)
{
    return handleConsoleControl(event) ? TRUE : FALSE;
}

}  // namespace

bool handleConsoleControl(unsigned long event)
{
    interrupts.fetch_add(1);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return true;
    // Windows ends the process when this returns: first the show ends as
    // on Ctrl-C and hands the console back.
    for (DWORD waited = 0; consoleSwitched.load() && waited < CLOSE_WAIT_MS; waited += 10)
        Sleep(10);
    return true;
}

void noteConsoleSwitched(bool switched)
{
    consoleSwitched.store(switched);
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

WindowsShowPlatform::WindowsShowPlatform(bool ctrlCAsEscape, bool keysFromConsole)
    : ctrlCAsEscape_(ctrlCAsEscape), interruptsBefore_(interrupts.load())
{
    if (ctrlCAsEscape_)
        SetConsoleCtrlHandler(onConsoleControl, TRUE);
    if (keysFromConsole) {
        const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        if (input != INVALID_HANDLE_VALUE)
            input_ = input;
    }
}

WindowsShowPlatform::~WindowsShowPlatform()
{
    if (ctrlCAsEscape_)
        SetConsoleCtrlHandler(onConsoleControl, FALSE);
    if (input_ != nullptr)
        CloseHandle(static_cast<HANDLE>(input_));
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
    const bool escape = input_ != nullptr ? escapeInConsoleInput() : GetAsyncKeyState(VK_ESCAPE) != 0;
    return escape || (ctrlCAsEscape_ && interrupted());
}

bool WindowsShowPlatform::interrupted() const
{
    return interrupts.load() != interruptsBefore_;
}

uint32_t WindowsShowPlatform::takePlayerKeys(PlayerKey* keys, uint32_t capacity)
{
    return takeKeys(keys_, keys, capacity);
}

// Takes every waiting record; other keys, and the resize and focus
// records, mean nothing to the show. An Escape (or 'q') seen stays seen.
bool WindowsShowPlatform::escapeInConsoleInput()
{
    const HANDLE input = static_cast<HANDLE>(input_);
    INPUT_RECORD records[32];
    DWORD waiting = 0;
    while (!escapeSeen_ && GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
        DWORD read = 0;
        if (!ReadConsoleInputW(input, records, DWORD(std::size(records)), &read) || read == 0)
            break;
        for (DWORD i = 0; i < read; ++i) {
            if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown)
                continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            const wchar_t character = key.uChar.UnicodeChar;
            // Alt with a key is no key of the player's, as in a terminal.
            if (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
                continue;
            escapeSeen_ = escapeSeen_ || key.wVirtualKeyCode == VK_ESCAPE || character == L'q';
            PlayerKey playerKey;
            if (playerKeyForConsoleKey(key.wVirtualKeyCode, uint32_t(character), playerKey))
                for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n)
                    pushKey(keys_, playerKey);
        }
    }
    return escapeSeen_;
}

void WindowsShowPlatform::setShowFloatingPointMode()
{
    _controlfp(SHOW_CONTROL_WORD, showControlMask());
}
