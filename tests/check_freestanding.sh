#!/bin/bash
# SPDX-License-Identifier: MIT
# The core links nothing but the compiler's memory helpers and the platform's services.
#
# The core may call nothing but the compiler's memory helpers and the
# platform services; the Linux binary needs no C++ runtime. A static binary
# comes with its link map as a third argument.
# Run by the plain build (core_is_freestanding) and each static build.
set -u
core=$1 program=$2
status=0

# Symbols the archive's members take from each other are not calls outside,
# nor are the bases of global data that the linker defines (MIPS: __gnu_local_gp,
# POWER: .TOC.).
symbols() { nm -P "$@" "$core" | awk 'NF > 1 && $1 !~ /:$/ { print $1 }' | sort -u; }
undefined=$(comm -23 <(symbols -u) <(symbols --defined-only) | c++filt |
  grep -vxE 'memcpy|memmove|memset|memcmp|memchr|strlen|merivast::sys::.*|__gnu_local_gp|\.TOC\.' || true)
if [ -n "$undefined" ]; then
  echo "core calls outside itself:"; echo "$undefined"; status=1
fi

if [ $# -ge 3 ]; then
  # A static program: its link map names every archive member it took.
  map=$3
  archives=$(grep -oE '^/[^ (]+\.a\(' "$map" | sed 's/($//' | sort -u)
  [ -n "$archives" ] || { echo "$map lists no archive members"; status=1; }
  runtime=$(grep -E 'libstdc\+\+|libsupc\+\+|libgcc_s|libm\.' <<< "$archives" || true)
else
  runtime=$(ldd "$program" | grep -E 'libstdc\+\+|libgcc_s|libm\.' || true)
fi
if [ -n "$runtime" ]; then
  echo "$program links a C++ runtime:"; echo "$runtime"; status=1
fi
[ $status -eq 0 ] && echo "core is freestanding: 1 passed, 0 failed"
exit $status
