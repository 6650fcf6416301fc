#!/bin/bash
# SPDX-License-Identifier: MIT
# Every system call the run makes after start-up fails in turn with each
# error it can really return, on the success path and on the taken-name
# path. Each time the output is the banner and one outcome with its status,
# and the directory is unchanged or holds exactly the renamed file.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
zone=$(realpath "/usr/share/zoneinfo/$tz")
[ -r "$zone" ] || { echo "missing /usr/share/zoneinfo/$tz (Debian package tzdata)"; exit 1; }
# strace -P matches a path as the call names it, or an open descriptor's real
# path: the C library opens the zone by its name, which may be a symlink.
zone_paths="-P /usr/share/zoneinfo/$tz -P $zone"
old=REPORT.TXT new=REPO$day
renamed_line="$old renamed to $new" taken_line="Filename $new exists" refused_line="$old not found"

# Every run is in a sticky directory of another user, holding that user's
# files, so that the link fallback makes all of its checks before it goes on.
setup()
{
    make_files "$@"
    chown nobody . "$@" && chmod 1777 .
}

# Which call of each kind is the tool's own: the C library, libfaketime and a
# sanitizer runtime make some of the same. One fallback run, traced, gives
# call_number SYSCALL TEXT: the number of the first SYSCALL call whose line
# holds TEXT, counted from 1 as strace's when= does.
fresh_dir && setup "$old"
wrapper=(strace -f -qq -o "$work/calls" -e inject=renameat2:error=EINVAL
         -e trace=renameat2,rt_sigaction,rt_sigprocmask,newfstatat,stat,lstat,capget,linkat,unlink)
run_tool 1987-03-15 "$old"
wrapper=()
[ -e "$new" ] || { echo "the fallback did not rename"; exit 1; }
call_number()
{
    local number
    number=$(grep -E "^([0-9]+ +)?$1\(" "$work/calls" | grep -n -F -- "$2" | head -n 1 | cut -d: -f1)
    [ -n "$number" ] || { echo "no $1 call with $2" >&2; exit 1; }
    echo "$number"
}
sigpipe_call=$(call_number rt_sigaction '(SIGPIPE,') || exit 1
sigxfsz_call=$(call_number rt_sigaction '(SIGXFSZ,') || exit 1
# The stats of the directory and of the file: glibc makes both newfstatat,
# musl stat and lstat.
stat_name() { sed -nE "s/^([0-9]+ +)?($1)\((AT_FDCWD, )?\"$2\".*/\2/p" "$work/calls" | head -n 1; }
directory_stat_call=$(stat_name 'newfstatat|stat' '\.')
file_stat_call=$(stat_name 'newfstatat|lstat' "$old")
[ -n "$directory_stat_call" ] && [ -n "$file_stat_call" ] || { echo "no stat of the directory and the file"; exit 1; }
directory_stat=$(call_number "$directory_stat_call" '".",') || exit 1
capget_call=$(call_number capget 'pid=0}') || exit 1
# The signals are held by the last mask change before the link, and let go by the next.
block_call=$(awk '/^([0-9]+ +)?rt_sigprocmask\(/ { n++ } /^([0-9]+ +)?linkat\(/ { print n; exit }' "$work/calls")
[ -n "$block_call" ] || { echo "no signal mask change before the link"; exit 1; }
restore_call=$((block_call + 1))

stat_errnos="EACCES EIO ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EOVERFLOW"

