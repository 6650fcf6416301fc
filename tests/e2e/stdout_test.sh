#!/bin/bash
# SPDX-License-Identifier: MIT
# Standard output that cannot be written never stops the rename or changes the status.
#
# The binary ($MERIVAST) in a fresh temporary directory on real files, the
# date pinned by a preloaded libfaketime: a closed, full or broken standard
# output, or a log at a real ulimit -f; the output bytes, the exit status and
# every file left behind.
. "$(dirname "$0")/lib.sh"

# with_stdout HOW DATE ARG: runs the tool with standard output closed, full,
# a pipe nobody reads, or a file at the size limit.
with_stdout()
{
    local how=$1 date=$2; shift 2
    pin "$date" || { fault "cannot run on $date"; return 2; }
    local run=("${pinned[@]}" "${runner[@]}" "$MERIVAST" "$@")
    case $how in
        closed) "${run[@]}" >&- ;;
        full) "${run[@]}" > /dev/full ;;
        broken-pipe)
            # A FIFO whose only reader has gone: every write gets EPIPE (and SIGPIPE).
            mkfifo "$work/pipe"
            # shellcheck disable=SC2094 # the FIFO opened for reading and writing on purpose
            exec 4<> "$work/pipe" 5> "$work/pipe" 4<&-
            "${run[@]}" >&5
            local result=$?
            exec 5>&-
            rm -f "$work/pipe"
            return $result ;;
        size-limited)
            # A real ulimit -f of 1,024 bytes and a log of that size: each
            # write raises SIGXFSZ, or fails with EFBIG where it is ignored.
            head -c 1024 /dev/zero > "$work/run.log"
            (ulimit -f 1 && "${run[@]}" >> "$work/run.log")
            local result=$?
            [ "$(stat -c %s "$work/run.log")" = 1024 ] || fault "the log grew past the limit"
            rm -f "$work/run.log"
            return $result ;;
    esac
}

for how in closed full broken-pipe size-limited; do
    begin "rename with standard output $how"
    make_files REPORT.TXT
    with_stdout "$how" 1987-03-15 REPORT.TXT
    status=$?
    expect_status 0
    expect_files REPO0315.87=REPORT.TXT
    end

    begin "taken name with standard output $how"
    make_files REPORT.TXT REPO0315.87
    with_stdout "$how" 1987-03-15 REPORT.TXT
    status=$?
    expect_status 1
    expect_files REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87
    end

    begin "usage screen with standard output $how"
    with_stdout "$how" 1987-03-15
    status=$?
    expect_status 0
    expect_files
    end
done

begin "output through a pipe arrives whole"
make_files REPORT.TXT
pin 1987-03-15
"${pinned[@]}" "${runner[@]}" "$MERIVAST" REPORT.TXT | cat > "$out"
status=${PIPESTATUS[0]}
expect_result "REPORT.TXT renamed to REPO0315.87" 0
end

finish
