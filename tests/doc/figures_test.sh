#!/bin/bash
# SPDX-License-Identifier: MIT
# The counts the README and doc/testing.md give of what tools/test-all installs are its own.
#
# The figures the README and doc/testing.md give of what tools/test-all
# installs, against the script itself: how many Debian packages it names at
# most, and how many dpkg architectures it adds.
# The sentences: "up to N Debian" and "N dpkg architectures", N in
# words.
# Usage: figures_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The package list of tools/test-all, every optional package counted: its
# lines from "packages=(" to the tools/setup call, run with g++ and command
# made to fail, so that g++-multilib and npm are both added.
counts=$(cd "$source" && bash -c '
    g++() { return 1; }
    command() { return 1; }
    eval "$(sed -n "/^packages=(/,/^tools\/setup /p" tools/test-all | grep -v "^tools/setup ")"
    printf "%s\n" "${packages[@]}" | sort -u | wc -l
    printf "%s\n" "${cross_archs[@]}" | grep -vcx riscv64')
# shellcheck disable=SC2086,SC2116 # echo folds the counts onto one line
read -r packages archs <<< "$(echo $counts)"
[ "${packages:-0}" -gt 40 ] || fail "cannot count the packages of tools/test-all: $counts"
words=(zero one two three four five six seven eight nine ten eleven twelve)

for page in README.md doc/testing.md; do
    grep -qF "up to $packages Debian" "$source/$page" || fail "$page does not say 'up to $packages Debian' packages"
    grep -qiF "${words[archs]} dpkg architectures" "$source/$page" ||
        fail "$page does not say '${words[archs]} dpkg architectures'"
done

[ "$failed" = 0 ] && echo "PASS the README and doc/testing.md: up to $packages packages, ${words[archs]} dpkg architectures"
exit "$failed"
