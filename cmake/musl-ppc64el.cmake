# SPDX-License-Identifier: MIT
# A static 64-bit little-endian POWER merivast linked with musl (Debian's
# ppc64el, POWER8 and later):
#   cmake -S . -B build-ppc64el -DCMAKE_TOOLCHAIN_FILE=cmake/musl-ppc64el.cmake
# Needs g++-powerpc64le-linux-gnu and musl-dev:ppc64el (or tools/fetch-toolchain
# ppc64el); its tests run under qemu-ppc64le.
set(CMAKE_SYSTEM_PROCESSOR powerpc64le)
set(CMAKE_C_COMPILER powerpc64le-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER powerpc64le-linux-gnu-g++)
set(musl_triple powerpc64le-linux-musl)
set(musl_emulator qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
