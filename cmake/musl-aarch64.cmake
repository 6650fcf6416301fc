# SPDX-License-Identifier: MIT
# A static arm64 merivast linked with musl, for any Linux distribution:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/musl-aarch64.cmake
# Needs g++-aarch64-linux-gnu and musl-dev:arm64; its tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(MERIVAST_STATIC ON) # other build files key on it
set(musl_triple aarch64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
# Named here, not left to binfmt handlers, which a machine may not have.
find_program(qemu_aarch64 qemu-aarch64)
if(qemu_aarch64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu_aarch64})
else()
  message(WARNING "qemu-aarch64 missing (Debian package qemu-user): the tests cannot run")
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
endif()
