#!/bin/bash
# SPDX-License-Identifier: MIT
# The static binary needs nothing on the machine and is built for the expected one.
#
# shellcheck disable=SC2016,SC2034 # check evals its test: the $ expand there, and headers is read there
# The static binary runs on any Linux: no program interpreter, no dynamic
# section, no shared library, and built for the expected machine.
# readelf: an EXEC file for the right machine, class (32 or 64 bits) and
# byte order, with the ABI flags of its Debian architecture (armel: ARMv5TE
# code, soft-float EABI; mipsel: o32, MIPS32r2; mips64el: MIPS64r2;
# ppc64el: ELF ABI v2; riscv64: the flags 0x5, compressed instructions and
# the double-float ABI, and no extension beyond RV64GC).
set -u
program=$1 processor=$2
command -v readelf > /dev/null || { echo "missing readelf (Debian package binutils)"; exit 1; }
passed=0 failed=0
check()
{
    if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1"; fi
}
headers=$(LC_ALL=C readelf -lW "$program") || { echo "FAIL readelf cannot read $program"; exit 1; }
file_header=$(LC_ALL=C readelf -hW "$program")
# processor: the ELF machine, class and byte order, and what the header's
# flags or the ARM attributes must say of the instruction set and the ABI.
case $processor in
    x86_64) machine='Advanced Micro Devices X86-64' class=ELF64 order=little flags= ;;
    aarch64) machine=AArch64 class=ELF64 order=little flags= ;;
    arm) machine=ARM class=ELF32 order=little flags='Version5 EABI, soft-float ABI' ;;
    i686) machine='Intel 80386' class=ELF32 order=little flags= ;;
    powerpc64le) machine='PowerPC64' class=ELF64 order=little flags='abiv2' ;;
    s390x) machine='IBM S/390' class=ELF64 order=big flags= ;;
    mipsel) machine='MIPS R3000' class=ELF32 order=little flags='o32, mips32r2' ;;
    mips64el) machine='MIPS R3000' class=ELF64 order=little flags='mips64r2' ;;
    # e_flags 0x5: compressed instructions and the double-float ABI (lp64d).
    riscv64) machine=RISC-V class=ELF64 order=little flags='0x5, RVC, double-float ABI' ;;
    *) echo "FAIL unknown processor $processor"; exit 1 ;;
esac
field() { sed -n "s/^ *$1: *//p" <<< "$file_header"; }
check "no program interpreter" '! grep -q "INTERP" <<< "$headers"'
check "no dynamic section" '! grep -q "DYNAMIC" <<< "$headers"'
check "an executable, not a position-independent one" 'LC_ALL=C readelf -hW "$program" | grep -q "Type: *EXEC"'
check "built for $machine" '[ "$(field Machine)" = "$machine" ]'
check "an $class file" '[ "$(field Class)" = "$class" ]'
check "$order-endian" '[[ "$(field Data)" == *", $order endian" ]]'
[ -z "$flags" ] || check "flags $flags" '[[ "$(field Flags)" == *"$flags"* ]]'
# armel: ARMv5TE code, which every 32-bit ARM runs.
[ "$processor" != arm ] ||
    check "ARMv5TE code" 'LC_ALL=C readelf -AW "$program" | grep -q "Tag_CPU_arch: v5TE"'
# riscv64: no extension beyond RV64GC (IMAFD, C, Zicsr, Zifencei), which Debian's riscv64 requires.
rv64gc_only()
{
    local arch extension
    arch=$(LC_ALL=C readelf -AW "$program" | sed -n 's/^ *Tag_RISCV_arch: *"\(.*\)"$/\1/p')
    [[ "$arch" == rv64i* ]] || return 1
    # shellcheck disable=SC2013 # the extensions are words of the architecture's name
    for extension in $(sed -e 's/^rv64//' -e 's/_/ /g' <<< "$arch"); do
        [[ "${extension%%[0-9]*}" =~ ^(i|m|a|f|d|c|zicsr|zifencei|zmmul)$ ]] || return 1
    done
}
[ "$processor" != riscv64 ] || check "RV64GC code" rv64gc_only
check "no shared library needed" '! LC_ALL=C readelf -dW "$program" | grep -q NEEDED'
echo "static binary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
