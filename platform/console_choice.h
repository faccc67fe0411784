// Which way the show draws on a Windows console, and in which colours: the
// console's own cells and attributes (classic), or escape sequences on a
// console that accepts them (VT). Free of system calls, for tests anywhere.
#pragma once

#include <optional>
#include <string_view>

#include "colour/colour_mode.h"

enum class ConsolePath { Classic, Vt };

struct ConsoleFacts {
    bool vtAccepted = false;       // SetConsoleMode took ENABLE_VIRTUAL_TERMINAL_PROCESSING
    bool windowsTerminal = false;  // WT_SESSION is set
};

// option is "auto", "vt" or "classic": auto takes VT where the console
// accepts it and either the user asked for a look only VT shows (half cells,
// 24-bit colour) or the console is Windows Terminal; else the classic path.
// Nothing for an unknown option, or for "vt" on a console that refuses it.
std::optional<ConsolePath> chooseConsolePath(std::string_view option, const ConsoleFacts& facts, bool wantsVtLook);

// --colors on Windows: auto is 24-bit colour on Windows Terminal through VT,
// 16 colours otherwise; 16 and truecolor as given.
ColourMode chooseWindowsColourMode(std::string_view option, ConsolePath path, const ConsoleFacts& facts);
