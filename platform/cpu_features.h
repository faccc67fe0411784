// Which vector instruction sets the kernels are compiled for, and which of
// them this machine can run.
#pragma once

#include <cstdint>

// x86-64's narrowest first (whatever runs one also runs those before it),
// then WebAssembly's 128-bit SIMD, which only a WebAssembly build holds.
enum class VectorIsa : uint8_t { Baseline, Avx2, Avx512, Simd128 };
constexpr int VECTOR_ISA_COUNT = 4;

// Whether this build holds kernels for isa and this CPU (and its operating
// system, which must save the wider registers) can run them. Baseline is
// always usable.
bool vectorIsaUsable(VectorIsa isa);

// The widest usable one, found once.
VectorIsa widestVectorIsa();

// A *_kernel.cpp file is compiled once per instruction set of the build, its
// definitions in the namespace SHADESHOW_VECTOR_NAMESPACE names. These declare
// a kernel in every such namespace; compiled or not, a declaration costs nothing.
#define SHADESHOW_VECTOR_KERNEL(...)     \
    namespace vector_baseline {          \
    __VA_ARGS__;                         \
    }                                    \
    namespace vector_avx2 {              \
    __VA_ARGS__;                         \
    }                                    \
    namespace vector_avx512 {            \
    __VA_ARGS__;                         \
    }                                    \
    namespace vector_simd128 {           \
    __VA_ARGS__;                         \
    }

#if SHADESHOW_VECTOR_AVX2
#define SHADESHOW_AVX2_KERNEL(name) &vector_avx2::name
#else
#define SHADESHOW_AVX2_KERNEL(name) nullptr
#endif
#if SHADESHOW_VECTOR_AVX512
#define SHADESHOW_AVX512_KERNEL(name) &vector_avx512::name
#else
#define SHADESHOW_AVX512_KERNEL(name) nullptr
#endif
#if SHADESHOW_VECTOR_SIMD128
#define SHADESHOW_SIMD128_KERNEL(name) &vector_simd128::name
#else
#define SHADESHOW_SIMD128_KERNEL(name) nullptr
#endif

// A table of the kernel's compilations indexed by VectorIsa, null for those
// this build lacks.
#define SHADESHOW_VECTOR_KERNELS(name) \
    { &vector_baseline::name, SHADESHOW_AVX2_KERNEL(name), SHADESHOW_AVX512_KERNEL(name), SHADESHOW_SIMD128_KERNEL(name) }
