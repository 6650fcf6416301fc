#!/bin/bash
# SPDX-License-Identifier: MIT
# Faults injected with strace: the file is renamed once or left, the dated name never replaced.
#
# strace -e inject= on the real binary: the link fallback, the fallback
# meeting a taken name, a directory renamed onto a reservation where renameat2
# answers ENOSYS and by the look and a plain rename where it answers EINVAL,
# the link refused (EPERM, EMLINK, EOPNOTSUPP, EXDEV, EACCES, EIO, and ENOENT
# while the old name holds the file: renamed by the reservation after ENOSYS,
# by the look after EINVAL; EEXIST: refused, nothing else tried), the old
# name's removal failing after the link (EACCES, EPERM, EBUSY, EIO, EROFS:
# both names kept, reported as refused, the new name never removed, one
# removal only). In real sticky directories (after EINVAL and after ENOSYS),
# run as uid 1000 and as nobody, as root without CAP_FOWNER (setpriv), as root
# in a user namespace (unshare --map-root-user, the owners unmapped) and as
# root mapped to 65534 there or left unmapped: the link only where the caller
# owns the file or the directory and its uid is not the overflow uid, the
# reservation (ENOSYS) or the look (EINVAL) otherwise, and a refused rename
# leaves nothing behind. A real append-only directory (chattr +a), read by
# statx and, with statx answering ENOSYS, by FS_IOC_GETFLAGS: refused before
# any name is made. While strace holds the link, the reservation or the plain
# rename after the look: signals 15, 32 to 34 (the ones the C libraries keep
# for themselves) and 64, after which the file has one name and the run ends
# by the signal; another file moved onto the old name, or the old name
# removed, both left alone with the file renamed; the new name removed, or
# another file moved onto it, with the old name's removal refused, when that
# file and the old name stay; a new version saved over the old name while the
# link is held at its entry (renamed, one name, the new version's); the dated
# name made a link of the file just before the plain rename (a rename that
# does nothing: refused, both names kept); another file moved onto the
# reservation, data written into it, a file put into a directory reservation:
# each kept, the rename refused. The rename onto the reservation failing (the
# reservation goes; also where the kernel refuses it EBUSY, the directory
# being a real mount point), its removal refused (an empty file of mode 0600
# stays), and the reservation replaced before the failing rename (left alone).
# With renameat2 answering ENOSYS, . and .. through a real symlink to another
# directory: refused, nothing made anywhere. The directory's lock (flock with
# LOCK_NB, traced) taken after renameat2 answers EINVAL, and no lock taken
# where it renames.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
calls=$work/calls

# inject SPEC...: the next run_tool runs under strace with these injections,
# which hit only calls on the test's own names (libfaketime unlinks its own).
inject()
{
    local spec args=()
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    for spec in REPORT.TXT "REPO$day" PROJECT.D "PROJ$day" $more_paths; do args+=(-P "$spec"); done
    wrapper=(strace -f -qq -o "$calls" -e trace="$traced" "${args[@]}")
}
traced=renameat2,renameat,linkat,unlink,unlinkat,openat,mkdirat more_paths=

made_call() { grep -q "^[0-9]* *$1(" "$calls"; }
# reserved: whether the run made a reservation at the dated name.
reserved() { grep -qE "^[0-9]* *(openat\(.*O_CREAT|mkdirat\()" "$calls"; }

# Where the file system does not take RENAME_NOREPLACE, a hard link does the job.
for errno in EINVAL ENOSYS EOPNOTSUPP; do
    begin "renameat2 $errno falls back to link and unlink"
    make_files REPORT.TXT
    inject "renameat2:error=$errno"
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    expect_files REPO0315.87=REPORT.TXT
    made_call linkat || fault "no linkat"
    end
done

begin "the fallback refuses a name taken but not readable"
make_files REPORT.TXT && ln -s nowhere "REPO$day"
inject renameat2:error=EINVAL
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(readlink "REPO$day")" = nowhere ] || fault "the symlink changed"
end

