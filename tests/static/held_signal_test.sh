#!/bin/bash
# SPDX-License-Identifier: MIT
# A SIGTERM while the link fallback holds the file under two names waits until it has one.
#
# The link fallback on this architecture, with strace refusing the kernel's
# no-replace rename (as NFS does) and holding the link's return: the file is
# renamed, and a SIGTERM sent while the link is held takes effect only once
# the file has one name again. The mask call passes the size of this
# architecture's kernel signal set (128 bits on MIPS, 64 elsewhere); under
# qemu-user, strace follows the emulator, which makes the guest's calls.
# The run ends by the signal: status 143, no result line, link count 1.
# With a mask of 64 bits, the MIPS lanes fail here.
. "$(dirname "$0")/../e2e/lib.sh"
command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }

# fallback [ACTION]: the run on REPORT.TXT through the fallback; with ACTION,
# the link's return is held and ACTION runs once the dated name appears.
fallback()
{
    local delay=() tracer
    [ $# -eq 0 ] || delay=(-e inject=linkat:delay_exit=3000000)
    pin 1987-03-15
    make_files REPORT.TXT
    # shellcheck disable=SC2016 # the child shell's own $$ and arguments
    strace -f -qq -o /dev/null -e trace=renameat2,linkat -P REPORT.TXT \
        -e inject=renameat2:error=EINVAL "${delay[@]}" \
        sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" "${pinned[@]}" "${runner[@]}" "$MERIVAST" REPORT.TXT \
        > "$out" 2> "$work/err" &
    tracer=$!
    if [ $# -gt 0 ]; then
        for _ in $(seq 1000); do [ -e "REPO$day" ] && break; sleep 0.01; done
        if [ -e "REPO$day" ]; then "$1" "$(cat "$work/pid")"; else fault "no link was made"; fi
    fi
    wait "$tracer"
    status=$?
    grep -v "^strace: Requested path" "$work/err" > "$work/err.tool" &&
        fault "wrote to standard error: $(cat "$work/err.tool")"
}

begin "the link fallback renames"
fallback
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "a SIGTERM while the link is made ends the run when the file has one name"
terminate() { kill -TERM "$1"; }
fallback terminate
expect_output "$banner"
expect_status 143
expect_files REPO0315.87=REPORT.TXT
[ "$(stat -c %h "REPO$day" 2> /dev/null)" = 1 ] || fault "link count is not 1"
end

finish
