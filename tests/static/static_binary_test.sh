#!/bin/bash
# SPDX-License-Identifier: MIT
# The static binary runs on any Linux: no program interpreter, no dynamic
# section, no shared library, and built for the expected machine.
set -u
program=$1 processor=$2
command -v readelf > /dev/null || { echo "missing readelf (Debian package binutils)"; exit 1; }
passed=0 failed=0
check()
{
    if eval "$2"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL $1"; fi
}
headers=$(LC_ALL=C readelf -lW "$program") || { echo "FAIL readelf cannot read $program"; exit 1; }
case $processor in
    x86_64) machine='X86-64' ;;
    aarch64) machine='AArch64' ;;
    *) echo "FAIL unknown processor $processor"; exit 1 ;;
esac
check "no program interpreter" '! grep -q "INTERP" <<< "$headers"'
check "no dynamic section" '! grep -q "DYNAMIC" <<< "$headers"'
check "an executable, not a position-independent one" 'LC_ALL=C readelf -hW "$program" | grep -q "Type: *EXEC"'
check "built for $machine" 'LC_ALL=C readelf -hW "$program" | grep -q "Machine: *.*$machine"'
check "no shared library needed" '! LC_ALL=C readelf -dW "$program" | grep -q NEEDED'
echo "static binary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
