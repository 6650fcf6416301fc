#!/bin/bash
# SPDX-License-Identifier: MIT
# Counts the user-space instructions of one whole successful run (dynamic
# loader included) with callgrind: merivast, the least C program making the
# same calls, and mv -n for reference; then the static musl merivast against
# the same C program built static with musl. Every program runs in the same
# clean environment, printed first: the counts depend on it.
set -euo pipefail
build=$(realpath "${1:-build}")
static=$(realpath "${2:-build-static}")
merivast=$build/merivast baseline=$build/bench/bench_baseline
static_merivast=$static/merivast static_baseline=$static/bench/bench_baseline
for f in "$merivast" "$baseline"; do
    [ -x "$f" ] || { echo "build first: cmake -S . -B build && cmake --build build ($f missing)"; exit 1; }
done
for f in "$static_merivast" "$static_baseline"; do
    [ -x "$f" ] || { echo "build first: cmake -S . -B build-static -DCMAKE_TOOLCHAIN_FILE=cmake/musl-x86_64.cmake && cmake --build build-static ($f missing)"; exit 1; }
done
command -v valgrind > /dev/null || { echo "missing valgrind (Debian package valgrind)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clean_env=(PATH=/usr/bin:/bin LC_ALL=C TZ=UTC)
echo "environment: env -i ${clean_env[*]}"

# instructions PROGRAM ARGS...: runs a copy of PROGRAM on a fresh REPORT.TXT and
# prints its count. Every program runs from the same path: musl's start-up
# scans the program's path, so its length changes the static counts.
instructions()
{
    rm -rf "$work/d" && mkdir "$work/d" && : > "$work/d/REPORT.TXT"
    cp "$1" "$work/program" && shift
    (cd "$work/d" && env -i "${clean_env[@]}" \
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/program" "$@" 2>&1 > /dev/null) |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

dated=$(cd "$work" && : > REPORT.TXT && env -i "${clean_env[@]}" "$baseline" REPORT.TXT | sed -n 's/.* renamed to //p')
ours=$(instructions "$merivast" REPORT.TXT)
least=$(instructions "$baseline" REPORT.TXT)
mv_n=$(instructions "$(command -v mv)" -n REPORT.TXT "$dated")
static_ours=$(instructions "$static_merivast" REPORT.TXT)
static_least=$(instructions "$static_baseline" REPORT.TXT)

printf '%-30s %12s %8s\n' program instructions ratio
printf '%-30s %12d %8s\n' "merivast" "$ours" "$(ratio "$ours" "$least")"
printf '%-30s %12d %8s\n' "C program, same calls" "$least" 1.000
printf '%-30s %12d %8s\n' "mv -n" "$mv_n" "$(ratio "$mv_n" "$least")"
printf '%-30s %12d %8s\n' "merivast, static musl" "$static_ours" "$(ratio "$static_ours" "$static_least")"
printf '%-30s %12d %8s\n' "C program, static musl" "$static_least" 1.000

echo
status=0
if ldd "$merivast" | grep -qE 'libstdc\+\+|libgcc_s|libm\.'; then
    echo "goal missed: merivast links a C++ runtime"; status=1
else
    echo "merivast links no C++ runtime: $(ldd "$merivast" | awk '{print $1}' | tr '\n' ' ')"
fi
if [ $((ours * 100)) -gt $((least * 110)) ]; then
    echo "goal missed: more than 1.10 times the C program"; status=1
else
    echo "goal met: at most 1.10 times the C program"
fi
if [ $((static_ours * 100)) -gt $((static_least * 150)) ]; then
    echo "goal missed: the static merivast more than 1.50 times the static C program"; status=1
else
    echo "goal met: the static merivast at most 1.50 times the static C program"
fi
exit $status
