#!/bin/bash
# SPDX-License-Identifier: MIT
# Counts the user-space instructions of one whole successful run (dynamic
# loader included) with callgrind: merivast, the least C program making the
# same calls, and mv -n for reference.
set -euo pipefail
build=$(realpath "${1:-build}")
merivast=$build/merivast baseline=$build/bench/bench_baseline
for f in "$merivast" "$baseline"; do
    [ -x "$f" ] || { echo "build first: cmake -S . -B build && cmake --build build ($f missing)"; exit 1; }
done
command -v valgrind > /dev/null || { echo "missing valgrind (Debian package valgrind)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions CMD...: runs CMD on a fresh REPORT.TXT and prints its count.
instructions()
{
    rm -rf "$work/d" && mkdir "$work/d" && : > "$work/d/REPORT.TXT"
    (cd "$work/d" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > /dev/null) |
        sed -n 's/.*Collected : *\([0-9]*\).*/\1/p'
}

dated=$(cd "$work" && : > REPORT.TXT && "$baseline" REPORT.TXT | sed -n 's/.* renamed to //p')
ours=$(instructions "$merivast" REPORT.TXT)
least=$(instructions "$baseline" REPORT.TXT)
mv_n=$(instructions mv -n REPORT.TXT "$dated")

printf '%-22s %12s %8s\n' program instructions ratio
printf '%-22s %12d %8s\n' "merivast" "$ours" "$(awk -v a="$ours" -v b="$least" 'BEGIN { printf "%.3f", a / b }')"
printf '%-22s %12d %8s\n' "C program, same calls" "$least" 1.000
printf '%-22s %12d %8s\n' "mv -n" "$mv_n" "$(awk -v a="$mv_n" -v b="$least" 'BEGIN { printf "%.3f", a / b }')"

echo
if ldd "$merivast" | grep -qE 'libstdc\+\+|libgcc_s|libm\.'; then
    echo "goal missed: merivast links a C++ runtime"; exit 1
fi
echo "merivast links no C++ runtime: $(ldd "$merivast" | awk '{print $1}' | tr '\n' ' ')"
if [ $((ours * 100)) -gt $((least * 110)) ]; then
    echo "goal missed: more than 1.10 times the C program"; exit 1
fi
echo "goal met: at most 1.10 times the C program"
