// The asciicast v2 format of terminal recordings: a JSON header line, then
// one JSON array line per block of output, [seconds, "o", "bytes"].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// {"version": 2, "width": ..., "height": ..., "title": "..."} and a line feed.
std::string castHeader(uint32_t columns, uint32_t rows, std::string_view title);

// Appends the output event of `bytes` at `milliseconds` after the start,
// written as whole milliseconds ("12.340"), and a line feed. The bytes must
// be UTF-8; control characters, quotes and backslashes are escaped.
void appendCastOutput(std::string& out, uint32_t milliseconds, std::string_view bytes);

// Appends text as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);
