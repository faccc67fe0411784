// What the installed pieces are checked against: the options a program's
// --help names, and the output of a shell command.
#pragma once

#include <array>
#include <cstdio>
#include <regex>
#include <set>
#include <string>

// Standard output of `command` (run by sh), whatever its exit status.
inline std::string commandOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 4096> buffer;
    for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), n);
    pclose(pipe);
    return output;
}

// Every --option the text names.
inline std::set<std::string> optionsNamed(const std::string& text)
{
    static const std::regex OPTION("--[a-z][a-z-]*[a-z]");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), OPTION); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

// The options of --help: those on the indented lines that start with one,
// not those its descriptions mention.
inline std::set<std::string> helpOptions(const std::string& help)
{
    static const std::regex OPTION_LINE("^ +--.*$", std::regex::multiline);
    std::string lines;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), OPTION_LINE); it != std::sregex_iterator(); ++it)
        lines += it->str() + "\n";
    return optionsNamed(lines);
}

struct InstalledProgram {
    const char* name;   // as installed
    std::string built;  // path in this build
};

inline const std::array<InstalledProgram, 2>& installedPrograms()
{
    static const std::array<InstalledProgram, 2> programs = {{
        {"shadeshow", SHADESHOW_BINARY},
        {"shadeshow-compile", std::string(SHADESHOW_BUILD_DIR) + "/tools/compile_show"},
    }};
    return programs;
}
