#!/bin/bash
# SPDX-License-Identifier: MIT
# The static binary renames a file in an empty root and on Debian 11.
#
# The static binary ($MERIVAST) renames a file in an empty root (nothing in it
# but the binary and the file) and in a Debian 11 root ($DEBIAN_ROOT, made by
# tools/debian-root when missing), where the glibc build ($MERIVAST_GLIBC)
# cannot even start. Everything is checked from outside the root. The tool
# reads the real clock, so the dated name is taken from date(1) just before
# and just after each run.
# Checked: the output bytes, the status and the files. The static binary
# has no program interpreter; the glibc build is refused by the loader
# (version `GLIBC_2.34' not found). Run in a build with MERIVAST_STATIC on
# x86_64.
set -u
: "${MERIVAST:?MERIVAST must name the static binary}"
: "${MERIVAST_GLIBC:?MERIVAST_GLIBC must name the glibc build of merivast}"
: "${DEBIAN_ROOT:?DEBIAN_ROOT must name the cached Debian 11 root}"
top=$(cd "$(dirname "$0")/../.." && pwd)
MERIVAST=$(realpath "$MERIVAST")
[ "$(id -u)" -eq 0 ] || { echo "needs root (chroot)"; exit 1; }
command -v readelf > /dev/null || { echo "readelf missing (Debian package binutils)"; exit 1; }
[ -x "$MERIVAST_GLIBC" ] ||
    { echo "no glibc build at $MERIVAST_GLIBC: build it first (cmake -S . -B build)"; exit 1; }
"$top/tools/debian-root" "$DEBIAN_ROOT" || exit 1

export TZ=UTC0
. "$top/tests/e2e/banner.sh"
passed=0 failed=0 case_faults=0
work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
runs=()
trap 'rm -rf --one-file-system -- "$work" "${runs[@]}"' EXIT

fault() { case_faults=$((case_faults + 1)); printf 'FAIL %s: %s\n' "$case_name" "$1"; }
begin() { case_name=$1 case_faults=0; }
end() { if [ "$case_faults" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi; }
dated() { local y; y=$(date +%Y); printf 'REPO%s.%d' "$(date +%m%d)" $((10#$y - 1900)); }

# check_renamed DIR: the run in DIR (whose only other file is merivast) printed
# the banner and the renamed line, exited 0 and left REPORT.TXT under the date
# read before or after it.
check_renamed()
{
    local dir=$1 name have
    for name in "$before" "$after"; do
        [ "$(od -An -c "$work/out")" = "$(printf '%sREPORT.TXT renamed to %s\n' "$banner" "$name" |
            od -An -c)" ] && break
        name=
    done
    if [ -z "$name" ]; then
        fault "output is not the renamed line for $before or $after:"
        od -An -c "$work/out" | sed 's/^/    /'
        name=$before
    fi
    [ "$status" = 0 ] || fault "status $status, expected 0"
    [ -s "$work/err" ] && fault "wrote to standard error: $(cat "$work/err")"
    have=$(find "$dir" -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$have" = "$name merivast " ] || fault "the directory holds: $have"
    [ "$(cat "$dir/$name" 2> /dev/null)" = "report" ] || fault "$name does not hold the file's content"
}

# The static binary asks for no program interpreter (no dynamic loader).
begin "no program interpreter"
readelf -lW "$MERIVAST" > "$work/headers" || fault "readelf failed"
grep -q 'INTERP' "$work/headers" && fault "$MERIVAST has a program interpreter"
end

begin "empty root"
empty=$work/empty
mkdir "$empty" && cp "$MERIVAST" "$empty/merivast" && printf report > "$empty/REPORT.TXT"
before=$(dated)
env -i TZ=UTC0 "$(command -v chroot)" "$empty" /merivast REPORT.TXT > "$work/out" 2> "$work/err"
status=$?
after=$(dated)
check_renamed "$empty"
end

# A directory of this run inside the Debian root.
run=$(mktemp -d "$DEBIAN_ROOT/tmp/anywhere.XXXXXX")
runs+=("$run")
inside=${run#"$DEBIAN_ROOT"}

begin "Debian 11 root, static binary"
mkdir "$run/static" && cp "$MERIVAST" "$run/static/merivast" && printf report > "$run/static/REPORT.TXT"
before=$(dated)
# shellcheck disable=SC2016 # the child shell's own arguments
"$top/tools/debian-root" "$DEBIAN_ROOT" sh -c 'cd "$1" && exec ./merivast REPORT.TXT' _ \
    "$inside/static" > "$work/out" 2> "$work/err"
status=$?
after=$(dated)
check_renamed "$run/static"
end

# The glibc build needs a newer C library than Debian 11's: the loader refuses it.
begin "Debian 11 root, glibc build"
mkdir "$run/glibc" && cp "$MERIVAST_GLIBC" "$run/glibc/merivast" && printf report > "$run/glibc/REPORT.TXT"
# shellcheck disable=SC2016 # the child shell's own arguments
"$top/tools/debian-root" "$DEBIAN_ROOT" sh -c 'cd "$1" && exec ./merivast REPORT.TXT' _ \
    "$inside/glibc" > "$work/out" 2> "$work/err"
status=$?
[ "$status" != 0 ] || fault "the glibc build ran (status 0)"
grep -q "version \`GLIBC_2\.[0-9]*' not found" "$work/err" ||
    fault "no GLIBC version message: $(cat "$work/err")"
[ -s "$work/out" ] && fault "wrote to standard output: $(cat "$work/out")"
[ "$(find "$run/glibc" -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')" = "REPORT.TXT merivast " ] ||
    fault "the directory changed"
sed 's/^/  loader: /' "$work/err"
end

echo "static binary anywhere: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
