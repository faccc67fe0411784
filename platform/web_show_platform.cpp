// The browser back end's few calls into the page's script.
#include "platform/web_show_platform.h"

#include <emscripten.h>

// Forwards title and song calls to the page's script, and keeps frames and the Escape press in
// memory. The song calls pass sample counts or frame positions, not the samples themselves, and
// return whether the script's answer was truthy.
EM_JS(void, setPageTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(int, startPageSong, (uint32_t sampleCount), { return Module.startSong(sampleCount) ? 1 : 0; });
EM_JS(int, startPageSongStretch, (uint32_t firstFrame, uint32_t endFrame),
      { return Module.startSong(endFrame - firstFrame, firstFrame) ? 1 : 0; });
EM_JS(void, stopPageSong, (), { Module.stopSong(); });
// A page without the call plays on: the picture still holds.
EM_JS(void, holdPageSong, (int held), {
    if (Module.holdSong)
        Module.holdSong(held != 0);
});

void WebConsole::setTitle(const char* title)
{
    setPageTitle(title);
}

void WebConsole::writeCells(ConsoleHandle, const ConsoleCell* source, int c, int r)
{
    cells.assign(source, source + size_t(c) * size_t(r));
    // One kind of cell is held at a time, so a non-empty vector tells which kind came last.
    colourCells.clear();
    columns = c;
    rows = r;
    fresh = true;
}

void WebConsole::writeColourCells(ConsoleHandle, const ColourCell* source, int c, int r)
{
    colourCells.assign(source, source + size_t(c) * size_t(r));
    cells.clear();
    columns = c;
    rows = r;
    fresh = true;
}

uint32_t WebShowPlatform::tickCount()
{
    // Goes through 64 bits because converting a double beyond uint32_t directly is undefined; the
    // count wraps after about 49.7 days.
    return simulated ? simulatedNow : uint32_t(uint64_t(emscripten_get_now()));
}

void WebShowPlatform::sleep(uint32_t milliseconds)
{
    if (simulated)
        simulatedNow += milliseconds;
}

bool WebShowPlatform::escapePressed()
{
    const bool pressed = escape;
    // Reading clears the flag, so a press is reported once.
    escape = false;
    return pressed;
}

bool WebAudioOutput::play(const int16_t*, uint32_t sampleCount)
{
    return startPageSong(sampleCount) != 0;
}

bool WebAudioOutput::playStretch(const int16_t*, uint32_t first, uint32_t end)
{
    // Two samples make a frame: samples 88200 to 176400 become frames 44100 to 88200.
    return startPageSongStretch(first / 2, end / 2) != 0;
}

void WebAudioOutput::stop()
{
    stopPageSong();
}

void WebAudioOutput::hold(bool held)
{
    holdPageSong(held ? 1 : 0);
}
