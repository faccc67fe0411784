# Cross-compiling for 64-bit ARM Linux with Debian's cross compiler, the
# target's libraries (SDL2) from Debian's arm64 multiarch packages; the tests
# run under qemu-user: cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${AARCH64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${AARCH64_TRIPLET}-g++)

# The programs run on the arm64 multiarch C library (libc6:arm64), which
# qemu finds under /: Debian 12's qemu-user hangs in programs that start a
# thread on the cross compiler's own copy (/usr/aarch64-linux-gnu).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)

# pkg-config answers for the target's multiarch packages only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${AARCH64_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Libraries and headers from the cross compiler's tree and the multiarch
# folders; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${AARCH64_TRIPLET})
set(CMAKE_LIBRARY_ARCHITECTURE ${AARCH64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
