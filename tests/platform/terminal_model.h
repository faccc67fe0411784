// A small model of a terminal screen for the tests: applies the bytes the
// terminal back end writes and records the cells it would show, plus every
// byte or position it would not accept (line feeds, writes off the screen,
// a glyph past the last column).
#pragma once

#include "colour/console_colours.h"
#include "platform/console.h"
#include "platform/terminal_colours.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TerminalModel {
    int columns = 0;
    int rows = 0;
    std::vector<ConsoleCell> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool pastLastColumn = false;  // a glyph was written in the last column
    int foreground = -1;  // console nibble, -1 = default colour, DIRECT_MODEL_COLOUR for a 24-bit one
    int background = -1;
    std::vector<std::string> errors;
    bool directColoursAllowed = false;  // 24-bit colours outside the console palette are no error
    CellColours rgb = {0, 0};           // the colours in force as 24-bit colours
    std::vector<CellColours> cellRgb;   // per cell: its colours as 24-bit colours
};

constexpr int DIRECT_MODEL_COLOUR = 0x100;

// Marks cells that were cleared but never written.
constexpr uint16_t MODEL_BLANK_ATTRIBUTE = 0xFFFF;

inline TerminalModel makeTerminalModel(int columns, int rows)
{
    TerminalModel model;
    model.columns = columns;
    model.rows = rows;
    model.cells.assign(static_cast<size_t>(columns) * rows, ConsoleCell{' ', MODEL_BLANK_ATTRIBUTE});
    model.cellRgb.assign(static_cast<size_t>(columns) * rows, CellColours{0, 0});
    return model;
}

// The console nibble whose display colour is (r, g, b) with 256 shown as 255.
inline int nibbleForRgb(int red, int green, int blue)
{
    for (uint32_t nibble = 0; nibble < 16; ++nibble) {
        const ConsoleColour c = consoleColour(nibble);
        if (std::min(c.red, 255) == red && std::min(c.green, 255) == green && std::min(c.blue, 255) == blue)
            return static_cast<int>(nibble);
    }
    return -2;
}

// The attribute as the model reads it back: in 24-bit colour the intensity
// bit alone is the same black as nibble 0, so the two cannot be told apart.
inline uint16_t asDisplayed(uint16_t attribute, ColourMode mode)
{
    if (mode == ColourMode::Sixteen)
        return attribute;
    const uint16_t foreground = (attribute & 0x0F) == 0x08 ? 0 : (attribute & 0x0F);
    const uint16_t background = (attribute & 0xF0) == 0x80 ? 0 : (attribute & 0xF0);
    return static_cast<uint16_t>(foreground | background);
}

// ANSI index (red=1, green=2, blue=4) to console bits (blue=1, green=2, red=4).
inline int nibbleForAnsi(int ansi, bool bright)
{
    return ((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0) | (bright ? 8 : 0);
}

inline void applySgr(TerminalModel& model, const std::vector<int>& p)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            model.foreground = model.background = -1;
        } else if (v >= 30 && v <= 37) {
            model.foreground = nibbleForAnsi(v - 30, false);
        } else if (v >= 90 && v <= 97) {
            model.foreground = nibbleForAnsi(v - 90, true);
        } else if (v >= 40 && v <= 47) {
            model.background = nibbleForAnsi(v - 40, false);
        } else if (v >= 100 && v <= 107) {
            model.background = nibbleForAnsi(v - 100, true);
        } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            int nibble = nibbleForRgb(p[i + 2], p[i + 3], p[i + 4]);
            if (nibble < 0 && model.directColoursAllowed)
                nibble = DIRECT_MODEL_COLOUR;
            else if (nibble < 0)
                model.errors.push_back("colour outside the console palette");
            (v == 38 ? model.foreground : model.background) = nibble;
            (v == 38 ? model.rgb.foreground : model.rgb.background) =
                static_cast<uint32_t>((p[i + 2] << 16) | (p[i + 3] << 8) | p[i + 4]);
            i += 4;
        } else {
            model.errors.push_back("unknown SGR parameter " + std::to_string(v));
        }
    }
}

// How a block glyph shows its colours: an upper half block as drawn, a
// lower half block with foreground and background swapped, a full block in
// its foreground alone. Either way the cell is recorded as an upper half
// block in the colours it shows.
enum class BlockForm { Upper, Lower, Full };

