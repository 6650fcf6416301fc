# SPDX-License-Identifier: MIT
# A static arm64 merivast linked with musl, for any Linux distribution:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/musl-arm64.cmake
# Needs g++-aarch64-linux-gnu and musl-dev:arm64 (or tools/fetch-toolchain arm64);
# its tests run under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(musl_triple aarch64-linux-musl)
set(musl_emulator qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
