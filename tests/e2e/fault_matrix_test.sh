#!/bin/bash
# SPDX-License-Identifier: MIT
# Each system call failing with each error it can return leaves the file renamed once or as it was.
#
# Every system call the run makes after start-up fails in turn with each
# error it can really return, on the success path and on the taken-name
# path. Each time the output is the banner and one outcome with its status,
# and the directory is unchanged or holds exactly the renamed file (or, where
# the row says so, what a check that could not be made leaves: the file
# under both names, or the empty reservation).
#
# Every system call the run makes after start-up fails in turn with each errno
# it can really return: ignoring SIGPIPE and SIGXFSZ, both writes, the test
# whether standard output is a terminal, the C library reading the time zone,
# the directory's opening, the probe, the file system's type (fstatfs: on SMB
# the fallback renames; where it fails, the directory's stat and the mount
# table, and a type that neither tells refuses), the rename; the fallback's
# lock on the directory (its open for reading, where EACCES lets the run go on
# without it; flock, tried again after EAGAIN; its close at the end), its
# stats of the file and the directory (statx, and where it says ENOSYS the
# stat, the open, FS_IOC_GETFLAGS and close of the old kernels' way), the
# signal mask changes, the look at the old name before the link, the link, the
# look after it, its removal (a failed look or removal keeps both names), the
# look past the cache after it (statx of the old name, the file system's
# type); the file system's type and the mount table's open, read and close,
# which pick the method; the look at the dated name, the plain rename and the
# looks that show the old name gone (statx past the cache, the file system's
# type) and the dated name holding the file (statx past the cache) (a failed
# look leaves the file renamed and the run reporting a failure); the
# reservation of a file (the exclusive open, its identity, the O_PATH open
# that holds it and its identity, the close, the check, the plain rename, the
# looks at the old and the dated name after it, the look before its removal,
# the removal and the hold's close) and of a directory (mkdir, the open that
# holds it and its identity, the check, the open, two reads and close of its
# content, the rename, the look at the dated name after it, rmdir, the close).
# Only geteuid, which cannot fail, is left out. Each call-errno pair runs on
# the success path and on the taken-name path, on ./REPORT.TXT (or
# ./PROJECT.D, holding a file) in a sticky directory of another user, the file
# the caller's (the link, renameat2 answering EINVAL) or that user's (the
# look, after EINVAL; the reservation, after ENOSYS). The calls on the test's
# own names are counted among themselves (strace -P), as libfaketime makes a
# varying number of calls of the same kinds; the mount table's calls, which
# strace -P cannot match (it resolves /proc/self to its own pid), among all of
# their kind. Each run must give the banner and one outcome with its status
# (less the text of a failed write), and leave the directory unchanged or
# holding exactly the renamed file, or, where a check could not be made, the
# file under both names or the empty reservation, as the row says. The test
# prints the matrix with each outcome, and, in the plain build where the glibc
# is the one named here, fails when the counts doc/testing.md gives of them
# are not its own.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
zone=$(realpath "/usr/share/zoneinfo/$tz")
[ -r "$zone" ] || { echo "missing /usr/share/zoneinfo/$tz (Debian package tzdata)"; exit 1; }
# strace -P matches a path as the call names it, or an open descriptor's real
# path: the C library opens the zone by its name, which may be a symlink.
zone_paths="-P /usr/share/zoneinfo/$tz -P $zone"

# The runs name the file as ./NAME, so that the directory is opened and every
# call is made in it. Every run is in a sticky directory of another user: the
# fallback then makes all of its checks. Four routes through the fallback:
# the link, for a file of the caller's (renameat2 answering EINVAL); the
# look and the plain rename, for a file of that other user's (EINVAL); the
# reservation, for such a file, and the reservation of a directory, which
# holds a file, where renameat2 itself is missing (ENOSYS) on this disk.
route=
# answer: what renameat2 answers on the route.
answer() { case $route in reservation | directory) echo ENOSYS ;; *) echo EINVAL ;; esac; }
names()
{
    case $route in
        directory) old=PROJECT.D new=PROJ$day ;;
        *) old=REPORT.TXT new=REPO$day ;;
    esac
}
setup()
{
    names
    if [ "$route" = directory ]; then make_files PROJECT.D/A; else make_files REPORT.TXT; fi
    [ "$1" = taken ] && make_files "$new"
    chown -R nobody . && chmod 1777 .
    [ "$route" = link ] && chown root "$old"
    return 0
}

