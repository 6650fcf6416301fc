# SPDX-License-Identifier: MIT
# Helpers for end-to-end tests: run the real binary in a fresh directory with
# a pinned date, then check its output bytes, exit status and the directory.
set -u

: "${MERIVAST:?MERIVAST must name the binary under test}"
MERIVAST=$(realpath "$MERIVAST")
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}
[ -r "$FAKETIME_LIB" ] || { echo "missing $FAKETIME_LIB (Debian package faketime)"; exit 1; }
# The sanitizer build runs under a preloaded libfaketime and under strace.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0

work=$(mktemp -d)
trap 'cd /; rm -rf "$work"' EXIT
passed=0 failed=0 case_name= case_faults=0
wrapper=()   # a command to run the tool under, such as strace
runner=()    # what starts the binary itself, such as Wine
line_end=$'\n'  # how the tool ends its lines
out=$work/out status=

banner=$'\nMERIVAST -- Version 1.1\n'
# The usage screen after the banner, without its last LF.
usage_screen="            renames a file to a name that carries today's date

Renames filename.ext to fileMMDD.YY
where MM = Month, DD = Date, YY = Year

Usage: MERIVAST [d:][\\path\\]filename.ext"

fresh_dir() { cd / && rm -rf "$work/d" && mkdir "$work/d" && cd "$work/d"; }

begin() { case_name=$1 case_faults=0; fresh_dir; }

fault()
{
    case_faults=$((case_faults + 1))
    printf 'FAIL %s: %s\n' "$case_name" "$1"
}

end()
{
    if [ "$case_faults" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# Each file gets its own name as its content, so a moved file can be traced.
make_files()
{
    local f
    for f in "$@"; do
        case $f in */*) mkdir -p -- "${f%/*}" ;; esac
        printf '%s' "$f" > "$f"
    done
}

# run_tool DATE ARG...: the tool on DATE (YYYY-MM-DD, UTC), stdout to $out.
run_tool()
{
    local date=$1; shift
    "${wrapper[@]}" env TZ=UTC LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$date 12:00:00" \
        "${runner[@]}" "$MERIVAST" "$@" > "$out" 2> "$work/err"
    status=$?
    # The tool never writes to standard error; strace notes how it resolved -P paths.
    if grep -v '^strace: Requested path' "$work/err" > "$work/err.tool"; then
        fault "wrote to standard error:"
        cat "$work/err.tool"
    fi
}

# expect_output TEXT: the output is TEXT, its LFs written as the tool ends lines.
expect_output()
{
    local expected=${1//$'\n'/$line_end}
    if [ "$(od -An -c "$out")" != "$(printf '%s' "$expected" | od -An -c)" ]; then
        fault "output differs"
        printf '  expected:\n'; printf '%s' "$expected" | od -An -c | sed 's/^/    /'
        printf '  actual:\n'; od -An -c "$out" | sed 's/^/    /'
    fi
}

expect_status() { [ "$status" = "$1" ] || fault "status $status, expected $1"; }

# expect_result LINE STATUS: the banner, then LINE alone.
expect_result() { expect_output "$banner$1"$'\n'; expect_status "$2"; }

# expect_files ENTRY...: the directory holds exactly these files; an entry
# NAME=FROM says file NAME holds what make_files put in FROM.
expect_files()
{
    local entry name want=() have
    for entry in "$@"; do
        name=${entry%%=*}
        want+=("$name")
        if [ ! -f "$name" ]; then
            fault "no file '$name'"
        elif [ "$(cat -- "$name")" != "${entry#*=}" ]; then
            fault "'$name' holds '$(cat -- "$name")', expected '${entry#*=}'"
        fi
    done
    have=$(find . -mindepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
    [ "$have" = "$(printf '%s\n' "${want[@]}" | LC_ALL=C sort)" ] ||
        fault "directory holds: $(printf '%s' "$have" | tr '\n' '|')"
}

# table_case DATE ARG LINE STATUS "BEFORE..." "AFTER...": one row of a table.
table_case()
{
    local before after
    read -ra before <<< "$5"
    read -ra after <<< "$6"
    begin "$2 on $1 with [$5]"
    make_files "${before[@]}"
    run_tool "$1" "$2"
    expect_result "$3" "$4"
    expect_files "${after[@]}"
    end
}

# stays_put DESCRIPTION PATH [OTHER...]: the name rules would lead PATH into
# another directory, so the run is refused and no file moves.
stays_put()
{
    local f kept=()
    begin "$1"
    make_files "${@:2}"
    run_tool 1987-03-15 "$2"
    expect_result "$2 not found" 1
    for f in "${@:2}"; do kept+=("$f=$f"); done
    expect_files "${kept[@]}"
    end
}

finish()
{
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
