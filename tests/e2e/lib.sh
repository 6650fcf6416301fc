# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# Helpers for end-to-end tests: run the real binary in a fresh directory with
# a pinned date, then check its output bytes, exit status and the directory.
set -u

: "${MERIVAST:?MERIVAST must name the binary under test}"
MERIVAST=$(realpath "$MERIVAST")
FAKETIME_LIB=${FAKETIME_LIB:-/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1}
# A static binary (MERIVAST_STATIC set) cannot be reached by a preloaded
# libfaketime: it runs on the host's real date, in the zone where it is now
# about noon, so that the date holds for the whole script. The cases pinned
# to 15 March 1987 then expect today's MMDD.YY (from the host's `date`)
# wherever they say 0315.87; cases that need another date cannot run there.
static=${MERIVAST_STATIC:-}
if [ -n "$static" ]; then
    offset=$((12 - 10#$(date -u +%H)))
    if [ "$offset" -ge 0 ]; then tz=Etc/GMT-$offset; else tz=Etc/GMT+$((-offset)); fi
    [ -r "/usr/share/zoneinfo/$tz" ] || { echo "missing /usr/share/zoneinfo/$tz (Debian package tzdata)"; exit 1; }
else
    tz=UTC
    [ -r "$FAKETIME_LIB" ] || { echo "missing $FAKETIME_LIB (Debian package faketime)"; exit 1; }
fi
# The sanitizer build runs under a preloaded libfaketime and under strace.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0

work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'cd /; rm -rf "$work"' EXIT
passed=0 failed=0 not_applicable=0 case_name='' case_faults=0 case_na=''
wrapper=()   # a command to run the tool under, such as strace
runner=()    # what starts the binary itself, such as Wine or qemu-aarch64
read -ra runner <<< "${MERIVAST_RUNNER:-}"
line_end=$'\n'  # how the tool ends its lines
out=$work/out status=

# shellcheck source=banner.sh
. "$(dirname "${BASH_SOURCE[0]}")/banner.sh"
# The usage screen after the banner, without its last LF.
usage_screen="            renames a file to a name that carries today's date

Renames filename.ext to fileMMDD.YY
where MM = Month, DD = Date, YY = Year

Usage: MERIVAST [d:][\\path\\]filename.ext"

# today_stamp: MMDD.YY of today in the zone the tool runs in, as `date` says.
today_stamp()
{
    local month day year
    read -r month day year <<< "$(TZ=$tz date +'%m %d %Y')"
    printf '%s%s.%02d' "$month" "$day" $((10#$year - 1900))
}

# The date part of names on the usual pinned date: 0315.87, or today's.
day=0315.87 other_day=
[ -z "$static" ] || day=$(today_stamp)

# pin DATE: sets `pinned` to the command that runs the tool on DATE, or
# fails where that cannot be done (a static binary on a date other than 1987-03-15).
pin()
{
    if [ -z "$static" ]; then
        pinned=(env TZ="$tz" LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@$1 12:00:00")
    elif [ "$1" = 1987-03-15 ]; then
        pinned=(env TZ="$tz")
    else
        return 1
    fi
}

# A case that cannot have its own directory ends the script: its setup
# (chown, chmod) must never act on the directory it was in.
fresh_dir()
{
    cd / && rm -rf "$work/d" && mkdir "$work/d" && cd "$work/d" ||
        { echo "FAIL ${case_name:-setup}: cannot make $work/d"; exit 1; }
}

begin() { case_name=$1 case_faults=0 case_na='' other_day=''; fresh_dir; }

fault()
{
    [ -n "$case_na" ] && return
    case_faults=$((case_faults + 1))
    printf 'FAIL %s: %s\n' "$case_name" "$1"
}

end()
{
    if [ -n "$case_na" ]; then not_applicable=$((not_applicable + 1))
    elif [ "$case_faults" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# Each file gets its own name as its content, so a moved file can be traced.
make_files()
{
    local f
    for f in "$@"; do
        f=${f//0315.87/$day}
        case $f in */*) mkdir -p -- "${f%/*}" ;; esac
        printf '%s' "$f" > "$f"
    done
}

# run_tool DATE ARG...: the tool on DATE (YYYY-MM-DD, UTC), stdout to $out.
# libfaketime makes /dev/shm/faketime_shm_PID and sem.faketime_sem_PID with
# O_EXCL and removes them at exit. A run ended by a signal leaves them, and a
# later process given the same PID then makes other calls (its sem_open
# fails), which moves the calls the fault injections count: those of
# processes no longer running go before each run.
prune_faketime_files()
{
    local file
    for file in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
        [ -e "$file" ] && ! kill -0 "${file##*_}" 2> /dev/null && rm -f "$file"
    done
    return 0
}

run_tool()
{
    local date=$1 arg args=(); shift
    if ! pin "$date"; then
        case_na=1
        printf 'not applicable by design: %s (needs the date %s; a static binary runs on the real date)\n' \
            "$case_name" "$date"
        return
    fi
    for arg in "$@"; do args+=("${arg//0315.87/$day}"); done
    [ -n "$static" ] || prune_faketime_files
    "${wrapper[@]}" "${pinned[@]}" "${runner[@]}" "$MERIVAST" "${args[@]}" > "$out" 2> "$work/err"
    status=$?
    # Midnight may have passed during the run: either date is the tool's.
    if [ -n "$static" ] && [ "$(today_stamp)" != "$day" ]; then other_day=$(today_stamp); fi
    # The tool never writes to standard error; strace notes how it resolved -P paths.
    if grep -v '^strace: Requested path' "$work/err" > "$work/err.tool"; then
        fault "wrote to standard error:"
        cat "$work/err.tool"
    fi
}

# expect_output TEXT: the output is TEXT, its LFs written as the tool ends lines.
expect_output()
{
    [ -n "$case_na" ] && return
    local expected=${1//$'\n'/$line_end}
    if [ -n "$other_day" ] &&
       [ "$(od -An -c "$out")" = "$(printf '%s' "${expected//0315.87/$other_day}" | od -An -c)" ]; then
        day=$other_day
    fi
    expected=${expected//0315.87/$day}
    if [ "$(od -An -c "$out")" != "$(printf '%s' "$expected" | od -An -c)" ]; then
        fault "output differs"
        printf '  expected:\n'; printf '%s' "$expected" | od -An -c | sed 's/^/    /'
        printf '  actual:\n'; od -An -c "$out" | sed 's/^/    /'
    fi
}

expect_status() { [ -n "$case_na" ] || [ "$status" = "$1" ] || fault "status $status, expected $1"; }

# expect_result LINE STATUS: the banner, then LINE alone.
expect_result() { expect_output "$banner$1"$'\n'; expect_status "$2"; }

# expect_files ENTRY...: the directory holds exactly these files; an entry
# NAME=FROM says file NAME holds what make_files put in FROM.
expect_files()
{
    [ -n "$case_na" ] && return
    local entry name want=() have
    for entry in "$@"; do
        entry=${entry//0315.87/$day}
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

# make_link_tree [upper]: in the current directory, sub/ with REPORT.TXT,
# x.txt, an empty in/ and link, a real symlink to ../other; other/ with
# KEEP; and x.txt beside them (upper: every name in capitals, for DOS). A
# path through link/.. may reach the directory that holds sub.
# shellcheck disable=SC2120 # "upper" is asked for by some callers only
make_link_tree()
{
    local sub=sub other=other report=REPORT.TXT x=x.txt keep=KEEP in=in link=link
    [ "${1:-}" != upper ] || sub=SUB other=OTHER x=X.TXT in=IN link=LINK
    mkdir -p "$sub/$in" "$other" && make_files "$sub/$report" "$sub/$x" "$other/$keep" "$x" &&
        ln -s "../$other" "$sub/$link" || fault "could not make the tree"
}

# tree_listing: every entry under the current directory, not followed
# through links, a line each: its type (d, f, l), path and a link's target.
tree_listing() { find . -mindepth 1 -printf '%y %P %l\n' | LC_ALL=C sort; }

# expect_tree LISTING: tree_listing gives LISTING, in any order.
expect_tree()
{
    [ -n "$case_na" ] && return
    local have want
    have=$(tree_listing)
    want=$(printf '%s\n' "${1//0315.87/$day}" | LC_ALL=C sort)
    [ "$have" = "$want" ] || fault "the tree is [$(tr '\n' '|' <<< "$have")], expected [$(tr '\n' '|' <<< "$want")]"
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

# on_pty COMMAND...: COMMAND with standard output (and error) a terminal of
# its own, a pseudo-terminal that script(1) copies to standard output: the
# bytes a terminal receives, each LF written as CR LF by the terminal itself.
# The command line is bash's quoting, so bash reads it (not $SHELL, which may
# be unset and then sh).
on_pty() { SHELL=$BASH script -qec "$(printf '%q ' "$@")" /dev/null < /dev/null; }

# through_pipe COMMAND...: COMMAND with standard output a pipe.
through_pipe() { "$@" | cat; return "${PIPESTATUS[0]}"; }

# on_screen DATE ARG...: the tool in a pane of a tmux server of this test's
# own, a terminal emulator; sets `screen` to the text the pane shows and
# `title` to the title the pane has been given.
on_screen()
{
    local date=$1 socket command; shift
    # A server of its own each time: a new one on the socket of one just
    # killed could meet it still ending.
    screens=$((${screens:-0} + 1)) socket=$work/tmux-$screens
    command -v tmux > /dev/null || { fault "missing tmux (Debian package tmux)"; return 1; }
    pin "$date" || { fault "cannot run on $date"; return 1; }
    command=$(printf '%q ' "${pinned[@]}" "${runner[@]}" "$MERIVAST" "$@")
    SHELL=$BASH tmux -S "$socket" -f /dev/null new-session -d -x 160 -y 24 -c "$PWD" \
        "$command; echo; echo '== end of run'; exec sleep 120"
    for _ in $(seq 120); do
        screen=$(tmux -S "$socket" capture-pane -p)
        [[ $screen == *'== end of run'* ]] && break
        sleep 0.5
    done
    title=$(tmux -S "$socket" display-message -p '#{pane_title}')
    tmux -S "$socket" kill-server
    [[ $screen == *'== end of run'* ]] || fault "the run in tmux did not end: $screen"
}

# expect_screen LINE...: the pane shows each LINE as a line of its own.
expect_screen()
{
    local line
    for line in "$@"; do
        line=${line//0315.87/$day}
        grep -qxF -- "$line" <<< "$screen" || { fault "the screen shows no line '$line':"; printf '%s\n' "$screen" | sed 's/^/    /'; }
    done
}

finish()
{
    if [ "$not_applicable" -gt 0 ]; then
        echo "$passed passed, $failed failed, $not_applicable not applicable by design"
    else
        echo "$passed passed, $failed failed"
    fi
    [ "$failed" -eq 0 ]
}
