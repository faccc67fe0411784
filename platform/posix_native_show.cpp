// The native show on POSIX: the terminal, the POSIX clock and keyboard, SDL's sound.
#include "platform/native_show.h"

#include <cstdlib>
#include <unistd.h>

#include "platform/posix_show_platform.h"
#include "platform/sdl_audio.h"
#include "platform/terminal_console.h"

struct NativeShowParts {
    TerminalConsole console;
    PosixShowPlatform platform;
    SdlAudioOutput audio;

    explicit NativeShowParts(ColourMode colourMode)
        : console(colourMode), platform(console.keyboardDescriptor(), &audio) {}
};

const char* const NATIVE_CONSOLE_NAME = "terminal";

bool standardOutputIsConsole()
{
    return standardOutputIsTerminal();
}

bool standardErrorIsConsole()
{
    return isatty(STDERR_FILENO) == 1;
}

namespace {

// GNU screen marks its windows with STY, and garbles 24-bit colours.
ColourMode terminalColourMode(const NativeShowRequest& request)
{
    return *chooseColourMode(request.colours, std::getenv("COLORTERM"), std::getenv("STY") != nullptr);
}

}  // namespace

// --console concerns Windows alone.
NativeShow::NativeShow(const NativeShowRequest& request) : parts(new NativeShowParts(terminalColourMode(request)))
{
    console = &parts->console;
    platform = &parts->platform;
    audio = &parts->audio;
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
    parts->console.restore();
    delete parts;
    parts = nullptr;
    console = nullptr;
    platform = nullptr;
    audio = nullptr;
}

std::unique_ptr<ShowPlatform> openHeadlessPlatform()
{
    return std::make_unique<PosixShowPlatform>(-1);
}
