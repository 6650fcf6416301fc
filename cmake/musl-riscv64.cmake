# SPDX-License-Identifier: MIT
# A static 64-bit RISC-V merivast linked with musl (Debian's riscv64, RV64GC
# with the double-float ABI):
#   cmake -S . -B build-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/musl-riscv64.cmake
# Needs g++-riscv64-linux-gnu and a musl built for it (tools/fetch-toolchain
# riscv64 builds one, as Debian 12 has no musl-dev:riscv64); its tests run
# under qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(musl_triple riscv64-linux-musl)
set(musl_emulator qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/musl.cmake)
