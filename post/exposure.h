// The automatic exposure: every 40 ms step closes 3 % of the gap between the
// exposure and 10 / brightness, independent of the frame rate.
#pragma once

// 1 - 0.97 as it comes out in single precision.
constexpr float EXPOSURE_GAIN = 0.029999971f;
constexpr float EXPOSURE_KEEP = 0.97f;
constexpr float EXPOSURE_TARGET = 10.0f;

// Once per frame, from the brightness measured in the previous frame.
inline float exposureStepIncrement(float brightness) { return (EXPOSURE_TARGET / brightness) * EXPOSURE_GAIN; }

// One fixed step.
inline float exposureStep(float exposure, float increment) { return exposure * EXPOSURE_KEEP + increment; }
