# SPDX-License-Identifier: MIT
# A static 32-bit x86 merivast linked with musl: Debian's i386, whose code
# needs an i686 (Pentium Pro) or later:
#   cmake -S . -B build-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/musl-i386.cmake
# Needs g++-i686-linux-gnu and musl-dev:i386 (or tools/fetch-toolchain i386).
# An x86_64 kernel runs its tests itself, as it runs any 32-bit program.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(musl_triple i386-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
