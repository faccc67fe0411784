// The floating-point mode of the show: round toward zero, denormals flushed
// to zero, every exception masked; and a read-back of the current mode.
#pragma once

#include <cstdint>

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

// The floating-point control registers as they stand, to be handed from one
// thread to another: a new thread starts in the creator's mode on some
// systems and in the default mode on others (Windows).
struct FloatingPointControl {
#if defined(__x86_64__)
    uint32_t mxcsr;
    uint16_t x87;
#elif defined(__aarch64__)
    uint64_t fpcr;
#else
    int rounding;
#endif
};

FloatingPointControl readFloatingPointControl();
void writeFloatingPointControl(const FloatingPointControl& control);
bool operator==(const FloatingPointControl& a, const FloatingPointControl& b);

// The default mode while it lives, then the mode from before: for work whose
// result must not depend on the mode of the thread that asks for it (the
// song is the same whether start-up or a show thread makes it).
struct DefaultFloatingPointScope {
    const FloatingPointControl saved = readFloatingPointControl();
    DefaultFloatingPointScope() { setDefaultFloatingPointMode(); }
    ~DefaultFloatingPointScope() { writeFloatingPointControl(saved); }
    DefaultFloatingPointScope(const DefaultFloatingPointScope&) = delete;
    DefaultFloatingPointScope& operator=(const DefaultFloatingPointScope&) = delete;
};
