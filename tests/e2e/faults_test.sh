#!/bin/bash
# SPDX-License-Identifier: MIT
# Faults injected into the real binary's system calls with strace: the file
# is renamed once or left as it was, and the dated name is never replaced.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
calls=$work/calls

# inject SPEC...: the next run_tool runs under strace with these injections,
# which hit only calls on the test's own names (libfaketime unlinks its own).
inject()
{
    local spec args=()
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    for spec in REPORT.TXT "REPO$day" PROJECT.D "PROJ$day"; do args+=(-P "$spec"); done
    wrapper=(strace -f -qq -o "$calls" -e trace=renameat2,linkat,unlink "${args[@]}")
}

made_call() { grep -q "^[0-9]* *$1(" "$calls"; }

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

begin "the fallback refuses a directory, which cannot be linked"
mkdir PROJECT.D
inject renameat2:error=EINVAL
run_tool 1987-03-15 PROJECT.D
expect_result "PROJECT.D not found" 1
[ -d PROJECT.D ] && [ ! -e "PROJ$day" ] || fault "the directory moved"
end

# refused DESCRIPTION CALL INJECTION...: the rename is refused, the file
# keeps its name, and CALL, which must not follow, is never made.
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
    end
}

for errno in EPERM EXDEV EMLINK; do
    refused "link refused with $errno" unlink renameat2:error=EINVAL "linkat:error=$errno"
done

begin "unlink failing after the link is rolled back"
make_files REPORT.TXT
inject renameat2:error=EINVAL unlink:error=EACCES:when=1
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
grep -qF "unlink(\"REPO$day\")" "$calls" || fault "the new link was not removed"
end

# When the old name and then the new one cannot be removed, removing the old
# one is tried again; only if that fails too does the file keep both names.
# unlink:when=N counts the removals: old, new, old.
begin "the rollback failing too: the old name goes on the second try"
make_files REPORT.TXT
inject renameat2:error=EINVAL unlink:error=EACCES:when=1..2
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
[ "$(stat -c %h "REPO$day")" = 1 ] || fault "link count $(stat -c %h "REPO$day")"
end

begin "every removal failing leaves both names, reported as refused"
make_files REPORT.TXT
inject renameat2:error=EINVAL unlink:error=EACCES:when=1..3
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
[ "$(grep -c '^[0-9]* *unlink(' "$calls")" = 3 ] || fault "not three removals"
[ REPORT.TXT -ef "REPO$day" ] || fault "two different files"
end

for errno in EACCES EXDEV EROFS EEXIST; do
    refused "renameat2 $errno is a refusal, with no fallback" linkat "renameat2:error=$errno"
done

# The fallback in a real sticky directory (mode 1777), run by a real user:
# where the kernel would keep the old name, nothing is linked; otherwise the
# rename goes through. The run uses a copy of the binary that every user can
# reach.
command -v setpriv > /dev/null || { echo "missing setpriv (Debian package util-linux)"; exit 1; }
chmod 755 "$work"
cp "$MERIVAST" "$work/merivast"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
no_fowner=(setpriv --inh-caps=-fowner --bounding-set=-fowner)
# user | directory owner | file owner | outcome
sticky_cases=(
  "nobody|root|root|refused"
  "nobody|root|nobody|renamed"
  "nobody|nobody|root|renamed"
  "root without CAP_FOWNER|nobody|nobody|refused"
  "root|nobody|nobody|renamed"
)
for row in "${sticky_cases[@]}"; do
    IFS='|' read -r user dir_owner file_owner outcome <<< "$row"
    begin "sticky directory of $dir_owner, file of $file_owner, run by $user: $outcome"
    chown "$dir_owner" . && chmod 1777 .
    make_files REPORT.TXT
    chown "$file_owner" REPORT.TXT && chmod 666 REPORT.TXT
    # The user is set before libfaketime starts, which shares memory with
    # the programs it starts.
    inject renameat2:error=EINVAL
    case $user in
        nobody) wrapper+=("${as_nobody[@]}") ;;
        root) ;;
        *) wrapper+=("${no_fowner[@]}") ;;
    esac
    MERIVAST=$work/merivast run_tool 1987-03-15 REPORT.TXT
    if [ "$outcome" = refused ]; then
        expect_result "REPORT.TXT not found" 1
        expect_files REPORT.TXT=REPORT.TXT
        made_call linkat && fault "linkat was called"
        name=REPORT.TXT
    else
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
        expect_files REPO0315.87=REPORT.TXT
        name=REPO$day
    fi
    [ "$(stat -c %h "$name")" = 1 ] || fault "link count $(stat -c %h "$name")"
    end
done

# during_link ACTION [INJECTION...]: the fallback on REPORT.TXT, with strace
# holding the link's return. Once the kernel has made the link (the dated
# name appears), ACTION runs, with the tool's pid in $pid, as another
# process would act meanwhile; $status is the run's.
during_link()
{
    local action=$1 spec args=(); shift
    for spec in "$@"; do args+=(-e "inject=$spec"); done
    pin 1987-03-15
    make_files REPORT.TXT
    strace -f -qq -o "$calls" -e trace=renameat2,linkat,unlink -P REPORT.TXT -P "REPO$day" \
        -e inject=renameat2:error=EINVAL -e inject=linkat:delay_exit=3000000 "${args[@]}" \
        sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" \
        "${pinned[@]}" "$MERIVAST" REPORT.TXT \
        > "$out" 2> "$work/err" &
    local tracer=$!
    for _ in $(seq 300); do [ -e "REPO$day" ] && break; sleep 0.01; done
    if [ -e "REPO$day" ]; then pid=$(cat "$work/pid") && "$action"; else fault "no link was made"; fi
    wait "$tracer"
    status=$?
}

# A signal while the link is made waits until the file has one name again,
# then has its effect: where it ends a program run the same way (a shell that
# sends it to itself), it ends the run before the result line; where a library
# there catches it (glibc before 2.34 loads libpthread with libfaketime, whose
# handlers ignore 32 and 33 from others), the run goes on. 32 to 34 are the
# signals the C libraries keep for themselves (34 is SIGRTMIN to a shell).
for signal in 15 32 33 34 64; do
    begin "signal $signal between the link and the removal"
    pin 1987-03-15
    "${pinned[@]}" sh -c 'kill -"$0" $$; exit 0' "$signal"
    ends_a_program=$?
    send_signal() { kill "-$signal" "$pid"; }
    during_link send_signal
    if [ "$ends_a_program" -eq $((128 + signal)) ]; then
        expect_output "$banner"
        expect_status $((128 + signal))
    else
        echo "  signal $signal is caught here (a shell sent it ends with $ends_a_program)"
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
    fi
    expect_files REPO0315.87=REPORT.TXT
    [ "$(stat -c %h "REPO$day" 2> /dev/null)" = 1 ] || fault "link count is not 1"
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

# The old name cannot be removed and the new one is gone when the rollback
# tries it: the old name is then the file's only one, and it stays.
begin "no second try after the new name is gone"
remove_new() { rm "REPO$day"; }
during_link remove_new unlink:error=EPERM:when=1
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(grep -c '^[0-9]* *unlink(' "$calls")" = 2 ] || fault "not two removals"
end

wrapper=()
finish