# "." and "..", through a real symlink to another directory, where a fallback
# would first reserve their dated name: nothing is made anywhere.
made=$(cd "$(mktemp -d -p "$work")" && make_link_tree && tree_listing) || exit 1
for arg in sub/link/.. sub/link/. .. .; do
    from=.; [[ $arg != ..* ]] || from=sub/in
    begin "$arg with renameat2 ENOSYS"
    make_link_tree
    wrapper=(strace -f -qq -o "$calls" -e trace="$traced" -e inject=renameat2:error=ENOSYS)
    cd "$from" && run_tool 1987-03-15 "$arg"
    expect_result "$arg not found" 1
    cd "$work/d" && expect_tree "$made"
    end
done
wrapper=()

# A directory cannot be linked. Where renameat2 itself is missing (ENOSYS)
# on a disk, an empty directory reserves its name and the rename replaces
# that; elsewhere the dated name is looked at, then renamed to.
# renameat2's answer | what the method makes
fallback_cases=("ENOSYS|reservation" "EINVAL|look")
# method_check METHOD: the run took METHOD after any link.
method_check()
{
    if [ "$1" = reservation ]; then
        reserved || fault "no reservation"
    else
        reserved && fault "a reservation was made"
        made_call renameat || fault "no plain rename"
    fi
}
for row in "${fallback_cases[@]}"; do
    IFS='|' read -r answer method <<< "$row"
    begin "a directory through the fallback after renameat2 $answer: renamed by the $method"
    make_files PROJECT.D/A PROJECT.D/B
    inject "renameat2:error=$answer"
    run_tool 1987-03-15 PROJECT.D
    expect_result "PROJECT.D renamed to PROJ0315.87" 0
    expect_files "PROJ$day/A=PROJECT.D/A" "PROJ$day/B=PROJECT.D/B"
    [ -d "PROJ$day" ] && [ ! -e PROJECT.D ] || fault "the directory did not move"
    method_check "$method"
    made_call linkat && fault "a directory was linked"
    end
done

# refused DESCRIPTION CALL INJECTION...: the rename is refused, the file
# keeps its name, and CALL, which must not follow, is never made, nor is a
# reservation.
refused()
{
    local description=$1 forbidden=$2; shift 2
    begin "$description"
    make_files REPORT.TXT
    inject "$@"
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    expect_files REPORT.TXT=REPORT.TXT
    made_call "$forbidden" && fault "$forbidden was called"
    reserved && fault "a reservation was made"
    end
}

# Where no link can be made for another reason than a taken name, the next
# method does the job: ENOENT while the old name still holds the file is a
# file system that cannot link.
for row in "${fallback_cases[@]}"; do
    IFS='|' read -r answer method <<< "$row"
    for errno in EPERM EMLINK EOPNOTSUPP EXDEV EACCES EIO ENOENT; do
        begin "link refused with $errno after renameat2 $answer: renamed by the $method"
        make_files REPORT.TXT
        inject "renameat2:error=$answer" "linkat:error=$errno"
        run_tool 1987-03-15 REPORT.TXT
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
        expect_files REPO0315.87=REPORT.TXT
        method_check "$method"
        [ "$(stat -c %h "REPO$day")" = 1 ] || fault "link count $(stat -c %h "REPO$day")"
        end
    done
done
refused "link refused with EEXIST: no other method" unlinkat renameat2:error=EINVAL "linkat:error=EEXIST"

# The old name's removal fails: it may have been done all the same (a server
# that times out after the work), so the new name is never removed, and the
# file keeps both names where the removal was not done.
for errno in EACCES EPERM EBUSY EIO EROFS; do
    begin "the old name's removal failing with $errno: both names kept, refused"
    make_files REPORT.TXT
    inject renameat2:error=EINVAL "unlinkat:error=$errno"
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    expect_files REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
    [ REPORT.TXT -ef "REPO$day" ] || fault "two different files"
    [ "$(grep -c '^[0-9]* *unlinkat(' "$calls")" = 1 ] || fault "not one removal"
    grep -qF "unlinkat(AT_FDCWD, \"REPO$day\"" "$calls" && fault "the new name was removed"
    end
done

for errno in EACCES EXDEV EROFS EEXIST; do
    refused "renameat2 $errno is a refusal, with no fallback" linkat "renameat2:error=$errno"
done

