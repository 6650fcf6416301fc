# SPDX-License-Identifier: MIT
# A static IBM Z merivast linked with musl (Debian's s390x, big-endian):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/musl-s390x.cmake
# Needs g++-s390x-linux-gnu and musl-dev:s390x (or tools/fetch-toolchain s390x);
# its tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(musl_triple s390x-linux-musl)
set(musl_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
