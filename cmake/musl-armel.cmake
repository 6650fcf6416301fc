# SPDX-License-Identifier: MIT
# A static 32-bit ARM merivast linked with musl: Debian's armel, ARMv5TE with
# soft-float calls, which every 32-bit ARM Linux runs (the float ABI does not
# reach across system calls):
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/musl-armel.cmake
# Needs g++-arm-linux-gnueabi and musl-dev:armel (or tools/fetch-toolchain armel);
# its tests run under qemu-arm as an ARM926 (ARMv5TE), one rename as a
# Cortex-A7 (ARMv7-A).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(musl_triple arm-linux-musleabi)
set(musl_emulator qemu-arm -cpu arm926)
set(musl_other_emulator qemu-arm -cpu cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
