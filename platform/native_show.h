// The operating system's own console, clock, keyboard and sound device behind
// the interfaces the show runs on: all the program's entry needs, with no
// operating-system header. One implementation per platform.
#pragma once

#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/show_platform.h"

// What the show is shown on, for messages: "terminal" or "console".
extern const char* const NATIVE_CONSOLE_NAME;

// Whether standard output is a terminal or console the show can run on.
bool standardOutputIsConsole();
// Whether standard error is one: progress lines are then updated in place.
bool standardErrorIsConsole();

struct NativeShowParts;  // the platform's own console, show platform and audio output

// What the command line asks of the native show.
struct NativeShowRequest {
    std::string colours = "auto";  // --colors: auto, 16 or truecolor
    std::string console = "auto";  // --console: auto, vt or classic (Windows)
    bool halfCells = false;        // --cells half
};

// The console, show platform and audio output of this machine, open from
// construction until close() or destruction. Nothing changes on the screen
// before the first Console call.
struct NativeShow {
    Console* console = nullptr;
    ShowPlatform* platform = nullptr;
    AudioOutput* audio = nullptr;
    NativeShowParts* parts = nullptr;

    // Throws std::runtime_error with a one-line message when the console
    // cannot draw the way the request demands.
    explicit NativeShow(const NativeShowRequest& request);
    ~NativeShow();
    NativeShow(const NativeShow&) = delete;
    NativeShow& operator=(const NativeShow&) = delete;

    // Stops the sound and hands the console back as it was. Safe to call
    // more than once.
    void close();
};

// A show platform for runs without a console (snapshots, bench): the show's
// floating-point mode as the show sets it, no keyboard.
std::unique_ptr<ShowPlatform> openHeadlessPlatform();