# The fallback in a real sticky directory (mode 1777), run by a real user:
# the link only where the caller owns the file or the directory (so that it
# may remove either name again), the reservation otherwise; the kernel then
# decides the rename, and a refused one leaves no reservation behind. The
# run uses a copy of the binary that every user can reach. Root in a user
# namespace holds CAP_FOWNER there, which does not cover owners the namespace
# leaves unmapped (nobody, uid 1000). A caller with the overflow uid (65534,
# mapped so or unmapped itself) sees every unmapped owner as itself: it
# takes the reservation, and so does nobody, who has that uid outside any
# namespace.
command -v setpriv > /dev/null || { echo "missing setpriv (Debian package util-linux)"; exit 1; }
command -v unshare > /dev/null || { echo "missing unshare (Debian package util-linux)"; exit 1; }
chmod 755 "$work"
cp "$MERIVAST" "$work/merivast"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
as_1000=(setpriv --reuid=1000 --regid=1000 --clear-groups)
no_fowner=(setpriv --inh-caps=-fowner --bounding-set=-fowner)
in_namespace=(unshare --map-root-user)
as_overflow=(unshare --map-user=65534 --map-group=65534)
unmapped=(unshare --user)
# user | directory owner | file owner | method | outcome
sticky_cases=(
  "nobody|root|root|reservation|refused"
  "1000|root|1000|link|renamed"
  "1000|1000|root|link|renamed"
  "nobody|root|nobody|reservation|renamed"
  "root without CAP_FOWNER|nobody|nobody|reservation|refused"
  "root|nobody|nobody|reservation|renamed"
  "root in a user namespace|1000|nobody|reservation|refused"
  "root as 65534 in a user namespace|1000|1001|reservation|refused"
  "root as 65534 in a user namespace|1000|root|reservation|renamed"
  "root unmapped in a user namespace|1000|1001|reservation|refused"
)
for answer_row in "${fallback_cases[@]}"; do
IFS='|' read -r answer other_method <<< "$answer_row"
for row in "${sticky_cases[@]}"; do
    IFS='|' read -r user dir_owner file_owner method outcome <<< "$row"
    [ "$method" = link ] || method=$other_method
    begin "sticky directory of $dir_owner, file of $file_owner, run by $user, renameat2 $answer: $method, $outcome"
    chown "$dir_owner" . && chmod 1777 .
    make_files REPORT.TXT
    chown "$file_owner" REPORT.TXT && chmod 666 REPORT.TXT
    # The user is set before libfaketime starts, which shares memory with
    # the programs it starts.
    inject "renameat2:error=$answer"
    case $user in
        nobody) wrapper+=("${as_nobody[@]}") ;;
        1000) wrapper+=("${as_1000[@]}") ;;
        root) ;;
        "root without CAP_FOWNER") wrapper+=("${no_fowner[@]}") ;;
        "root in a user namespace") wrapper+=("${in_namespace[@]}") ;;
        "root as 65534 in a user namespace") wrapper+=("${as_overflow[@]}") ;;
        *) wrapper+=("${unmapped[@]}") ;;
    esac
    MERIVAST=$work/merivast run_tool 1987-03-15 REPORT.TXT
    if [ "$outcome" = refused ]; then
        expect_result "REPORT.TXT not found" 1
        expect_files REPORT.TXT=REPORT.TXT
        name=REPORT.TXT
    else
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
        expect_files REPO0315.87=REPORT.TXT
        name=REPO$day
    fi
    if [ "$method" = link ]; then
        made_call linkat || fault "no link"
    else
        made_call linkat && fault "linkat was called"
        method_check "$method"
    fi
    [ "$(stat -c %h "$name")" = 1 ] || fault "link count $(stat -c %h "$name")"
    end
done
done
chown root . && chmod 755 .

