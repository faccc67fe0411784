// What a tmux pane shows, read from `capture-pane -p -e -N`: each cell's
// glyph as a code page 437 character and its colours as the SGR sequences
// left them.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/terminal_model.h"

// A pane cell: its glyph as a code page 437 character, its colours as SGR
// left them (console nibbles, or 24-bit colours).
struct PaneColour {
    int nibble = -1;  // -1: the default colour or a 24-bit one
    uint32_t rgb = 0;
    bool direct = false;
};

struct PaneCell {
    uint8_t character = ' ';
    PaneColour foreground, background;
};

inline uint8_t characterOf(std::string_view glyph)
{
    static const std::pair<const char*, uint8_t> GLYPHS[] = {
        {"\u2591", 0xB0}, {"\u2592", 0xB1}, {"\u2593", 0xB2}, {"\u2580", UPPER_HALF_BLOCK}};
    for (const auto& [utf8, character] : GLYPHS)
        if (glyph == utf8)
            return character;
    return glyph.size() == 1 ? uint8_t(glyph[0]) : uint8_t('?');
}

inline void applyPaneSgr(const std::vector<int>& p, PaneColour& foreground, PaneColour& background)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0)
            foreground = background = PaneColour();
        else if (v >= 30 && v <= 37)
            foreground = {nibbleForAnsi(v - 30, false)};
        else if (v >= 90 && v <= 97)
            foreground = {nibbleForAnsi(v - 90, true)};
        else if (v == 39)
            foreground = PaneColour();
        else if (v >= 40 && v <= 47)
            background = {nibbleForAnsi(v - 40, false)};
        else if (v >= 100 && v <= 107)
            background = {nibbleForAnsi(v - 100, true)};
        else if (v == 49)
            background = PaneColour();
        else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            PaneColour colour;
            colour.direct = true;
            colour.rgb = uint32_t((p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4]);
            colour.nibble = nibbleForRgb(p[i + 2], p[i + 3], p[i + 4]);
            (v == 38 ? foreground : background) = colour;
            i += 4;
        }
    }
}

// The pane's cells, row by row; a line that ends early ends in blanks. The
// colours carry over from one line to the next, as tmux leaves them.
inline std::vector<PaneCell> parsePane(const std::string& pane, int columns, int rows)
{
    std::vector<PaneCell> cells(size_t(columns) * size_t(rows));
    std::istringstream lines(pane);
    std::string line;
    PaneColour foreground, background;
    for (int row = 0; row < rows && std::getline(lines, line); ++row) {
        int column = 0;
        for (size_t i = 0; i < line.size() && column < columns;) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                const size_t end = line.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
                if (end == std::string::npos)
                    break;
                if (line[end] == 'm') {
                    std::vector<int> parameters;
                    std::istringstream list(line.substr(i + 2, end - i - 2));
                    std::string item;
                    while (std::getline(list, item, ';'))
                        parameters.push_back(item.empty() ? 0 : std::stoi(item));
                    if (parameters.empty())
                        parameters.push_back(0);
                    applyPaneSgr(parameters, foreground, background);
                }
                i = end + 1;
                continue;
            }
            const auto lead = uint8_t(line[i]);
            const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            const std::string_view glyph = std::string_view(line).substr(i, length);
            PaneCell cell = {characterOf(glyph), foreground, background};
            // Half cells reach the terminal as whichever block needs the fewest
            // colour codes: a lower half block has its colours swapped, a full
            // block shows one colour in both halves.
            if (glyph == "\u2584")
                cell = {UPPER_HALF_BLOCK, background, foreground};
            else if (glyph == "\u2588")
                cell = {UPPER_HALF_BLOCK, foreground, foreground};
            cells[size_t(row) * columns + column++] = cell;
            i += length;
        }
    }
    return cells;
}
