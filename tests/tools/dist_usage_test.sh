#!/bin/bash
# SPDX-License-Identifier: MIT
# tools/dist called wrongly says how to call it, makes nothing and exits 2.
#
# tools/dist called wrongly: no argument, one, three, an unknown option, an
# empty one. Each prints how to call it on standard error, makes nothing and
# exits 2; --help prints the same on standard output and exits 0; a BUILD
# that is not a configured build directory is named, status 1.
# (release_files_test.sh checks that dist ends by naming the folder of the
# files.)
# Usage: dist_usage_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL $*"; failed=1; }

# call EXPECTED_STATUS ARG...: runs tools/dist in the empty directory; sets out, err.
call()
{
    local expected=$1 status
    shift
    "$source/tools/dist" "$@" > "$work/out" 2> "$work/err"
    status=$?
    out=$(cat "$work/out") err=$(cat "$work/err")
    [ "$status" = "$expected" ] || fail "tools/dist $*: status $status, not $expected (stderr: $err)"
    # shellcheck disable=SC2010 # what the tool made, beside the test's own two files
    made=$(ls -A "$work" | grep -vx 'out\|err' | tr '\n' ' ')
    [ -z "$made" ] || fail "tools/dist $*: made $made"
}

for args in "" "build" "build dist extra" "--bogus dist" "build --bogus" "-x" "'' dist"; do
    eval "set -- $args"
    call 2 "$@"
    [ -z "$out" ] || fail "tools/dist $args: wrote to standard output: $out"
    grep -q '^Usage: tools/dist BUILD OUT$' <<< "$err" || fail "tools/dist $args: no usage on standard error: $err"
    grep -q 'unbound variable' <<< "$err" && fail "tools/dist $args: $err"
done
call 0 --help
grep -q '^Usage: tools/dist BUILD OUT$' <<< "$out" || fail "tools/dist --help: $out"
[ -z "$err" ] || fail "tools/dist --help: wrote to standard error: $err"
call 1 nowhere dist
[ "$err" = "dist: nowhere is not a configured build directory (no CMakeCache.txt)" ] || fail "tools/dist nowhere dist: $err"

[ "$failed" = 0 ] && echo "PASS tools/dist called wrongly prints how to call it and exits 2"
exit "$failed"
