// The on-screen line's timing and its cells.
#include "driver/on_screen_line.h"

#include <cstdio>
#include <utility>

void showLine(OnScreenLine& line, std::string text, uint32_t now, uint32_t lengthMs)
{
    line.text = std::move(text);
    line.shownTick = now;
    line.lengthMs = lengthMs;
}

bool lineVisible(const OnScreenLine& line, uint32_t now)
{
    // The difference survives a wrap: shown at tick 4294967000 and asked at 204, the line is 500
    // ms old and still visible at a length of 1500.
    return line.lengthMs > 0 && now - line.shownTick < line.lengthMs;
}

void drawLine(const OnScreenLine& line, CellFrame& frame)
{
    if (frame.rows == 0 || (frame.mode == CellMode::Half && frame.directColour))
        return;
    ConsoleCell* row = frame.cells.data() + size_t(frame.rows - 1) * frame.columns;
    for (uint32_t c = 0; c < frame.columns; ++c) {
        // A space before the text keeps it off the picture's edge.
        const size_t at = c - 1;
        // In column 0 the index has wrapped to a huge value; the c > 0 test keeps it from being
        // used.
        const bool inText = c > 0 && at < line.text.size();
        row[c] = {uint8_t(inText ? line.text[at] : ' '), ON_SCREEN_LINE_ATTRIBUTES};
    }
}

std::string minutesAndSeconds(uint32_t milliseconds)
{
    const uint32_t seconds = milliseconds / 1000;
    // The largest input gives "71582:47", which fits with room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}
