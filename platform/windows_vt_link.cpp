// Console modes, code page and title of the VT path, and their way back.
#include "platform/windows_vt_link.h"

#include "platform/terminal_sequences.h"

#include <iterator>
#include <string>

namespace {

// Processed output is what VT processing acts on; without the automatic
// carriage return a line feed does only what it says.
constexpr DWORD VT_OUTPUT_MODE =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
// Keys arrive as records, one at a time, unechoed; Ctrl-C still reaches
// the control handler. VT input would turn Escape into a byte among others.
constexpr DWORD LINE_AND_VT_INPUT = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;
constexpr DWORD SHOW_INPUT_ADDED = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
// How long to wait for the console's answers; one that answers does so at once.
constexpr DWORD ANSWER_WAIT_MS = 300;

HANDLE openConsole(const char* name)
{
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

void closeHandle(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

}  // namespace

bool consoleAcceptsVt()
{
    HANDLE output = openConsole("CONOUT$");
    DWORD mode = 0;
    bool accepted = false;
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
        accepted = SetConsoleMode(output, mode | VT_OUTPUT_MODE) != 0;
        SetConsoleMode(output, mode);
    }
    closeHandle(output);
    return accepted;
}

WindowsVtLink::~WindowsVtLink()
{
    close();
}

bool WindowsVtLink::take(bool& retaken)
{
    retaken = false;
    if (open_ || closed_)
        return open_;
    output_ = openConsole("CONOUT$");
    if (output_ == INVALID_HANDLE_VALUE || !GetConsoleMode(output_, &outputMode_) ||
        !SetConsoleMode(output_, VT_OUTPUT_MODE)) {
        closeHandle(output_);
        closed_ = true;
        return false;
    }
    open_ = true;
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        codePage_ = codePage;
    GetConsoleTitleA(title_, DWORD(sizeof title_));
    input_ = openConsole("CONIN$");
    if (input_ != INVALID_HANDLE_VALUE && GetConsoleMode(input_, &inputMode_)) {
        inputModeSaved_ = true;
        showInputMode_ = (inputMode_ & ~LINE_AND_VT_INPUT) | SHOW_INPUT_ADDED;
        SetConsoleMode(input_, showInputMode_);
    }
    lastWindow_ = consoleWindowSize(output_);
    return true;
}

// Keys typed while the answers are awaited are not the show's: a rare
// Escape then goes unseen.
TerminalAnswers WindowsVtLink::screenEntered()
{
    if (!inputModeSaved_ || !SetConsoleMode(input_, showInputMode_ | ENABLE_VIRTUAL_TERMINAL_INPUT))
        return {};
    write(SYNCHRONIZED_OUTPUT_QUESTIONS, sizeof SYNCHRONIZED_OUTPUT_QUESTIONS - 1);
    std::string bytes, other;
    TerminalAnswers answers;
    const DWORD start = GetTickCount();
    for (DWORD waited = 0; waited < ANSWER_WAIT_MS && !answers.deviceAttributes; waited = GetTickCount() - start) {
        INPUT_RECORD records[64];
        DWORD read = 0;
        if (WaitForSingleObject(input_, ANSWER_WAIT_MS - waited) != WAIT_OBJECT_0 ||
            !ReadConsoleInputW(input_, records, DWORD(std::size(records)), &read))
            break;
        for (DWORD i = 0; i < read; ++i) {
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar > 0 &&
                key.uChar.UnicodeChar < 0x80)
                bytes.push_back(char(key.uChar.UnicodeChar));
        }
        other.clear();
        answers = parseTerminalAnswers(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), other);
    }
    SetConsoleMode(input_, showInputMode_);
    return answers;
}

// One call per frame: the console takes the UTF-8 bytes whole, escape
// sequences and all.
int WindowsVtLink::write(const char* data, size_t length)
{
    if (!open_)
        return -1;
    DWORD written = 0;
    return WriteConsoleA(output_, data, DWORD(length), &written, nullptr) ? 1 : -1;
}

TerminalGrid WindowsVtLink::grid()
{
    const COORD window = open_ ? consoleWindowSize(output_) : COORD{0, 0};
    if (window.X <= 0 || window.Y <= 0)
        return {};
    return {true, window.X, window.Y, 0, 0};
}

bool WindowsVtLink::takeResize()
{
    if (!open_)
        return false;
    const COORD window = consoleWindowSize(output_);
    const bool resized = window.X != lastWindow_.X || window.Y != lastWindow_.Y;
    lastWindow_ = window;
    return resized;
}

// The screen's way back first, while the console still reads UTF-8 and
// VT; then the modes, the code page and the title as they were.
void WindowsVtLink::close()
{
    if (!open_)
        return;
    char way[64];
    DWORD written = 0;
    WriteConsoleA(output_, way, DWORD(buildRestoreBytes(way, sizeof way, changes_)), &written, nullptr);
    SetConsoleMode(output_, outputMode_);
    if (inputModeSaved_)
        SetConsoleMode(input_, inputMode_);
    if (codePage_ != 0)
        SetConsoleOutputCP(codePage_);
    SetConsoleTitleA(title_);
    closeHandle(output_);
    closeHandle(input_);
    open_ = false;
    closed_ = true;
}
