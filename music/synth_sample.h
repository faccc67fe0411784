// The constants and the one-frame formula shared by both renderings.
#pragma once

#include <cstdint>

namespace synth {

constexpr float FRAMES_PER_MS = 44.1f;  // 44.099998474121094 as a float
constexpr float VALUES_PER_MS = 88.2f;  // two values per frame
constexpr float FRAME_MS = 1.0f / 44.1f;
constexpr double TWO_PI = 6.283185307179586;
constexpr float SAMPLE_RATE = 44100.0f;
// Full scale sits a little below 32,767: one partial of amplitude 63 at full
// level peaks at +-32,758.
constexpr double FULL_SCALE = 32758.0;
constexpr double LIMIT = 32767.0;

// One partial's value for one frame, truncated toward zero after the limit
// to +-32,767 (for finite values the same as limiting after truncation).
// NaN, from a pitch too high for a float, ends at -32,767 like the hardware
// conversion followed by the limit.
inline uint16_t partialValue(float amplitudeRatio, double sine, float level)
{
    double v = double(amplitudeRatio) * sine * double(level) * FULL_SCALE;
    v = v > -LIMIT ? v : -LIMIT;
    v = v < LIMIT ? v : LIMIT;
    return uint16_t(int32_t(v));
}

// Starting phase in radians from the stored 63rds of a cycle.
inline double startPhase(float phase) { return double(phase / 63.0f) * TWO_PI; }

// Radians per frame, kept in single precision.
inline float phaseStep(float frequency, float multiple)
{
    return frequency * multiple * float(TWO_PI) / SAMPLE_RATE;
}

}  // namespace synth
