// The one place that asks the CPU what it has.
#include "platform/cpu_features.h"

bool vectorIsaUsable(VectorIsa isa)
{
#if SHADESHOW_VECTOR_AVX2 || SHADESHOW_VECTOR_AVX512
    // Needed when asked before the runtime's constructors have run. The answers
    // also say whether the operating system saves the wider registers.
    __builtin_cpu_init();
#endif
    switch (isa) {
    case VectorIsa::Baseline:
        return true;
#if SHADESHOW_VECTOR_AVX2
    case VectorIsa::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
#if SHADESHOW_VECTOR_AVX512
    case VectorIsa::Avx512:
        return __builtin_cpu_supports("avx512f");
#endif
#if SHADESHOW_VECTOR_SIMD128
    case VectorIsa::Simd128:
        // The module would not have loaded in an engine without it.
        return true;
#endif
    default:
        return false;
    }
}

namespace {

VectorIsa findWidest()
{
    VectorIsa widest = VectorIsa::Baseline;
    for (int i = 1; i < VECTOR_ISA_COUNT; ++i) {
        if (vectorIsaUsable(VectorIsa(i)))
            widest = VectorIsa(i);
    }
    return widest;
}

}  // namespace

VectorIsa widestVectorIsa()
{
    static const VectorIsa widest = findWidest();
    return widest;
}
