# SPDX-License-Identifier: MIT
# A static 32-bit little-endian MIPS merivast linked with musl (Debian's
# mipsel, MIPS32 release 2, o32):
#   cmake -S . -B build-mipsel -DCMAKE_TOOLCHAIN_FILE=cmake/musl-mipsel.cmake
# Needs g++-mipsel-linux-gnu and musl-dev:mipsel (or tools/fetch-toolchain
# mipsel); its tests run under qemu-mipsel.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(musl_triple mipsel-linux-musl)
set(musl_emulator qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
