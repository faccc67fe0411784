// The escape-sequence screen on bytes kept in memory: the same bytes the
// POSIX build records, for a recording made on Windows.
#include "platform/terminal_capture.h"

#include "platform/terminal_screen.h"
#include "platform/windows_show_platform.h"

namespace {

class MemoryTerminalCapture final : public TerminalCapture {
public:
    explicit MemoryTerminalCapture(ColourMode mode) : screen_(link_, mode) {}

    Console& console() override { return screen_; }

    void takeBytes(std::string& out) override
    {
        out += link_.bytes;
        link_.bytes.clear();
    }

    void close() override { screen_.restore(); }
    bool interrupted() override { return platform_.interrupted(); }

private:
    MemoryTerminalLink link_;
    TerminalScreen screen_;
    // Ctrl-C and Ctrl-Break end a recording as they end the show.
    WindowsShowPlatform platform_{true};
};

}  // namespace

std::unique_ptr<TerminalCapture> openTerminalCapture(ColourMode mode)
{
    return std::make_unique<MemoryTerminalCapture>(mode);
}
