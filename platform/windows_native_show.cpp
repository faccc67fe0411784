// The native show on Windows: the console (its own cells, or escape
// sequences where it speaks VT), the Windows clock and keyboard, wave output.
#include "platform/native_show.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/console_choice.h"
#include "platform/windows_audio.h"
#include "platform/windows_console.h"
#include "platform/windows_show_platform.h"
#include "platform/windows_vt_link.h"

namespace {

// A look that only escape sequences can give: half cells in their own
// colours, or 24-bit colour asked for by name. COLORTERM is left out: Windows
// consoles do not set it, and a Linux terminal hands it on to programs run
// under Wine, whose console cannot show escape sequences.
bool wantsVtLook(const NativeShowRequest& request)
{
    return request.halfCells || request.colours == "truecolor";
}

ConsolePath choosePath(const NativeShowRequest& request, const ConsoleFacts& facts)
{
    const std::optional<ConsolePath> path = chooseConsolePath(request.console, facts, wantsVtLook(request));
    if (!path)
        throw std::runtime_error("this console does not take escape sequences (Windows 10 1511 or later does); "
                                 "use --console=classic");
    return *path;
}

}  // namespace

struct NativeShowParts {
    ConsoleFacts facts{consoleAcceptsVt(), std::getenv("WT_SESSION") != nullptr};
    ConsolePath path;
    WindowsShowPlatform platform;
    WindowsAudioOutput audio;
    WindowsConsole classic;
    WindowsVtLink link;
    TerminalScreen screen;

    explicit NativeShowParts(const NativeShowRequest& request)
        : path(choosePath(request, facts)), platform(true, true),
          screen(link, chooseWindowsColourMode(request.colours, path, facts))
    {
    }
};

const char* const NATIVE_CONSOLE_NAME = "console";

bool standardOutputIsConsole()
{
    return standardOutputIsWindowsConsole();
}

bool standardErrorIsConsole()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

NativeShow::NativeShow(const NativeShowRequest& request) : parts(new NativeShowParts(request))
{
    console = parts->path == ConsolePath::Vt ? static_cast<Console*>(&parts->screen) : &parts->classic;
    platform = &parts->platform;
    audio = &parts->audio;
    // Closing the window now waits for the console to be handed back.
    noteConsoleSwitched(true);
}

NativeShow::~NativeShow()
{
    close();
}

void NativeShow::close()
{
    if (parts == nullptr)
        return;
    parts->audio.stop();
    parts->screen.restore();
    parts->classic.restore();
    noteConsoleSwitched(false);
    delete parts;
    parts = nullptr;
    console = nullptr;
    platform = nullptr;
    audio = nullptr;
}

std::unique_ptr<ShowPlatform> openHeadlessPlatform()
{
    return std::make_unique<WindowsShowPlatform>(false);
}
