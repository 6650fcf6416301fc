# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# What the tests of tools/ share: top, the source tree; work, a scratch
# directory removed at the end; check, which counts a case passed or failed.
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'rm -rf --one-file-system -- "$work"' EXIT
passed=0 failed=0

# check NAME ACTUAL EXPECTED: passed where ACTUAL is EXPECTED, else a FAIL line with both.
check()
{
    if [ "$2" = "$3" ]; then passed=$((passed + 1)); else
        failed=$((failed + 1)); printf 'FAIL %s:\n  expected: %s\n  actual:   %s\n' "$1" "$3" "$2"; fi
}
