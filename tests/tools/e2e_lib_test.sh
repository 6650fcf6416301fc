#!/bin/bash
# SPDX-License-Identifier: MIT
# tests/e2e/lib.sh ends a script whose case cannot have a directory of its own.
#
# So the case's setup never runs in the directory it was in.
. "$(dirname "$0")/checks.sh"
lib=$top/tests/e2e/lib.sh
# The library under test has a $work of its own.
scratch=$work

# in_lib SCRIPT: sources the library in a child shell started in $scratch,
# then runs SCRIPT; prints the child's status and where it went on, if it did.
in_lib()
{
    (cd "$scratch" && MERIVAST=/bin/true FAKETIME_LIB=/dev/null bash -c ". '$lib'; $1" > /dev/null 2>&1)
    echo "status $? $(cat "$scratch/where" 2>/dev/null)"
    rm -f "$scratch/where"
}

# The case's directory cannot be made: a file stands where its parent should be.
check "begin without a directory" \
    "$(in_lib "touch '$scratch/file'; work='$scratch/file'; begin c; pwd > '$scratch/where'")" "status 1 "
check "begin with a directory" \
    "$(in_lib "begin c; case \$PWD in \"\$work/d\") echo own > '$scratch/where' ;; esac")" "status 0 own"
check "no temporary directory" \
    "$(TMPDIR=$scratch/none in_lib "pwd > '$scratch/where'")" "status 1 "

# libfaketime's files of a process that is gone are removed before a run,
# those of a running one kept (a PID above the kernel's pid_max never runs).
dead=/dev/shm/faketime_shm_99999999 alive=/dev/shm/sem.faketime_sem_$$
: > "$dead" && : > "$alive" || { echo "cannot write /dev/shm"; exit 1; }
in_lib "prune_faketime_files" > /dev/null
check "libfaketime's files of processes gone" "$([ -e "$dead" ] && echo kept || echo removed) $([ -e "$alive" ] && echo kept || echo removed)" "removed kept"
rm -f "$dead" "$alive"

echo "e2e_lib: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
