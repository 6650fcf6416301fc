# SPDX-License-Identifier: MIT
# A static 64-bit little-endian MIPS merivast linked with musl (Debian's
# mips64el, MIPS64 release 2, n64):
#   cmake -S . -B build-mips64el -DCMAKE_TOOLCHAIN_FILE=cmake/musl-mips64el.cmake
# Needs g++-mips64el-linux-gnuabi64 and musl-dev:mips64el (or
# tools/fetch-toolchain mips64el); its tests run under qemu-mips64el.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)
set(musl_triple mips64el-linux-musl)
set(musl_emulator qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