# The calls the C library makes on the zone file (glibc and musl differ), in
# order, and the call that probes the dated name: as strace sees them.
calls_on() { sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$1" | awk '!seen[$0]++'; }
fresh_dir && make_files "$old"
read -ra zone_args <<< "$zone_paths"
wrapper=(strace -f -qq -o "$work/zone_calls" "${zone_args[@]}")
run_tool 1987-03-15 "$old"
wrapper=(strace -f -qq -o "$work/probe_calls" -P "$new")
run_tool 1987-03-15 "$old"
wrapper=()
probe_call=$(calls_on "$work/probe_calls" | head -n 1)
[ -n "$probe_call" ] || { echo "the tool does not probe $new"; exit 1; }
declare -A zone_errnos=(
  [openat]="EACCES ENOENT EIO EMFILE ENFILE ENOMEM ELOOP EINTR"
  [open]="EACCES ENOENT EIO EMFILE ENFILE ENOMEM ELOOP EINTR"
  [newfstatat]="EIO ENOMEM EOVERFLOW EACCES"
  [fstat]="EIO ENOMEM EOVERFLOW"
  [read]="EIO EINTR EISDIR"
  [lseek]="EINVAL ESPIPE EOVERFLOW"
  [mmap]="EACCES EAGAIN ENODEV ENOMEM EPERM EINVAL"
  [close]="EIO EINTR"
)
zone_rows=()
for call in $(calls_on "$work/zone_calls"); do
    [ -n "${zone_errnos[$call]:-}" ] || { echo "the tool calls $call on the zone file: no errnos listed for it"; exit 1; }
    zone_rows+=("zone ${call#new}|$zone_paths|$call:error=ERR|${zone_errnos[$call]}")
done
[ ${#zone_rows[@]} -gt 0 ] || { echo "the tool does not read $zone"; exit 1; }

# call name | what strace traces | the injection, ERR standing for the errno |
# errnos. Calls on the zone file are the C library reading the local date.
matrix=(
  "signal PIPE|-e trace=rt_sigaction|rt_sigaction:error=ERR:when=$sigpipe_call|EINVAL EFAULT"
  "signal XFSZ|-e trace=rt_sigaction|rt_sigaction:error=ERR:when=$sigxfsz_call|EINVAL EFAULT"
  "banner write|-e trace=writev|writev:error=ERR:when=1|EIO ENOSPC EPIPE EBADF EINTR EAGAIN EFBIG EDQUOT"
  "result write|-e trace=writev|writev:error=ERR:when=2|EIO ENOSPC EPIPE EBADF EINTR EAGAIN EFBIG EDQUOT"
  "${zone_rows[@]}"
  "probe open|-P $new|$probe_call:error=ERR|EACCES EIO ENAMETOOLONG EMFILE ENFILE ENOMEM ELOOP EINTR ENOENT EPERM ENXIO EOVERFLOW"
  "rename|-P $old|renameat2:error=ERR|EACCES EPERM EBUSY EIO ENOSPC EROFS EXDEV ENAMETOOLONG EEXIST ENOENT EINTR EDQUOT ELOOP ENOMEM ENOTDIR EMLINK EINVAL ENOSYS EOPNOTSUPP"
  "fallback link|-P $old|renameat2:error=EINVAL -e inject=linkat:error=ERR|EEXIST EPERM EXDEV EMLINK ENOSPC EDQUOT EIO EACCES EROFS EINTR ENOENT ENOMEM ENAMETOOLONG ELOOP"
  "sticky dir stat|-e trace=renameat2,$directory_stat_call|renameat2:error=EINVAL -e inject=$directory_stat_call:error=ERR:when=$directory_stat|$stat_errnos"
  "file stat|-P $old|renameat2:error=EINVAL -e inject=$file_stat_call:error=ERR|$stat_errnos"
  # The look at the old name after the link, which tells whether it is still the file's.
  "after-link stat|-P $old|renameat2:error=EINVAL -e inject=$file_stat_call:error=ERR:when=2|$stat_errnos"
  "capabilities|-e trace=renameat2,capget|renameat2:error=EINVAL -e inject=capget:error=ERR:when=$capget_call|EFAULT EINVAL"
  "signals held|-e trace=renameat2,rt_sigprocmask|renameat2:error=EINVAL -e inject=rt_sigprocmask:error=ERR:when=$block_call|EFAULT EINVAL"
  "signals let go|-e trace=renameat2,rt_sigprocmask|renameat2:error=EINVAL -e inject=rt_sigprocmask:error=ERR:when=$restore_call|EFAULT EINVAL"
  # ENOENT says someone removed the old name, which faults_test.sh makes happen.
  "fallback unlink|-P $old|renameat2:error=EINVAL -e inject=unlink:error=ERR:when=1|EACCES EPERM EBUSY EIO EROFS EINTR ENOMEM"
  # The old name and then the new one cannot be removed; the old one goes on
  # the second try. ENOENT here says the new name is gone, so the old one
  # stays: faults_test.sh covers it.
  "rollback unlink|-P $old -P $new|renameat2:error=EINVAL -e inject=unlink:error=ERR:when=1..2|EACCES EPERM EBUSY EIO EROFS EINTR ENOMEM"
)

# check_run PATH CALL: the invariants of one run, PATH being success or taken.
check_run()
{
    local path=$1 call=$2 line allowed=()
    case $status in
        0) line=$renamed_line ;;
        1) if [ "$path" = taken ]; then
               grep -qF "$taken_line" "$out" && line=$taken_line || line=$refused_line
           else
               line=$refused_line
           fi ;;
        *) fault "status $status"; return ;;
    esac
    allowed=("$banner$line"$'\n')
    # A failed write loses its own text only.
    case $call in
        "banner write") allowed+=("$line"$'\n') ;;
        "result write") allowed+=("$banner") ;;
    esac
    local actual expected ok=
    actual=$(od -An -c "$out")
    for expected in "${allowed[@]}"; do
        [ "$actual" = "$(printf '%s' "$expected" | od -An -c)" ] && ok=1
    done
    [ -n "$ok" ] || { fault "output:"; cat "$out"; }

    if [ "$path" = taken ]; then
        [ "$status" = 1 ] || fault "renamed onto a taken name"
        expect_files "$old=$old" "$new=$new"
    elif [ "$status" = 0 ]; then
        expect_files "$new=$old"
    else
        expect_files "$old=$old"
    fi
}

# Outcome letters for the printed matrix: Renamed, Taken, refused (Not
# found), or - for status 1 with its line lost to a failed write.
outcome()
{
    if [ "$status" = 0 ]; then printf R
    elif grep -qF "$taken_line" "$out"; then printf T
    elif grep -qF "$refused_line" "$out"; then printf N
    else printf -- -
    fi
}

runs=0 combinations=0
printf '%-16s %s\n' "call" "errno: outcome on the success path/the taken-name path"
for row in "${matrix[@]}"; do
    IFS='|' read -r call trace spec errnos <<< "$row"
    cells=
    for errno in $errnos; do
        combinations=$((combinations + 1))
        cell="$errno:"
        for path in success taken; do
            begin "$call failing with $errno on the $path path"
            if [ "$path" = taken ]; then setup "$old" "$new"; else setup "$old"; fi
            read -ra trace_args <<< "$trace"
            read -ra inject_args <<< "-e inject=${spec//ERR/$errno}"
            wrapper=(strace -f -qq -o /dev/null "${trace_args[@]}" "${inject_args[@]}")
            run_tool 1987-03-15 "$old"
            wrapper=()
            runs=$((runs + 1))
            check_run "$path" "$call"
            cell+=$(outcome)
            [ "$path" = success ] && cell+=/
            end
        done
        cells+="$cell "
    done
    printf '%-16s %s\n' "$call" "$cells" | fold -s -w 110 | sed '2,$s/^/                 /'
done
echo "fault matrix: ${#matrix[@]} calls, $combinations call-errno pairs, $runs runs"
finish
