#!/bin/bash
# SPDX-License-Identifier: MIT
# The core may call nothing but the compiler's memory helpers and the
# platform services; the Linux binary needs no C++ runtime.
set -u
core=$1 program=$2
status=0

# Symbols the archive's members take from each other are not calls outside.
symbols() { nm -P "$@" "$core" | awk 'NF > 1 && $1 !~ /:$/ { print $1 }' | sort -u; }
undefined=$(comm -23 <(symbols -u) <(symbols --defined-only) | c++filt |
  grep -vxE 'memcpy|memmove|memset|memcmp|memchr|strlen|merivast::sys::.*' || true)
if [ -n "$undefined" ]; then
  echo "core calls outside itself:"; echo "$undefined"; status=1
fi

runtime=$(ldd "$program" | grep -E 'libstdc\+\+|libgcc_s|libm\.' || true)
if [ -n "$runtime" ]; then
  echo "$program links a C++ runtime:"; echo "$runtime"; status=1
fi
[ $status -eq 0 ] && echo "core is freestanding: 1 passed, 0 failed"
exit $status
