# SPDX-License-Identifier: MIT
# A static x86_64 merivast linked with musl, for any Linux distribution:
#   cmake -S . -B build-static -DCMAKE_TOOLCHAIN_FILE=cmake/musl-x86_64.cmake
# Needs musl-tools and musl-dev.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(musl_triple x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