# The attribute of an append-only directory lets names in, never out: no
# link or reservation made there could be removed again. Read with statx,
# or with FS_IOC_GETFLAGS on a kernel without statx (ENOSYS).
if command -v chattr > /dev/null && chattr +a . 2> /dev/null; then
    chattr -a .
    for statx_answer in "" "statx:error=ENOSYS"; do
        begin "an append-only directory: refused before any name is made${statx_answer:+ ($statx_answer)}"
        make_files REPORT.TXT
        chattr +a .
        traced+=,statx,ioctl more_paths=.
        inject renameat2:error=EINVAL $statx_answer
        traced=${traced%,statx,ioctl} more_paths=
        run_tool 1987-03-15 REPORT.TXT
        chattr -a .
        reader=statx; [ -z "$statx_answer" ] || reader=ioctl
        made_call "$reader" || fault "the attribute was not read by $reader"
        expect_result "REPORT.TXT not found" 1
        expect_files REPORT.TXT=REPORT.TXT
        made_call linkat && fault "linkat was called"
        reserved && fault "a reservation was made"
        end
    done
else
    # chattr comes with e2fsprogs; ext4, xfs, btrfs and tmpfs take the attribute.
    echo "FAIL: cannot make $PWD append-only (chattr +a): e2fsprogs and a file system that takes it are needed"
    failed=$((failed + 1))
fi

# while_held CALL ACTION [INJECTION...]: the fallback on $file, with strace
# holding the return of its first CALL (the link, the reservation's openat
# or mkdirat, or an injection such as renameat:error=EACCES). Once the dated
# name $new appears, ACTION runs, with the tool's pid in $pid, as another
# process would act meanwhile; $status is the run's.
file=REPORT.TXT new=REPO$day answer=EINVAL
while_held()
{
    local call=$1 action=$2 spec args=(); shift 2
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    pin 1987-03-15
    # shellcheck disable=SC2016 # the child shell's own $$ and arguments
    strace -f -qq -o "$calls" -e trace="$traced" -P REPORT.TXT -P "REPO$day" -P PROJECT.D -P "PROJ$day" \
        -e "inject=renameat2:error=$answer" -e "inject=$call:delay_exit=3000000:when=1" "${args[@]}" \
        sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" \
        "${pinned[@]}" "$MERIVAST" "$file" \
        > "$out" 2> "$work/err" &
    local tracer=$!
    for _ in $(seq 300); do [ -e "$new" ] && break; sleep 0.01; done
    if [ -e "$new" ]; then pid=$(cat "$work/pid") && "$action"; else fault "$new was not made"; fi
    wait "$tracer"
    status=$?
}
during_link() { make_files REPORT.TXT; while_held linkat "$@"; }
# The link cannot be made (as on FAT): on a disk without renameat2 the name
# is reserved, elsewhere it is looked at and renamed to.
during_reservation() { make_files REPORT.TXT; answer=ENOSYS; while_held openat "$@" linkat:error=EPERM; answer=EINVAL; }
during_directory_reservation()
{
    make_files PROJECT.D/A
    file=PROJECT.D new=PROJ$day answer=ENOSYS
    while_held mkdirat "$@"
    file=REPORT.TXT new=REPO$day answer=EINVAL
}
during_look() { make_files REPORT.TXT; while_held renameat "$@" linkat:error=EPERM; }

# A signal while the link or the reservation is held waits until the file
# has one name again, then has its effect: where it ends a program run the
# same way (a shell that sends it to itself), it ends the run before the
# result line; where a library there catches it (glibc before 2.34 loads
# libpthread with libfaketime, whose handlers ignore 32 and 33 from others),
# the run goes on. 32 to 34 are the signals the C libraries keep for
# themselves (34 is SIGRTMIN to a shell).
signal_cases=(
  "15|link|REPORT.TXT" "32|link|REPORT.TXT" "33|link|REPORT.TXT" "34|link|REPORT.TXT" "64|link|REPORT.TXT"
  "15|reservation|REPORT.TXT" "64|reservation|REPORT.TXT" "15|directory_reservation|PROJECT.D"
  "15|look|REPORT.TXT"
)
for row in "${signal_cases[@]}"; do
    IFS='|' read -r signal method name <<< "$row"
    begin "signal $signal while the ${method/_/ } is held"
    pin 1987-03-15
    # shellcheck disable=SC2016 # the child shell's own $$ and arguments
    "${pinned[@]}" sh -c 'kill -"$0" $$; exit 0' "$signal"
    ends_a_program=$?
    send_signal() { kill "-$signal" "$pid"; }
    "during_$method" send_signal
    if [ "$ends_a_program" -eq $((128 + signal)) ]; then
        expect_output "$banner"
        expect_status $((128 + signal))
    else
        echo "  signal $signal is caught here (a shell sent it ends with $ends_a_program)"
        expect_result "$name renamed to ${name:0:4}0315.87" 0
    fi
    if [ "$name" = PROJECT.D ]; then
        expect_files "PROJ0315.87/A=PROJECT.D/A"
        [ ! -e PROJECT.D ] || fault "PROJECT.D is still there"
    else
        expect_files REPO0315.87=REPORT.TXT
        [ "$(stat -c %h "REPO$day" 2> /dev/null)" = 1 ] || fault "link count is not 1"
    fi
    end
