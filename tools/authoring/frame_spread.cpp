// Statistics of presented frames for the show's uniformity check.
#include "tools/authoring/frame_spread.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "colour/colour_mode.h"
#include "driver/cell_picture.h"
#include "platform/console.h"

namespace {

// Share of a cell the shade glyphs paint in the foreground colour.
float coverage(uint8_t character)
{
    switch (character) {
    case 0xB0: return 0.25f;
    case 0xB1: return 0.5f;
    case 0xB2: return 0.75f;
    case 0xDB: return 1.0f;
    default: return 0.0f;
    }
}

float luminance(const uint8_t rgb[3]) { return (0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2]) / 255.0f; }

}  // namespace

// A cell's glyph and attributes are weighed into one brightness, and running sums of it and its
// square give mean and spread in a single pass. An empty frame returns all zeros, which isFlat
// counts as flat.
FrameSpread measureFrame(const ConsoleCell* cells, uint32_t count)
{
    FrameSpread result;
    if (count == 0)
        return result;
    std::set<uint32_t> distinct;
    double sum = 0, squares = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ConsoleCell& cell = cells[i];
        // The glyph is shifted above the attribute bits so that each pair gives its own key; the
        // same glyph in two colours counts twice.
        distinct.insert(uint32_t(cell.character) << 16 | cell.attributes);
        uint8_t fg[3], bg[3];
        terminalColour(ColourMode::Sixteen, cell.attributes, fg);
        terminalColour(ColourMode::Sixteen, cell.attributes >> 4, bg);
        const float c = coverage(cell.character);
        // Glyph 0xB0 mixes 0.25 of the foreground with 0.75 of the background; a letter has
        // coverage 0 and counts as pure background.
        const double l = luminance(fg) * c + luminance(bg) * (1 - c);
        sum += l;
        squares += l * l;
    }
    const double mean = sum / count;
    result.distinctCells = uint32_t(distinct.size());
    result.meanLuminance = float(mean);
    // Mean of the squares minus square of the mean: half the cells at 0 and half at 1 give
    // sqrt(0.5 - 0.25) = 0.5. Rounding can push the difference just below zero, where sqrt would
    // return NaN.
    result.luminanceSpread = float(std::sqrt(std::max(0.0, squares / count - mean * mean)));
    return result;
}

bool isFlat(const FrameSpread& frame)
{
    return frame.distinctCells < FLAT_DISTINCT_CELLS || frame.luminanceSpread < FLAT_SPREAD ||
           frame.meanLuminance < BLACK_LUMINANCE;
}

std::vector<WindowSpread> groupWindows(const std::vector<FrameSpread>& frames, uint32_t framesPerWindow)
{
    std::vector<WindowSpread> windows;
    for (size_t start = 0; start < frames.size(); start += framesPerWindow) {
        WindowSpread w;
        w.startSeconds = double(start) * 0.04;
        // Both minima start above what a frame can measure, so the first frame replaces them.
        w.fewestDistinct = UINT32_MAX;
        w.smallestSpread = 1e9f;
        double luminanceSum = 0;
        // The last window may be short: 60 frames in windows of 25 give 25, 25 and 10, and the
        // mean divides by the frames counted.
        for (size_t i = start; i < std::min(frames.size(), start + framesPerWindow); ++i) {
            const FrameSpread& f = frames[i];
            ++w.frames;
            w.flatFrames += isFlat(f);
            w.fewestDistinct = std::min(w.fewestDistinct, f.distinctCells);
            w.smallestSpread = std::min(w.smallestSpread, f.luminanceSpread);
            luminanceSum += f.meanLuminance;
        }
        w.meanLuminance = float(luminanceSum / w.frames);
        windows.push_back(w);
    }
    return windows;
}

double longestFlatRun(const std::vector<FrameSpread>& frames)
{
    size_t longest = 0, run = 0;
    for (const FrameSpread& f : frames) {
        // A frame that is not flat resets the run: flat, flat, varied, flat gives 2 frames, or
        // 0.08 seconds.
        run = isFlat(f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) * 0.04;
}
