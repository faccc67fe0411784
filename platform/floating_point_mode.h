// The floating-point mode of the show: round toward zero, denormals flushed
// to zero, every exception masked; and a read-back of the current mode.
#pragma once

struct FloatingPointMode {
    bool roundTowardZero;
    bool flushesDenormalResults;  // FTZ on x86-64, FZ on aarch64
    bool treatsDenormalInputsAsZero;  // DAZ on x86-64; FZ covers inputs on aarch64
    bool exceptionsMasked;  // no floating-point exception traps
};

void setShowFloatingPointMode();
// Back to the mode a program starts in (round to nearest, denormals kept,
// exceptions masked), in which content is loaded, synthesised and built.
void setDefaultFloatingPointMode();
FloatingPointMode currentFloatingPointMode();
