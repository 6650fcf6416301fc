#!/bin/bash
# SPDX-License-Identifier: MIT
# run_fuzzer.sh FUZZER SEEDS SECONDS: fuzzes for SECONDS from the seed corpus
# (left unchanged); a crash or a broken invariant fails, with its input shown.
set -u
fuzzer=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/corpus" "$seeds" 2>&1 | tail -n 40
status=${PIPESTATUS[0]}
for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] || continue
    echo "reproducer $(basename "$artifact") (run: $fuzzer FILE):"
    od -An -tx1 -v "$artifact"
    status=1
done
[ "$status" -eq 0 ] && echo "fuzz run: 1 passed, 0 failed"
exit "$status"
