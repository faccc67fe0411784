// The native show on POSIX: the terminal, the POSIX clock and keyboard, SDL's sound.
#include "platform/native_show.h"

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

NativeShow::NativeShow(ColourMode colourMode) : parts(new NativeShowParts(colourMode))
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
