// Runs the shadeshow program as a user would: with standard output on a
// pipe or on a pseudo-terminal of a given size, keys typed after a delay.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1;       // when it exited
    int signal = 0;          // when a signal ended it
    bool coreDumped = false;
    std::string output;      // standard output (the terminal's bytes under a pty)
    std::string errors;      // standard error
    size_t outputAtResize = 0;  // output bytes received before the terminal was resized
    // (seconds since the start, output bytes so far) after each read of the output.
    std::vector<std::pair<double, size_t>> outputTimes;
};

struct ProgramOptions {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=VALUE added to the inherited environment
    bool onTerminal = false;               // a pseudo-terminal for stdin and stdout
    unsigned short terminalColumns = 80;
    unsigned short terminalRows = 50;
    double escapeAfterSeconds = -1;        // type Escape then (on the terminal)
    std::vector<std::pair<double, std::string>> typed;  // bytes typed at those seconds (on the terminal)
    double resizeAfterSeconds = -1;        // resize the terminal then, to the size below
    unsigned short resizedColumns = 0;
    unsigned short resizedRows = 0;
    double timeoutSeconds = 60;            // then SIGKILL
    std::string interruptOnceExists;       // send SIGINT as Ctrl-C would once this file exists
    unsigned long fileSizeLimit = 0;       // bytes a file may grow to, as on a full disk; 0: no limit
};

ProgramRun runProgram(const ProgramOptions& options);

// Options with only the arguments set.
inline ProgramOptions withArguments(std::vector<std::string> arguments)
{
    ProgramOptions options;
    options.arguments = std::move(arguments);
    return options;
}

// A fresh file name in the temporary directory.
std::string temporaryPath(const std::string& name);