done

# Another process changes the old name while the link is made: the linked
# file keeps its new name, and whatever now has the old one is left alone.
begin "another file moved onto the old name while the link is made"
replace_old() { printf newer > other && mv other REPORT.TXT; }
during_link replace_old
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT REPORT.TXT=newer
end

begin "the old name removed while the link is made"
remove_old() { rm REPORT.TXT; }
during_link remove_old
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

# entering CALL NUMBER ACTION [INJECTION...]: the fallback on REPORT.TXT,
# with strace holding its first CALL at the call's entry; once the run waits
# there (/proc/PID/syscall shows NUMBER, the call's on x86_64), ACTION runs.
entering()
{
    local call=$1 number=$2 action=$3 spec args=() tracer; shift 3
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    pin 1987-03-15
    : > "$work/pid"
    # shellcheck disable=SC2016 # the child shell's own $$ and arguments
    strace -f -qq -o "$calls" -e trace="$traced" -P REPORT.TXT -P "REPO$day" \
        -e inject=renameat2:error=EINVAL -e "inject=$call:delay_enter=1500000:when=1" "${args[@]}" \
        sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" "${pinned[@]}" "$MERIVAST" REPORT.TXT \
        > "$out" 2> "$work/err" &
    tracer=$!
    for _ in $(seq 500); do
        pid=$(cat "$work/pid")
        [ -n "$pid" ] && [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2> /dev/null)" = "$number" ] && break
        sleep 0.01
    done
    if [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2> /dev/null)" = "$number" ]; then "$action"; else fault "$call was not reached"; fi
    wait "$tracer"
    status=$?
}

# An editor saves a new version over the old name after the tool looked at
# it and before the link, which so takes the new version: both names show
# one file, and the old one goes.
begin "a new version saved over the old name just before the link: renamed, one name"
save_over() { printf saved > .REPORT.new && mv -f .REPORT.new REPORT.TXT; }
make_files REPORT.TXT
entering linkat 265 save_over
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=saved
end

# Without links: between the look at the dated name and the rename, another
# program makes it a second link of the file. The rename between two links
# of one file does nothing and answers 0; the old name still holds the file.
begin "the dated name made a link of the file just before the plain rename: refused, both kept"
link_new() { ln REPORT.TXT "REPO$day"; }
make_files REPORT.TXT
entering renameat 264 link_new linkat:error=EPERM
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
made_call renameat || fault "no plain rename"
end

# The old name cannot be removed, and another program removed the new one
# meanwhile: the old name is the file's only one, and it stays.
begin "the old name's removal refused after the new name was removed: the old one stays"
remove_new() { rm "REPO$day"; }
during_link remove_new unlinkat:error=EPERM:when=1
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(grep -c '^[0-9]* *unlinkat(' "$calls")" = 1 ] || fault "not one removal"
end

# The old name cannot be removed, and meanwhile another file was moved onto
# the new one: that file is left alone, the file keeps its old name.
begin "another file moved onto the new name, the old name's removal refused"
replace_new() { printf other > other && mv -f other "REPO$day"; }
during_link replace_new unlink,unlinkat:error=EPERM:when=1
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87=other
end

# Someone acts on the reservation before the rename: what they put there
# stays, and the file keeps its name.
reservation_cases=(
  "another file moved onto the reservation|mv_onto|REPO0315.87=other"
  "data written into the reservation|write_into|REPO0315.87=other"
  "an empty file moved onto the reservation|mv_empty_onto|REPO0315.87="
)
mv_onto() { printf other > other && mv -f other "$new"; }
mv_empty_onto() { : > other && chmod 600 other && mv -f other "$new"; }
write_into() { printf other >> "$new"; }
for row in "${reservation_cases[@]}"; do
    IFS='|' read -r what action after <<< "$row"
    begin "$what: left alone, the rename refused"
    during_reservation "$action"
    expect_result "REPORT.TXT not found" 1
    expect_files REPORT.TXT=REPORT.TXT "$after"
    made_call renameat && fault "renamed onto it"
    end