# A whole run traced, for the route and with the injections given, in
# $work/trace.KEY; kept for the rows that share it. Only the calls that the
# strace arguments in `filter` let through are traced and counted.
filter=()
reference()
{
    local key=$1 spec args=(); shift
    [ -s "$work/trace.$key" ] && return
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    [ "$route" = plain ] || args+=(-e "inject=renameat2:error=$(answer)")
    fresh_dir && setup success
    wrapper=(strace -f -qq -o "$work/trace.$key" "${filter[@]}" "${args[@]}")
    run_tool 1987-03-15 "./$old"
    wrapper=()
}

# locate KEY CHAIN: the call of the line of trace KEY that CHAIN finds
# (REGEX, or A >> B: the first line matching B after the first matching A),
# and its number among the calls of its kind, counted from 1 as strace's
# when= does: "openat 3".
locate()
{
    local trace=$work/trace.$1 chain=$2 at=0 regex found call
    while [ -n "$chain" ]; do
        regex=${chain%% >> *}
        [ "$regex" = "$chain" ] && chain= || chain=${chain#* >> }
        found=$(tail -n +$((at + 1)) "$trace" | grep -nE "^[0-9]+ +.*($regex)" | head -n 1 | cut -d: -f1)
        [ -n "$found" ] || { echo "no call matching '$regex' in the $1 trace" >&2; return 1; }
        at=$((at + found))
    done
    call=$(sed -n "${at}p" "$trace" | sed -E 's/^[0-9]+ +([a-z0-9_]+)\(.*/\1/')
    echo "$call $(head -n "$at" "$trace" | grep -cE "^[0-9]+ +$call\(")"
}

stat_errnos="EACCES EIO ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EOVERFLOW"
unlink_errnos="EACCES EPERM EBUSY EIO EROFS EINTR ENOMEM"
rename_errnos="EACCES EPERM EBUSY EIO ENOSPC EROFS EXDEV ENAMETOOLONG EEXIST ENOENT EINTR EDQUOT ELOOP ENOMEM ENOTDIR EMLINK EINVAL"
refused_errnos="EACCES EPERM ENOSPC EROFS EXDEV ENAMETOOLONG EEXIST ENOENT EDQUOT ELOOP ENOTDIR EMLINK EINVAL"
create_errnos="EEXIST EACCES EPERM ENOSPC EDQUOT EIO EROFS EMFILE ENFILE ENOMEM ENAMETOOLONG ELOOP ENOENT ENOTDIR EINTR"

# Which call of each kind is the tool's own: the C library, libfaketime and a
# sanitizer runtime make some of the same. The zone's calls are those the C
# library makes on the zone file (glibc and musl differ).
for route in plain link look reservation directory; do
    reference "$route"
    [ -e "$work/d/$new" ] || { echo "the $route route did not rename"; exit 1; }
done
calls_on() { sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' "$1" | awk '!seen[$0]++'; }
fresh_dir && make_files REPORT.TXT
read -ra zone_args <<< "$zone_paths"
wrapper=(strace -f -qq -o "$work/zone_calls" "${zone_args[@]}")
run_tool 1987-03-15 REPORT.TXT
wrapper=()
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
    zone_rows+=("zone ${call#new}|plain||-e trace=$call $zone_paths -e inject=$call:error=ERR|${zone_errnos[$call]}|")
done
[ ${#zone_rows[@]} -gt 0 ] || { echo "the tool does not read $zone"; exit 1; }

# call name | route | injections first | the call | errnos (ERR stands for
# each) | what a failure may leave beyond the usual outcomes: both (names),
# reservation, or moved (the file renamed, the run reporting a failure). The call is found in the route's trace made with those
# injections, as a chain of regexes (A >> B: the first line matching B after
# the first matching A), or given as strace's arguments (starting with -e).
# The first rows take no fallback (route plain).
matrix=(
  "signal PIPE|plain||rt_sigaction\(SIGPIPE|EINVAL EFAULT|"
  "signal XFSZ|plain||rt_sigaction\(SIGXFSZ|EINVAL EFAULT|"
  "banner write|plain||-e trace=writev -e inject=writev:error=ERR:when=1|EIO ENOSPC EPIPE EBADF EINTR EAGAIN EFBIG EDQUOT|"
  "result write|plain||-e trace=writev -e inject=writev:error=ERR:when=2|EIO ENOSPC EPIPE EBADF EINTR EAGAIN EFBIG EDQUOT|"
  # Whether standard output (the file $out) is a terminal: glibc asks with
  # TCGETS, musl with TIOCGWINSZ; a file answers ENOTTY already.
  "terminal test|plain||-P $out -e trace=ioctl -e inject=ioctl:error=ERR:when=1|EBADF EIO EINVAL EFAULT|"
  "${zone_rows[@]}"
  "directory open|plain||O_PATH|EACCES ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EMFILE ENFILE|"
  "probe|plain||\"NEW\", R_OK|EACCES EIO ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR ENOSYS|"
  # The file system's type before the rename: SMB's RENAME_NOREPLACE is
  # left to the fallback; a type that cannot be told refuses.
  "type|plain||fstatfs\(|EIO ENOMEM EINTR ENOSYS EOVERFLOW EBADF|"
  # Where it fails, the directory's device and the mount table name it.
  "type's device|plain|fstatfs:error=EIO|fstatfs\( >> fstat[a-z]*\([0-9]+, (\"\", )?\{|EIO ENOMEM EOVERFLOW|"
  "type's table|plain|fstatfs:error=EIO|mountinfo|EACCES ENOENT EMFILE ENFILE ENOMEM EINTR EIO|"
  "rename|plain||renameat2\(|$rename_errnos ENOSYS EOPNOTSUPP|"
  # The directory's lock, opened for reading (where the caller may not read
  # it, EACCES, the run goes on without it) and taken with LOCK_NB, tried
  # again while another holds it (EAGAIN); let go by its close at the end.
  "lock open|link||renameat2\( >> \"\\.\", O_RDONLY.*O_DIRECTORY|EACCES EMFILE ENFILE ENOMEM EIO EINTR|"
  "lock|link||flock\(|EAGAIN ENOLCK EINTR EINVAL EBADF|"
  "lock close|look||renameat\( >> close\(|EIO EINTR|"
  "file stat|link||renameat2\( >> \"OLD\", \{|$stat_errnos|"
  "directory statx|link||renameat2\( >> statx\(|EACCES EBADF ELOOP ENAMETOOLONG ENOENT ENOMEM ENOTDIR EINVAL ENOSYS|"
  # A kernel without statx (before 4.11): stat and FS_IOC_GETFLAGS instead.
  "directory stat|link|statx:error=ENOSYS|statx\( >> \"\.\", \{|$stat_errnos|"
  "flags open|link|statx:error=ENOSYS|statx\( >> O_RDONLY.*O_DIRECTORY|EACCES EMFILE ENFILE ENOMEM EIO EINTR|"
  "flags ioctl|link|statx:error=ENOSYS|FS_IOC_GETFLAGS|ENOTTY EINVAL EOPNOTSUPP EIO|"
  "flags close|link|statx:error=ENOSYS|FS_IOC_GETFLAGS >> close\(|EIO EINTR|"
  "signals held|link||renameat2\( >> rt_sigprocmask\(SIG_SETMASK, ~|EFAULT EINVAL|"
  "signals let go|link||renameat2\( >> rt_sigprocmask\(SIG_SETMASK, ~ >> rt_sigprocmask\(|EFAULT EINVAL|"
  # The look at the old name just before the link, to compare it with after.
  "before-link stat|link||renameat2\( >> \"OLD\", \{ >> \"OLD\", \{|$stat_errnos|"
  "link|link||linkat\(|EEXIST ENOENT EPERM EXDEV EMLINK ENOSPC EDQUOT EIO EACCES EROFS EINTR ENOMEM ENAMETOOLONG ELOOP EOPNOTSUPP|"
  # The look at the old name after the link, which tells whether it is
  # still the file's. ENOENT there says the old name is gone: faults_test.sh
  # makes that happen. Where it cannot be told or removed, both names stay.
  "after-link stat|link||linkat\( >> \"OLD\", \{|${stat_errnos/ENOENT /}|both"
  "old name unlink|link||linkat\( >> unlinkat\(|$unlink_errnos|both"
  # After the removal, the old name asked past the cache (statx with
  # AT_STATX_FORCE_SYNC, then the file system's type, off FUSE no listing):
  # one that cannot be shown gone leaves the file renamed, reported refused.
  "removal look|link||unlinkat\( >> statx\([0-9]+, \"OLD\"|${stat_errnos/ENOENT /}|moved"
  "removal fstatfs|link||unlinkat\( >> fstatfs\(|EIO ENOMEM EINTR ENOSYS|moved"
  # Where a link cannot be made: the file system's type, read from the mount
  # table (a table that cannot be read names none); off a disk's FUSE, the
  # look at the dated name (only ENOENT lets the rename go on), the plain
  # rename, and the look that shows the old name gone.
  "method fstatfs|look||renameat2\( >> fstatfs\(|EIO ENOMEM EINTR ENOSYS|"
  "mount table open|look||mountinfo|EACCES ENOENT EMFILE ENFILE ENOMEM EINTR EIO|"
  "mount table read|look||mountinfo >> read\(|EIO EINTR ENOMEM EINVAL|"
  "mount table close|look||mountinfo >> close\(|EIO EINTR|"
  "dated-name look|look||renameat2\( >> \"NEW\", 0x|$stat_errnos|"
  # The directory's listing, read after the look: one that cannot be read
  # counts as naming the dated name.
  "listing open|look||flock\( >> \"\\.\", O_RDONLY.*O_DIRECTORY|EACCES EMFILE ENFILE ENOMEM EINTR|"
  "listing read|look||getdents64\(|EIO ENOENT EINVAL ENOMEM EINTR|"
  "listing read end|look||getdents64\( >> getdents64\(|EIO ENOENT EINVAL ENOMEM EINTR|"
  "listing close|look||getdents64\( >> close\(|EIO EINTR|"
  "look rename|look||renameat\(|$rename_errnos EISDIR ENOTEMPTY|"
  "gone check|look||renameat\( >> statx\([0-9]+, \"OLD\"|$stat_errnos|moved"
  "gone fstatfs|look||renameat\( >> fstatfs\(|EIO ENOMEM EINTR ENOSYS|moved"
  # The dated name, which must show the file's number: both names agree.
  "dated check|look||renameat\( >> statx\([0-9]+, \"NEW\"|$stat_errnos|moved"
  "reserve file|reservation||\"NEW\", O_WRONLY.O_CREAT.O_EXCL|$create_errnos|"
  # Without its identity the reservation cannot be told from another file.
  "reservation fstat|reservation||\"NEW\", O_WRONLY.O_CREAT.O_EXCL >> fstat[a-z]*\([0-9]+, (\"\", )?\{|EIO ENOMEM EOVERFLOW|reservation"
  # The descriptor that holds it to the end; where it cannot be had, the
  # reservation goes again while the one that made it is open.
  "reservation hold|reservation||\"NEW\", O_RDONLY.*O_PATH|EACCES ENOENT ELOOP ENAMETOOLONG ENOMEM ENOTDIR EMFILE ENFILE EINTR|"
  "hold fstat|reservation||\"NEW\", O_RDONLY.*O_PATH >> fstat[a-z]*\([0-9]+, (\"\", )?\{|EIO ENOMEM EOVERFLOW|"
  "reservation close|reservation||\"NEW\", O_WRONLY.O_CREAT.O_EXCL >> close\(|EIO EINTR|"
  "reservation check|reservation||\"NEW\", O_WRONLY.O_CREAT.O_EXCL >> close\( >> \"NEW\", \{|$stat_errnos|"
  # A rename answered with an error that does not say it was refused may
  # have been done: the reservation, which may now be the file, stays.
  "rename onto it|reservation||renameat\(|$refused_errnos EISDIR ENOTEMPTY EBUSY|"
  "rename onto it, maybe done|reservation||renameat\(|EIO EINTR ENOMEM|reservation"
  # The old name after the rename onto the reservation, as on the look's way.
  "renamed check|reservation||renameat\( >> statx\([0-9]+, \"OLD\"|$stat_errnos|moved"
  # The dated name after it: the file's number, and not the reservation.
  "renamed dated check|reservation||renameat\( >> statx\([0-9]+, \"NEW\"|$stat_errnos|moved"
  "removal check|reservation|renameat:error=EACCES|renameat\( >> statx\([0-9]+, \"NEW\"|$stat_errnos|reservation"
  "reservation unlink|reservation|renameat:error=EACCES|renameat\( >> unlinkat\(|$unlink_errnos|reservation"
  "hold close|reservation||renameat\( >> close\(|EIO EINTR|"
  "reserve directory|directory||mkdirat\(|$create_errnos EMLINK|"
  # A directory reservation that cannot be opened or looked at stays:
  # nothing tells it from another.
  "directory hold|directory||mkdirat\( >> \"NEW\", O_RDONLY.*O_DIRECTORY|EACCES ENOENT ELOOP ENOMEM ENOTDIR EMFILE ENFILE EINTR|reservation"
  "directory fstat|directory||mkdirat\( >> O_DIRECTORY >> fstat[a-z]*\([0-9]+, (\"\", )?\{|EIO ENOMEM EOVERFLOW|reservation"
  "directory check|directory||mkdirat\( >> \"NEW\", \{|$stat_errnos|"
  # Its content, read until the end: one that cannot be read counts as not
  # empty, and the empty reservation goes.
  "directory read open|directory||mkdirat\( >> \"\\.\", O_RDONLY.*O_DIRECTORY|EACCES EMFILE ENFILE ENOMEM EINTR EIO|"
  "directory read|directory||getdents64\(|EIO ENOENT EINVAL ENOMEM EINTR|"
  "directory read end|directory||getdents64\( >> getdents64\(|EIO ENOENT EINVAL ENOMEM EINTR|"
  "directory read close|directory||getdents64\( >> close\(|EIO EINTR|"
  "directory rename|directory||renameat\(|$refused_errnos ENOTEMPTY EBUSY|"
  "directory rename, maybe done|directory||renameat\(|EIO EINTR ENOMEM|reservation"
  "directory dated check|directory||renameat\( >> statx\([0-9]+, \"NEW\"|$stat_errnos|moved"
  "directory rmdir|directory|renameat:error=EACCES|AT_REMOVEDIR|$unlink_errnos ENOTEMPTY|reservation"
  "directory close|directory||renameat\( >> close\(|EIO EINTR|"
)

# check_run PATH CALL KEEP: the invariants of one run, PATH being success or
# taken, KEEP what the row's failure may leave.
check_run()
{
    local path=$1 call=$2 keep=$3 line renamed_line taken_line refused_line allowed=()
    renamed_line="./$old renamed to ./$new" taken_line="Filename ./$new exists" refused_line="./$old not found"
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

    # The files, as make_files wrote them; then the directories.
    local content=$old dirs=
    [ "$route" = directory ] && content=PROJECT.D/A
    move() { if [ "$route" = directory ]; then echo "$1/A=$content"; else echo "$1=$content"; fi; }
    if [ "$path" = taken ]; then
        [ "$status" = 1 ] || fault "renamed onto a taken name"
        expect_files "$(move "$old")" "$new=$new"
        [ "$route" = directory ] && dirs=PROJECT.D
    elif [ "$status" = 0 ]; then
        expect_files "$(move "$new")"
        [ "$route" = directory ] && dirs=$new
    elif [ "$keep" = both ] && [ -e "$new" ]; then
        expect_files "$(move "$old")" "$(move "$new")"
        [ "$old" -ef "$new" ] || fault "two different files"
    elif [ "$keep" = moved ] && [ ! -e "$old" ]; then
        expect_files "$(move "$new")"
        [ "$route" = directory ] && dirs=$new
    elif [ "$keep" = reservation ] && [ -e "$new" ]; then
        if [ "$route" = directory ]; then
            expect_files "$(move "$old")"
            dirs=$(printf '%s\n' PROJECT.D "$new")
        else
            expect_files "$(move "$old")" "$new="
        fi
    else
        expect_files "$(move "$old")"
        [ "$route" = directory ] && dirs=PROJECT.D
    fi
    [ "$(find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort)" = "$(LC_ALL=C sort <<< "$dirs" | sed '/^$/d')" ] ||
        fault "directories: $(find . -mindepth 1 -type d -printf '%P|')"
}

# Outcome letters for the printed matrix: Renamed, Taken, refused (Not
# found), or - for status 1 with its line lost to a failed write; a +
# after N: the row's check left both names or the reservation.
outcome()
{
    if [ "$status" = 0 ]; then printf R
    elif grep -qF "Filename ./$new exists" "$out"; then printf T
    elif grep -qF "./$old not found" "$out"; then printf N
    else printf -- -
    fi
    if [ "$status" = 1 ] && [ "$path" = success ] && [ -e "$new" ]; then printf +; fi
}

runs=0 combinations=0
printf '%-19s %s\n' "call" "errno: outcome on the success path/the taken-name path"
for row in "${matrix[@]}"; do
    IFS='|' read -r call route pre where errnos keep <<< "$row"
    names
    # The route's trace with the row's first injections; the run injects
    # renameat2's EINVAL too unless the route is plain or the row names it.
    key=$route${pre:+.${pre//[^a-zA-Z0-9]/_}}
    more=()
    [ -z "$pre" ] || more+=(-e "inject=$pre")
    [ "$route" = plain ] || [[ "$where" == *renameat2:error* ]] || more+=(-e "inject=renameat2:error=$(answer)")
    where=${where//OLD/$old} where=${where//NEW/$new}
    if [[ "$where" == -* ]]; then
        read -ra strace_args <<< "$where"
    else
        # The calls on the test's own names and directory are counted among
        # themselves: libfaketime makes a varying number of calls of the
        # same kinds on its own files. A held descriptor whose name was
        # replaced reads as "NAME (deleted)", which older strace does not
        # match with NAME itself. The signal calls name no file, and strace
        # cannot match /proc/self (it resolves that to its own pid): those
        # count all calls of their kind.
        filter=(-P ./ -P . -P "$work/d" -P "$old" -P "$new" -P "$work/d/$new" -P "$work/d/$new (deleted)") key+=.ours
        [[ "$where" == *rt_sig* || "$where" == *mountinfo* ]] && filter=() key=${key%.ours}
        reference "$key" ${pre:+"$pre"}
        place=$(locate "$key" "$where") || exit 1
        read -r syscall number <<< "$place"
        traced=$syscall
        [ -z "$pre" ] || traced+=,${pre%%:*}
        [ "$route" = plain ] || traced+=,renameat2
        strace_args=("${filter[@]}" -e "trace=$traced" -e "inject=$syscall:error=ERR:when=$number")
    fi
    strace_args+=("${more[@]}")
    cells=
    for errno in $errnos; do
        combinations=$((combinations + 1))
        cell="$errno:"
        for path in success taken; do
            begin "$call failing with $errno on the $path path"
            setup "$path"
            wrapper=(strace -f -qq -o /dev/null "${strace_args[@]//ERR/$errno}")
            run_tool 1987-03-15 "./$old"
            wrapper=()
            runs=$((runs + 1))
            check_run "$path" "$call" "$keep"
            cell+=$(outcome)
            [ "$path" = success ] && cell+=/
            end
        done
        cells+="$cell "
    done
    printf '%-19s %s\n' "$call" "$cells" | fold -s -w 110 | sed '2,$s/^/                    /'
done
echo "fault matrix: ${#matrix[@]} calls, $combinations call-errno pairs, $runs runs"
# The counts doc/testing.md gives for the glibc build, with the glibc they
# hold for (the C library's own calls on the zone file are among them).
if [ -n "${MERIVAST_TESTING_PAGE:-}" ]; then
    begin "doc/testing.md gives this matrix's counts"
    page_libc=$(sed -n 's/.*With the glibc build (glibc \([0-9.]*\)).*/\1/p' "$MERIVAST_TESTING_PAGE")
    libc=$(getconf GNU_LIBC_VERSION 2> /dev/null | sed 's/^glibc //')
    if [ -z "$page_libc" ]; then
        fault "doc/testing.md does not say 'With the glibc build (glibc VERSION)'"
    elif [ "$page_libc" != "$libc" ]; then
        echo "not compared: doc/testing.md counts the matrix with glibc $page_libc, this is glibc ${libc:-unknown}"
    else
        grep -qF "With the glibc build (glibc $libc) that is ${#matrix[@]} calls and $combinations call-errno pairs" "$MERIVAST_TESTING_PAGE" &&
            grep -qF ": $runs runs, on" "$MERIVAST_TESTING_PAGE" ||
            fault "doc/testing.md does not give ${#matrix[@]} calls, $combinations call-errno pairs, $runs runs"
    fi
    end
fi
finish
