// The shows built into the program, chosen by name with --show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct BuiltinShow {
    const char* name;
    const uint8_t* data;
    uint32_t size;
};

// The first is the default.
const BuiltinShow* builtinShows(size_t& count);

// Null for a name of no built-in show (case aside).
const BuiltinShow* findBuiltinShow(const std::string& name);

// "tour, orrery": the names as --show takes them.
std::string builtinShowNames();