done

# A directory only ever replaces an empty one: a file put into the
# reservation makes the rename fail, and both stay as they are.
begin "a file put into a directory reservation: kept, the rename refused"
fill() { printf x > "$new/x"; }
during_directory_reservation fill
expect_result "PROJECT.D not found" 1
expect_files PROJECT.D/A=PROJECT.D/A "PROJ0315.87/x=x"
end

# The rename onto the reservation fails: the reservation goes again, only
# while it is still ours, and stays where its own removal is refused.
for name in REPORT.TXT PROJECT.D; do
    begin "the rename onto the reservation of $name fails: the reservation goes"
    if [ "$name" = PROJECT.D ]; then make_files PROJECT.D/A; else make_files REPORT.TXT; fi
    inject renameat2:error=ENOSYS linkat:error=EPERM renameat:error=EACCES
    run_tool 1987-03-15 "$name"
    expect_result "$name not found" 1
    if [ "$name" = PROJECT.D ]; then expect_files PROJECT.D/A=PROJECT.D/A; else expect_files REPORT.TXT=REPORT.TXT; fi
    [ ! -e "${name:0:4}$day" ] || fault "the reservation is left"
    reserved || fault "no reservation"
    end
done

# A directory that is a mount point: the kernel refuses its rename onto the
# reservation (EBUSY) before anything is done, and the reservation goes.
begin "a directory that is a mount point, after renameat2 ENOSYS: refused, the reservation goes"
make_files PROJECT.D/A
inject renameat2:error=ENOSYS
wrapper+=(unshare --mount sh -c 'mount -t tmpfs tmpfs PROJECT.D && exec "$@"' sh)
run_tool 1987-03-15 PROJECT.D
expect_result "PROJECT.D not found" 1
expect_files PROJECT.D/A=PROJECT.D/A
grep -q '^[0-9]* *renameat(.*= -1 EBUSY' "$calls" || fault "the rename was not refused EBUSY: $(tr '\n' '|' < "$calls")"
reserved || fault "no reservation"
[ ! -e "PROJ$day" ] || fault "the reservation is left"
end

begin "the reservation's own removal refused: it stays, an empty file of mode 0600"
make_files REPORT.TXT
inject renameat2:error=ENOSYS linkat:error=EPERM renameat:error=EACCES unlinkat:error=EPERM
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87=
[ "$(stat -c %a "REPO$day" 2> /dev/null)" = 600 ] || fault "the reservation's mode is not 600"
end

begin "the rename onto the reservation fails after it was replaced: left alone"
replace_reservation() { printf other > other && mv -f other "REPO$day"; }
make_files REPORT.TXT
answer=ENOSYS
while_held renameat:error=EACCES replace_reservation linkat:error=EPERM
answer=EINVAL
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87=other
end

# The directory's lock orders the fallback's runs; the rename that takes
# RENAME_NOREPLACE, and a run that takes the fallback, are told apart by it.
for answer in "" EINVAL; do
    if [ -n "$answer" ]; then what="locked (flock) after renameat2 $answer"; else what="never locked where renameat2 takes RENAME_NOREPLACE"; fi
    begin "the directory $what"
    make_files REPORT.TXT
    traced=renameat2,flock more_paths=.
    inject ${answer:+"renameat2:error=$answer"}
    run_tool 1987-03-15 REPORT.TXT
    traced=renameat2,renameat,linkat,unlink,unlinkat,openat,mkdirat more_paths=
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    if [ -n "$answer" ]; then
        grep -q '^[0-9]* *flock([0-9]*, LOCK_EX|LOCK_NB) *= 0$' "$calls" || fault "no lock: $(tr '\n' '|' < "$calls")"
    else
        ! made_call flock || fault "a lock was taken: $(tr '\n' '|' < "$calls")"
    fi
    end
done

wrapper=()
finish
