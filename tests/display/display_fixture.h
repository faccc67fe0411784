// Shared by the display tests: one display built once per test program, and
// a platform whose tick count the test chooses.
#pragma once

#include <cstdint>
#include <memory>

#include "display/text_display.h"
#include "platform/show_platform.h"

// Built with initTextDisplay on first use; read-only for the tests.
const TextDisplay& sharedDisplay();

// A display on the heap with only the palette built (lut all zero).
std::unique_ptr<TextDisplay> displayWithPalette();

constexpr uint32_t packColour(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red << 16) | (green << 8) | blue;
}

constexpr int32_t glyphCode(uint32_t character, uint32_t attribute)
{
    return int32_t((character << 16) | attribute);
}

struct FixedTickPlatform : ShowPlatform {
    uint32_t tick = 0;
    int tickQueries = 0;
    uint32_t tickCount() override { ++tickQueries; return tick; }
    void sleep(uint32_t) override {}
    bool escapePressed() override { return false; }
    void setShowFloatingPointMode() override {}
};
