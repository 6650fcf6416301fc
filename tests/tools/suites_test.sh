#!/bin/bash
# SPDX-License-Identifier: MIT
# tools/suites.sh counts each suite's tests and runs every suite, whatever the others gave.
#
# tools/suites.sh, which tools/test-all ends with: small CMake projects whose
# tests pass, fail, are skipped, disabled or cannot start give each suite's
# counts, the last line and the status, and every suite runs.
# Also: a project that does not configure; a failing test whose own output
# looks like the list of skipped tests, its lines not counted as skipped; a
# step before the suites that fails, ended with the summary and its status.
. "$(dirname "$0")/checks.sh"

# project DIR TEST...: a project whose tests are NAME=COMMAND, or NAME=skip
# (status 77, taken as skipped), NAME=disabled; "broken" makes one that does
# not configure.
project()
{
    local dir=$work/$1 test name; shift
    mkdir -p "$dir"
    printf 'cmake_minimum_required(VERSION 3.18)\nproject(p NONE)\nenable_testing()\n' > "$dir/CMakeLists.txt"
    for test in "$@"; do
        name=${test%%=*}
        case ${test#*=} in
            broken) echo 'add_test(' >> "$dir/CMakeLists.txt" ;;
            skip) printf 'add_test(NAME %s COMMAND sh -c "exit 77")\nset_tests_properties(%s PROPERTIES SKIP_RETURN_CODE 77)\n' "$name" "$name" >> "$dir/CMakeLists.txt" ;;
            disabled) printf 'add_test(NAME %s COMMAND true)\nset_tests_properties(%s PROPERTIES DISABLED TRUE)\n' "$name" "$name" >> "$dir/CMakeLists.txt" ;;
            *) printf 'add_test(NAME %s COMMAND %s)\n' "$name" "${test#*=}" >> "$dir/CMakeLists.txt" ;;
        esac
    done
}

# summary_of PROJECT...: runs each project as a suite, then the summary;
# the output in $work/out, the status in $status.
summary_of()
{
    (
        set -euo pipefail
        # shellcheck disable=SC2030 # the subshell's own jobs, for suites.sh
        jobs=2
        . "$top/tools/suites.sh"
        # Each project built in a directory of its own name, as the suites are.
        for dir in "$@"; do cd "$work/$dir" && run_suite "$dir"; done
        print_summary
    ) > "$work/out" 2>&1
    status=$?
}

project mixed ok1=true ok2=true bad=false skip=skip off=disabled missing=/nonexistent
project clean ok=true later=skip
project broken x=broken

summary_of clean
check "a suite that passes, one test skipped: the last line" "$(tail -n 1 "$work/out")" "test-all: 1 passed, 0 failed, 1 skipped"
check "a suite that passes: status" "$status" 0
check "the suite's own CTest output is shown" "$(grep -c '% tests passed' "$work/out")" 1

summary_of mixed broken clean
check "a failing suite and one that does not build: status" "$status" 1
check "the failing suite's line" "$(grep '^mixed ' "$work/out" | tr -s ' ')" "mixed 2 passed, 2 failed, 2 skipped"
check "the suite that does not build" "$(grep '^broken ' "$work/out" | tr -s ' ')" "broken 0 passed, 1 failed, 0 skipped (not built: broken.log)"
check "the suite after them still runs" "$(grep '^clean ' "$work/out" | tr -s ' ')" "clean 1 passed, 0 failed, 1 skipped"
check "the last line adds them up" "$(tail -n 1 "$work/out")" "test-all: 3 passed, 3 failed, 3 skipped"

# A failing test whose own output (shown above CTest's report) holds lines
# like the report's list of skipped tests: they are not counted.
printf 'echo "The following tests did not run:"\nprintf "\\t  7 - inner (Skipped)\\n"\nexit 1\n' > "$work/noisy.sh"
project noisy ok=true noisy="sh $work/noisy.sh"
summary_of noisy
check "a failing test that prints a skipped test's line" "$(grep '^noisy ' "$work/out" | tr -s ' ')" "noisy 1 passed, 1 failed, 0 skipped"

# The fast loop: the dev presets, which run only the tests labelled fast (or
# unit); a failure among them gives status 1, for test-all to stop early.
# fast_loop_of PROJECT: as summary_of, with run_fast_loop's status in $loop.
fast_loop_of()
{
    # shellcheck disable=SC2016 # ${sourceDir} is CMake's, not the shell's
    printf '{"version": 2, "configurePresets": [{"name": "dev", "generator": "Unix Makefiles", "binaryDir": "${sourceDir}/build-dev"}],
 "buildPresets": [{"name": "dev", "configurePreset": "dev"}],
 "testPresets": [{"name": "dev", "configurePreset": "dev", "filter": {"include": {"label": "^(unit|fast)$"}}}]}\n' \
        > "$work/$1/CMakePresets.json"
    (
        set -euo pipefail
        # shellcheck disable=SC2030 # the subshell's own jobs, for suites.sh
        jobs=2
        . "$top/tools/suites.sh"
        cd "$work/$1"
        loop=0
        run_fast_loop || loop=$?
        echo "loop status $loop"
        print_summary
    ) > "$work/out" 2>&1
    status=$?
}
project quick quick=true slow=false
printf 'set_tests_properties(quick PROPERTIES LABELS fast)\n' >> "$work/quick/CMakeLists.txt"
fast_loop_of quick
check "the fast loop runs its own tests alone" "$(grep '^build-dev ' "$work/out" | tr -s ' ')" "build-dev 1 passed, 0 failed, 0 skipped"
check "the fast loop that passes: its status" "$(grep '^loop status' "$work/out")" "loop status 0"
project quick_bad quick=false slow=true
printf 'set_tests_properties(quick PROPERTIES LABELS unit)\n' >> "$work/quick_bad/CMakeLists.txt"
fast_loop_of quick_bad
check "a failing fast loop: its line" "$(grep '^build-dev ' "$work/out" | tr -s ' ')" "build-dev 0 passed, 1 failed, 0 skipped"
check "a failing fast loop: its status" "$(grep '^loop status' "$work/out")" "loop status 1"
check "a failing fast loop: the summary's status" "$status" 1

# A step before the suites that fails (the install, the toolchains) still
# ends the run with the summary, and with its status.
(
    set -euo pipefail
    . "$top/tools/suites.sh"
    trap end_early EXIT
    step=toolchains
    sh -c 'exit 3'
    echo "not reached"
) > "$work/out" 2>&1
status=$?
check "a failed step before the suites: status" "$status" 3
check "a failed step before the suites: its line" "$(grep '^toolchains ' "$work/out" | tr -s ' ')" "toolchains 0 passed, 1 failed, 0 skipped (stopped, status 3)"
check "a failed step before the suites: the last line" "$(tail -n 1 "$work/out")" "test-all: 0 passed, 1 failed, 0 skipped"

# shellcheck disable=SC2031 # these are check's counts; the subshells' are suites.sh's
{ echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; }
