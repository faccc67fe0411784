// Which way the Windows show draws and in which colours, for every kind of
// console: Windows Terminal, a Windows 10 console, an older one.
#include "platform/console_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs two tables through chooseConsolePath and chooseWindowsColourMode, which pick how the show
// draws and in which colours. The constants hold the facts both tables use: first whether the
// console accepts VT, then whether it is Windows Terminal. A path is the result in the first table
// and an input in the second.
constexpr ConsoleFacts WINDOWS_TERMINAL{true, true};
constexpr ConsoleFacts WINDOWS_10_CONSOLE{true, false};
constexpr ConsoleFacts OLDER_CONSOLE{false, false};

struct PathCase {
    const char* option;
    ConsoleFacts facts;
    bool wantsVtLook;
    // Empty where the option cannot be met: vt on a console that refuses it, or a word such as
    // ansi that is no known option.
    std::optional<ConsolePath> path;
};

TEST(ConsoleChoice, VtOnlyWhereAcceptedAndWantedOrInWindowsTerminal)
{
    // The two auto rows for the Windows 10 console differ in wantsVtLook alone and give Classic
    // and Vt. Windows Terminal gets Vt without that wish, and the older console stays Classic
    // despite it.
    const PathCase cases[] = {
        {"auto", WINDOWS_TERMINAL, false, ConsolePath::Vt},
        {"auto", WINDOWS_10_CONSOLE, false, ConsolePath::Classic},
        {"auto", WINDOWS_10_CONSOLE, true, ConsolePath::Vt},
        {"auto", OLDER_CONSOLE, true, ConsolePath::Classic},
        // WT_SESSION handed on to a console that refuses VT
        {"auto", ConsoleFacts{false, true}, false, ConsolePath::Classic},
        {"vt", WINDOWS_10_CONSOLE, false, ConsolePath::Vt},
        {"vt", OLDER_CONSOLE, true, std::nullopt},
        {"classic", WINDOWS_TERMINAL, true, ConsolePath::Classic},
        {"ansi", WINDOWS_TERMINAL, true, std::nullopt},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " accepted " + std::to_string(c.facts.vtAccepted) + " terminal " +
                     std::to_string(c.facts.windowsTerminal) + " wants " + std::to_string(c.wantsVtLook));
        EXPECT_EQ(chooseConsolePath(c.option, c.facts, c.wantsVtLook), c.path);
    }
}

struct ColourCase {
    const char* option;
    ConsolePath path;
    ConsoleFacts facts;
    ColourMode mode;
};

TEST(ConsoleChoice, AutoColoursAre24BitOnlyInWindowsTerminalThroughVt)
{
    // A named option overrides what auto would pick: 16 gives Sixteen even in Windows Terminal,
    // and truecolor gives TrueColour on the Windows 10 console.
    const ColourCase cases[] = {
        {"auto", ConsolePath::Vt, WINDOWS_TERMINAL, ColourMode::TrueColour},
        {"auto", ConsolePath::Classic, WINDOWS_TERMINAL, ColourMode::Sixteen},
        {"auto", ConsolePath::Vt, WINDOWS_10_CONSOLE, ColourMode::Sixteen},
        {"auto", ConsolePath::Classic, OLDER_CONSOLE, ColourMode::Sixteen},
        {"16", ConsolePath::Vt, WINDOWS_TERMINAL, ColourMode::Sixteen},
        {"truecolor", ConsolePath::Vt, WINDOWS_10_CONSOLE, ColourMode::TrueColour},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(std::string(c.option) + (c.path == ConsolePath::Vt ? " vt" : " classic") + " terminal " +
                     std::to_string(c.facts.windowsTerminal));
        EXPECT_EQ(chooseWindowsColourMode(c.option, c.path, c.facts), c.mode);
    }
}

}  // namespace
