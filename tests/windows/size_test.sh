#!/bin/bash
# SPDX-License-Identifier: MIT
# merivast.exe stays within its size limit, and the build's size check works.
#
# size_test.sh EXE LIMIT: EXE holds at most LIMIT bytes, and the check that
# fails the build above its limit works: on a copy of EXE it fails, and
# removes the copy, with a limit one byte short or one that is not a number,
# and passes at the copy's own size.
# The limit is 32 KB in the Windows build.
set -u
exe=$1 limit=$2
check=$(dirname "$0")/../../cmake/check_size.cmake
command -v cmake > /dev/null || { echo "missing cmake (Debian package cmake)"; exit 1; }
failed=0
fail() { echo "FAIL $1"; failed=1; }

size=$(stat -c %s "$exe") || exit 1
[ "$size" -le "$limit" ] || fail "$exe is $size bytes, more than $limit"

copy=$(mktemp)
trap 'rm -f "$copy"' EXIT
# check_case LIMIT RESULT LEFT: the check with LIMIT on a copy of EXE
# RESULT (passes or fails) and leaves the copy LEFT (kept or removed).
check_case()
{
    local got left
    cp "$exe" "$copy"
    if cmake -DFILE="$copy" -DLIMIT="$1" -P "$check" > /dev/null 2>&1; then got=passes; else got=fails; fi
    if [ -e "$copy" ]; then left=kept; else left=removed; fi
    [ "$got $left" = "$2 $3" ] || fail "with limit '$1' the check $got and the file is $left, expected $2 and $3"
}
#          limit          result  file
check_case $((size - 1))  fails   removed
check_case ""             fails   removed
check_case 32KB           fails   removed
check_case "$size"        passes  kept

[ $failed -eq 0 ] && echo "merivast.exe: $size bytes, at most $limit; the check fails above its limit"
exit $failed
