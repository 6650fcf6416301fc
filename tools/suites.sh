# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2154 # jobs is set by the script that sources it
# Sourced by tools/test-all: run_suite builds one build directory and runs
# its tests; every suite runs, whatever the ones before it gave. Each one's
# counts are kept, and print_summary ends the run with them: a line per
# suite, then "test-all: P passed, F failed, S skipped", and status 0 only
# when F is 0. A suite that does not build, or whose tests cannot be
# counted, counts as one failure. Needs $jobs.
summary=() all_passed=0 all_failed=0 all_skipped=0

record()
{
    local suite=$1 passed=$2 failed=$3 skipped=$4 note=${5:+ ($5)}
    summary+=("$(printf '%-16s %4d passed, %d failed, %d skipped%s' "$suite" "$passed" "$failed" "$skipped" "$note")")
    all_passed=$((all_passed + passed)) all_failed=$((all_failed + failed)) all_skipped=$((all_skipped + skipped))
}

# record_ctest SUITE STATUS LOG: the counts from CTest's own report in LOG,
# "N% tests passed, F tests failed out of M" (M counts the skipped tests,
# not the disabled ones), and the tests it names as skipped or disabled; a
# line "old release build: N passed, 0 failed" stands for such a report.
record_ctest()
{
    local suite=$1 status=$2 log=$3 counts failed total report skipped disabled
    counts=$(sed -n -e 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\1 \2/p' \
                    -e 's/^old release build: \([0-9]*\) passed, 0 failed$/0 \1/p' "$log" | tail -n 1)
    if [ -z "$counts" ]; then
        record "$suite" 0 1 0 "no test report, status $status"
        return 0
    fi
    read -r failed total <<< "$counts"
    # The tests named after CTest's last report line: a test's own output,
    # shown above it, may hold lines of the same form.
    report=$(awk '/^[0-9]*% tests passed, / { n = 0; delete kept } { kept[++n] = $0 }
                  END { for (i = 1; i <= n; i++) print kept[i] }' "$log")
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' <<< "$report" || true)
    disabled=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Disabled\)$' <<< "$report" || true)
    if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then
        record "$suite" $((total - skipped)) 1 $((skipped + disabled)) "status $status"
    else
        record "$suite" $((total - failed - skipped)) "$failed" $((skipped + disabled))
    fi
}

# run_suite DIR CMAKE-ARG...: configures and builds DIR (the output in
# DIR.log, shown when that fails), then runs its tests, their output shown
# as it comes and kept in DIR/ctest.log.
run_suite()
{
    local dir=$1 status=0; shift
    echo "== $dir"
    if ! { cmake -S . -B "$dir" -DMERIVAST_TESTS=ON "$@" > "$dir.log" 2>&1 &&
           cmake --build "$dir" -j "$jobs" >> "$dir.log" 2>&1; }; then
        cat "$dir.log"
        record "$dir" 0 1 0 "not built: $dir.log"
        return 0
    fi
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error 2>&1 | tee "$dir/ctest.log" ||
        status=${PIPESTATUS[0]}
    record_ctest "$dir" "$status" "$dir/ctest.log"
}

# run_fast_loop: the dev presets, the fast loop of a change, as a suite of
# their own (build-dev); status 1 where any of it failed.
run_fast_loop()
{
    local status=0 failed_before=$all_failed
    echo "== build-dev"
    if ! { cmake --preset dev -DMERIVAST_REQUIRE_ANALYSERS=ON > build-dev.log 2>&1 &&
           cmake --build --preset dev -j "$jobs" >> build-dev.log 2>&1; }; then
        cat build-dev.log
        record build-dev 0 1 0 "not built: build-dev.log"
        return 1
    fi
    ctest --preset dev -j "$jobs" 2>&1 | tee build-dev/ctest.log || status=${PIPESTATUS[0]}
    record_ctest build-dev "$status" build-dev/ctest.log
    [ "$all_failed" -eq "$failed_before" ]
}

# end_early: an EXIT trap for what comes before the suites (the install, the
# toolchains). A run that ends there with an error still ends with the
# summary, its step ($step) counted as one failure; its status stays.
step=
summary_printed=
end_early()
{
    local status=$?
    [ "$status" -ne 0 ] && [ -z "$summary_printed" ] || return 0
    record "${step:-test-all}" 0 1 0 "stopped, status $status"
    print_summary || true
}

print_summary()
{
    summary_printed=yes
    echo "== summary"
    printf '%s\n' "${summary[@]}"
    echo "test-all: $all_passed passed, $all_failed failed, $all_skipped skipped"
    [ "$all_failed" -eq 0 ]
}
