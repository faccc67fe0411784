# Vector kernels: a subsystem's *_kernel.cpp files hold plain loops for the
# compiler to vectorise, with no vector types, intrinsics or target
# attributes. On x86-64 with GCC or Clang each is compiled once per
# instruction set below, its definitions in a namespace of that set's own
# (SHADESHOW_VECTOR_NAMESPACE), and platform/cpu_features.cpp picks one at
# run time. A WebAssembly build adds 128-bit SIMD, which every engine the page
# supports runs. Elsewhere (aarch64 with NEON, other compilers) it is compiled
# once, for the target's own baseline. -ffp-contract=off applies to
# every compilation: wider vectors change no result.
set(shadeshow_vector_isas baseline)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT EMSCRIPTEN)
    list(APPEND shadeshow_vector_isas avx2 avx512)
elseif(EMSCRIPTEN)
    list(APPEND shadeshow_vector_isas simd128)
endif()
set(shadeshow_vector_flags_baseline)
set(shadeshow_vector_flags_avx2 -mavx2)
set(shadeshow_vector_flags_avx512 -mavx512f)
set(shadeshow_vector_flags_simd128 -msimd128)

# The run-time choice: the one file of platform/ the core links.
add_library(shadeshow_cpu_features STATIC ${CMAKE_SOURCE_DIR}/platform/cpu_features.cpp)
target_include_directories(shadeshow_cpu_features PUBLIC ${CMAKE_SOURCE_DIR})
foreach(isa avx2 avx512 simd128)
    if(isa IN_LIST shadeshow_vector_isas)
        string(TOUPPER ${isa} upper)
        target_compile_definitions(shadeshow_cpu_features PUBLIC SHADESHOW_VECTOR_${upper}=1)
    endif()
endforeach()

# Adds the kernels to target, one object library per instruction set.
function(shadeshow_vector_kernels target)
    foreach(isa ${shadeshow_vector_isas})
        add_library(${target}_${isa} OBJECT ${ARGN})
        target_include_directories(${target}_${isa} PRIVATE ${CMAKE_SOURCE_DIR})
        target_compile_definitions(${target}_${isa} PRIVATE SHADESHOW_VECTOR_NAMESPACE=vector_${isa})
        target_compile_options(${target}_${isa} PRIVATE ${shadeshow_vector_flags_${isa}})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_${isa}>)
    endforeach()
    target_link_libraries(${target} PUBLIC shadeshow_cpu_features)
endfunction()
