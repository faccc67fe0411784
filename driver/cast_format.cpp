/*
 * Builds a terminal recording line by line: castHeader returns the first line, appendCastOutput
 * adds one timed event per call, and both quote their text through appendJsonString.
 */
#include "driver/cast_format.h"

void appendJsonString(std::string& out, std::string_view text)
{
    static const char HEX[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and be escaped as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string castHeader(uint32_t columns, uint32_t rows, std::string_view title)
{
    std::string header = "{\"version\": 2, \"width\": " + std::to_string(columns) +
                         ", \"height\": " + std::to_string(rows) + ", \"title\": ";
    appendJsonString(header, title);
    header += "}\n";
    return header;
}

void appendCastOutput(std::string& out, uint32_t milliseconds, std::string_view bytes)
{
    // From integers: the show's floating-point mode may still be set, and
    // would print 0.04 as 0.0399.
    const std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
    // Adding 1000 and dropping the first digit keeps leading zeros: 2040 ms gives 1040, then 040,
    // and prints as 2.040.
    out += '[';
    out += std::to_string(milliseconds / 1000);
    out += '.';
    out += fraction;
    out += ", \"o\", ";
    appendJsonString(out, bytes);
    out += "]\n";
}
