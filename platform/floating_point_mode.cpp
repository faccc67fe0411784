// Floating-point control for x86-64 (MXCSR and x87), aarch64 (FPCR) and,
// elsewhere, the rounding mode alone.
#include "platform/floating_point_mode.h"

#include <cfenv>
#include <cstdint>

#if defined(__x86_64__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

#if defined(__aarch64__)
constexpr uint64_t FPCR_FZ = 1ull << 24;
// A two-bit field, bits 22 and 23: both set rounds toward zero, both clear rounds to nearest.
constexpr uint64_t FPCR_RMODE_MASK = 3ull << 22;
constexpr uint64_t FPCR_RMODE_TOWARD_ZERO = 3ull << 22;
// IOE, DZE, OFE, UFE, IXE (bits 8-12) and IDE (bit 15).
constexpr uint64_t FPCR_TRAP_ENABLES = (0x1Full << 8) | (1ull << 15);

uint64_t readFpcr()
{
    uint64_t value;
    asm volatile("mrs %0, fpcr" : "=r"(value));
    return value;
}

void writeFpcr(uint64_t value)
{
    asm volatile("msr fpcr, %0" : : "r"(value));
}
#endif

}  // namespace

void setShowFloatingPointMode()
{
    // Also sets the x87 unit on x86-64, which long double arithmetic uses.
    std::fesetround(FE_TOWARDZERO);
#if defined(__x86_64__)
    _MM_SET_ROUNDING_MODE(_MM_ROUND_TOWARD_ZERO);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    // With the exceptions masked, an invalid operation or a division by zero yields NaN or
    // infinity and carries on instead of trapping.
    _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK);
#elif defined(__aarch64__)
    // The rounding field and the trap bits are cleared before the new bits are set; the other FPCR
    // bits keep their values.
    writeFpcr((readFpcr() & ~(FPCR_RMODE_MASK | FPCR_TRAP_ENABLES)) | FPCR_RMODE_TOWARD_ZERO | FPCR_FZ);
#endif
}

void setDefaultFloatingPointMode()
{
    std::fesetround(FE_TONEAREST);
#if defined(__x86_64__)
    _MM_SET_ROUNDING_MODE(_MM_ROUND_NEAREST);
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_OFF);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_OFF);
    _MM_SET_EXCEPTION_MASK(_MM_MASK_MASK);
#elif defined(__aarch64__)
    // Nearest is the all-zero rounding field, so clearing is enough and nothing needs to be set.
    writeFpcr(readFpcr() & ~(FPCR_RMODE_MASK | FPCR_TRAP_ENABLES | FPCR_FZ));
#endif
}

FloatingPointMode currentFloatingPointMode()
{
#if defined(__x86_64__)
    const unsigned csr = _mm_getcsr();
    return FloatingPointMode{
        (csr & _MM_ROUND_MASK) == _MM_ROUND_TOWARD_ZERO,
        (csr & _MM_FLUSH_ZERO_MASK) == _MM_FLUSH_ZERO_ON,
        (csr & _MM_DENORMALS_ZERO_MASK) == _MM_DENORMALS_ZERO_ON,
        (csr & _MM_MASK_MASK) == _MM_MASK_MASK,
    };
#elif defined(__aarch64__)
    const uint64_t fpcr = readFpcr();
    // FPCR_FZ flushes both denormal inputs and denormal results, so one bit answers for the two
    // settings that MXCSR keeps apart.
    const bool flush = (fpcr & FPCR_FZ) != 0;
    return FloatingPointMode{
        (fpcr & FPCR_RMODE_MASK) == FPCR_RMODE_TOWARD_ZERO,
        flush,
        flush,
        (fpcr & FPCR_TRAP_ENABLES) == 0,
    };
#else
    // Nothing portable tells about denormal handling or traps here.
    return FloatingPointMode{std::fegetround() == FE_TOWARDZERO, false, false, true};
#endif
}

FloatingPointControl readFloatingPointControl()
{
#if defined(__x86_64__)
    // The x87 unit has a control word of its own, which MXCSR does not reflect.
    uint16_t x87;
    asm volatile("fnstcw %0" : "=m"(x87));
    // The low six bits are sticky exception flags that ordinary arithmetic raises. Left in, two
    // equal settings could compare unequal after an inexact result.
    constexpr uint32_t STATUS_FLAGS = 0x3F;  // what happened, not how to compute
    return FloatingPointControl{_mm_getcsr() & ~STATUS_FLAGS, x87};
#elif defined(__aarch64__)
    return FloatingPointControl{readFpcr()};
#else
    return FloatingPointControl{std::fegetround()};
#endif
}

void writeFloatingPointControl(const FloatingPointControl& control)
{
#if defined(__x86_64__)
    // A control from readFloatingPointControl has its status flags zeroed, so restoring it also
    // clears those raised since.
    _mm_setcsr(control.mxcsr);
    asm volatile("fldcw %0" : : "m"(control.x87));
#elif defined(__aarch64__)
    writeFpcr(control.fpcr);
#else
    std::fesetround(control.rounding);
#endif
}

bool operator==(const FloatingPointControl& a, const FloatingPointControl& b)
{
#if defined(__x86_64__)
    // Both units must match: a difference in x87 alone can change long double results while float
    // and double stay the same.
    return a.mxcsr == b.mxcsr && a.x87 == b.x87;
#elif defined(__aarch64__)
    return a.fpcr == b.fpcr;
#else
    return a.rounding == b.rounding;
#endif
}