inline void putGlyph(TerminalModel& model, uint8_t character, BlockForm form = BlockForm::Upper)
{
    if (model.cursorRow < 0 || model.cursorRow >= model.rows || model.cursorColumn < 0 ||
        model.cursorColumn >= model.columns || model.pastLastColumn) {
        model.errors.push_back("glyph written off the screen");
        return;
    }
    int upper = model.foreground, lower = model.background;
    CellColours rgb = model.rgb;
    if (form == BlockForm::Lower) {
        std::swap(upper, lower);
        std::swap(rgb.foreground, rgb.background);
    } else if (form == BlockForm::Full) {
        lower = upper;
        rgb.background = rgb.foreground;
    }
    const uint16_t attribute = (upper < 0 || lower < 0) ? MODEL_BLANK_ATTRIBUTE
                                                        : static_cast<uint16_t>(upper | (lower << 4));
    const size_t index = static_cast<size_t>(model.cursorRow) * model.columns + model.cursorColumn;
    model.cells[index] = {character, attribute};
    model.cellRgb[index] = rgb;
    if (model.cursorColumn + 1 == model.columns)
        model.pastLastColumn = true;  // autowrap is off: the cursor stays
    else
        ++model.cursorColumn;
}

inline void applyControlSequence(TerminalModel& model, std::string_view parameters, char final)
{
    if (!parameters.empty() && parameters[0] == '?')
        return;  // private modes: screen, cursor, autowrap
    std::vector<int> p;
    int value = 0;
    bool any = false;
    for (char c : parameters) {
        if (c == ';') {
            p.push_back(any ? value : -1);
            value = 0;
            any = false;
        } else {
            value = value * 10 + (c - '0');
            any = true;
        }
    }
    p.push_back(any ? value : -1);
    auto param = [&](size_t i, int fallback) { return (i < p.size() && p[i] >= 0) ? p[i] : fallback; };
    switch (final) {
    case 'H':
        model.cursorRow = param(0, 1) - 1;
        model.cursorColumn = param(1, 1) - 1;
        model.pastLastColumn = false;
        break;
    case 'C':
        model.cursorColumn = std::min(model.cursorColumn + param(0, 1), model.columns - 1);
        break;
    case 'J':
        if (param(0, 0) == 2)
            std::fill(model.cells.begin(), model.cells.end(), ConsoleCell{' ', MODEL_BLANK_ATTRIBUTE});
        break;
    case 'm':
        applySgr(model, p[0] < 0 ? std::vector<int>{0} : p);
        break;
    case 't':
        break;  // window operations
    case 'c':
        break;  // the question for the device attributes
    default:
        model.errors.push_back(std::string("unknown control sequence ") + final);
    }
}

inline void applyBytes(TerminalModel& model, std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t end = i + 2;
            while (end < bytes.size() && (static_cast<uint8_t>(bytes[end]) < 0x40 || bytes[end] > 0x7E))
                ++end;
            if (end == bytes.size()) {
                model.errors.push_back("cut control sequence");
                return;
            }
            applyControlSequence(model, bytes.substr(i + 2, end - i - 2), bytes[end]);
            i = end + 1;
        } else if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            const size_t end = bytes.find('\a', i);
            if (end == std::string_view::npos) {
                model.errors.push_back("cut OSC");
                return;
            }
            i = end + 1;
        } else if (byte == 0xE2 && i + 2 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) == 0x96 &&
                   static_cast<uint8_t>(bytes[i + 2]) >= 0x91 && static_cast<uint8_t>(bytes[i + 2]) <= 0x93) {
            putGlyph(model, static_cast<uint8_t>(0xB0 + static_cast<uint8_t>(bytes[i + 2]) - 0x91));
            i += 3;
        } else if (byte == 0xE2 && i + 2 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) == 0x96 &&
                   static_cast<uint8_t>(bytes[i + 2]) == 0x80) {
            putGlyph(model, UPPER_HALF_BLOCK);
            i += 3;
        } else if (byte == 0xE2 && i + 2 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) == 0x96 &&
                   (static_cast<uint8_t>(bytes[i + 2]) == 0x84 || static_cast<uint8_t>(bytes[i + 2]) == 0x88)) {
            putGlyph(model, UPPER_HALF_BLOCK,
                     static_cast<uint8_t>(bytes[i + 2]) == 0x84 ? BlockForm::Lower : BlockForm::Full);
            i += 3;
        } else if (byte >= 0x20 && byte < 0x7F) {
            putGlyph(model, byte);
            ++i;
        } else {
            model.errors.push_back("unexpected byte " + std::to_string(byte));
            ++i;
        }
    }
}
