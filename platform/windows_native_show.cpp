// The native show on Windows: the console, the Windows clock and keyboard, wave output.
#include "platform/native_show.h"

#include "platform/windows_audio.h"
#include "platform/windows_console.h"
#include "platform/windows_show_platform.h"

struct NativeShowParts {
    WindowsConsole console;
    WindowsShowPlatform platform{true};
    WindowsAudioOutput audio;
};

const char* const NATIVE_CONSOLE_NAME = "console";

bool standardOutputIsConsole()
{
    return standardOutputIsWindowsConsole();
}

// The console draws attributes in its own colours: no colour mode to choose.
NativeShow::NativeShow(ColourMode) : parts(new NativeShowParts)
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
    return std::make_unique<WindowsShowPlatform>(false);
}
