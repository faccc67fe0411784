// Windows has the console back end only: no terminal bytes to record.
#include "platform/terminal_capture.h"

#include <stdexcept>

std::unique_ptr<TerminalCapture> openTerminalCapture(ColourMode)
{
    throw std::runtime_error("recordings are made with the terminal back end, which the Windows build "
                             "does not have; record on Linux");
}
