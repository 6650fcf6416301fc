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

for errno in EACCES EXDEV EROFS EEXIST; do
    refused "renameat2 $errno is a refusal, with no fallback" linkat "renameat2:error=$errno"
done

wrapper=()
finish
