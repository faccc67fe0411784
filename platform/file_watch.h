// What a watcher needs of the file system: a stamp that changes whenever a
// file is written in place or replaced by a rename, and a sink for progress
// output nobody should see.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FileStamp {
    bool exists = false;
    uint64_t size = 0;            // bytes
    int64_t modified = 0;         // the file system's write time, in its own ticks
    bool operator==(const FileStamp&) const = default;
};

// The file's stamp now; exists false when it cannot be looked at. A rename
// over the file shows as a change too: the new file carries the time it was
// written, not the old one's.
FileStamp readFileStamp(const std::string& path);

// A stream whose output goes nowhere (the system's null device), or null
// when there is none; the caller closes it.
std::FILE* openDiscardingStream();
