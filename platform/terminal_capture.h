// The terminal back end with a file in place of the terminal: the bytes a
// terminal of the picture's size would receive, set-up and restore
// included, taken out call by call for recordings.
#pragma once

#include <memory>
#include <string>

#include "colour/colour_mode.h"
#include "platform/console.h"

struct TerminalCapture {
    virtual ~TerminalCapture() = default;
    // The terminal back end itself, on a terminal that does not tell its
    // size: a picture is placed at the top-left corner, as on a terminal of
    // exactly its size.
    virtual Console& console() = 0;
    // Appends the bytes written since the last call to out.
    virtual void takeBytes(std::string& out) = 0;
    // Hands the terminal back as the show's end does; the restore's bytes
    // are then there to take. Safe to call more than once.
    virtual void close() = 0;
    // Ctrl-C was pressed while the terminal session was open.
    virtual bool interrupted() = 0;
};

// Throws std::runtime_error with a one-line message where the platform has
// no terminal back end or no temporary file can be made.
std::unique_ptr<TerminalCapture> openTerminalCapture(ColourMode mode);
