#!/bin/bash
# SPDX-License-Identifier: MIT
# The plain build configures, builds and passes its tests on Debian 11.
#
# tests/portable/old_release_test.sh ROOT: the plain build of this source tree
# on Debian 11 (CMake 3.18, g++ 10) configures, builds and passes its unit and
# end-to-end tests, in the cached root ROOT (made by tools/debian-root).
# MERIVAST.COM is not built there (no g++-multilib in the root), and the
# static analysis and package tests, which need newer tools, are not run.
# ROOT is made once by debootstrap from the mirror the machine's apt
# sources name for its own release (or $DEBIAN_MIRROR) and kept; it holds
# tmux and is given pseudo-terminals of its own for the terminal test. A
# tools/test-all step, after the build suite.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
root=$(realpath -m "${1:?usage: old_release_test.sh ROOT}")
debian_root=$top/tools/debian-root

"$debian_root" "$root"   # made once, then reused

# A copy of the working files (not the host's build) in a directory of this run.
run=$(mktemp -d "$root/tmp/old-release.XXXXXX")
trap 'rm -rf --one-file-system -- "$run"' EXIT
inside=${run#"$root"}
mkdir "$run/src"
if git -C "$top" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git -C "$top" ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do if [ -e "$top/$f" ]; then printf '%s\0' "$f"; fi; done |
        tar -C "$top" --null -T - -cf - | tar -C "$run/src" -xf -
else
    tar -C "$top" --exclude='./build*' -cf - . | tar -C "$run/src" -xf -
fi

# The static analysis tools are not in the root; naming a stand-in lets the
# build configure, and their tests are left out below.
# shellcheck disable=SC2016 # a script for the root's shell, which expands it
"$debian_root" "$root" bash -c '
    set -e
    cd "$1"
    cmake --version | head -n 1
    g++ --version | head -n 1
    cmake --version | grep -q "^cmake version 3\.18\." || { echo "not CMake 3.18"; exit 1; }
    g++ -dumpversion | grep -qx "10" || { echo "not g++ 10"; exit 1; }
    cmake -S src -B build -DMERIVAST_TESTS=ON -DMERIVAST_DOS=OFF \
          -DCLANG_TIDY=/bin/false -DCPPCHECK=/bin/false > configure.log 2>&1 ||
        { cat configure.log; exit 1; }
    cmake --build build -j 4 > build.log 2>&1 || { cat build.log; exit 1; }
    cd build
    ctest -j 4 -L "^(unit|e2e)$" --output-on-failure > ctest.log 2>&1 || { cat ctest.log; exit 1; }
    tail -n 6 ctest.log
    count=$(sed -n "s/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p" ctest.log)
    [ "${count:-0}" -gt 5 ] || { echo "too few tests ran: ${count:-none}"; exit 1; }
    echo "old release build: $count passed, 0 failed"' _ "$inside"
