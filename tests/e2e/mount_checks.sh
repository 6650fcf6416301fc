# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034,SC2154 # its variables are its sourcers', as are work and day
# What the mount tests (tests/e2e/fuse_test.sh on the host, tests/guest/
# mounts.sh in the guest, which copies this file in) share, after lib.sh:
# the storage listing, how a run renamed, and a file and a directory
# renamed under strace with how each was.

# listing ROOT [TOP]: each entry below ROOT, or TOP and each entry below it,
# one a line and sorted: its type, its path and a file's content. Read in the
# guest from a mount and on the host from the storage behind it.
listing()
{
    local type path
    (cd "$1" && find "${2:-.}" -mindepth "$([ -n "${2:-}" ] && echo 0 || echo 1)" -printf '%y %p\n') |
        sed 's|^\(.\) \./|\1 |' | LC_ALL=C sort | while read -r type path; do
        if [ "$type" = f ]; then printf 'f %s: %s\n' "$path" "$(cat -- "$1/$path" 2>&1)"
        else printf '%s %s\n' "$type" "$path"
        fi
    done
}

# method: how the last run on the file or directory renamed, from its calls,
# or what it tried before it refused.
method()
{
    local tried=
    if grep -q 'renameat2(.*= 0$' "$work/calls"; then echo renameat2; return; fi
    if grep -q 'linkat(.*= 0$' "$work/calls"; then echo link; return; fi
    grep -qE "(openat\(.*$day\", .*O_EXCL|mkdirat\().*= [0-9]+\$" "$work/calls" && tried=reservation
    if grep -q 'renameat(.*= 0$' "$work/calls"; then echo "${tried:-look}"
    elif grep -q 'renameat(' "$work/calls"; then echo "none (${tried:-look} refused)"
    else echo "none (${tried:-nothing} tried)"
    fi
}
# answers: what the last run's renameat2 and linkat got.
answers()
{
    local call answer
    for call in renameat2 linkat; do
        answer=$(grep -oE "(^|[ ])$call\(.*= (0|-1 [A-Z]+)" "$work/calls" | tail -1 | sed 's/.*= //; s/^-1 //')
        printf ' %s %s' "$call" "${answer:-not called}"
    done
}
traced=(strace -f -qq -o "$work/calls" -e "trace=renameat2,linkat,openat,mkdirat,renameat")

# renames_traced DIRECTORY_CASE: the cases "$kind: a file" (renames_file)
# and DIRECTORY_CASE (the test's own renames_directory), each under strace;
# sets file_method, file_answers and directory_method, and reports them.
renames_traced()
{
    begin "$kind: a file"
    wrapper=("${traced[@]}")
    renames_file
    wrapper=()
    file_method=$(method) file_answers=$(answers)
    end
    begin "$1"
    wrapper=("${traced[@]}")
    renames_directory
    wrapper=()
    directory_method=$(method)
    end
    echo "  $kind:$file_answers; a file by $file_method, a directory by $directory_method"
}

# A file renamed: REPORT.TXT becomes REPO0315.87, its content kept.
renames_file()
{
    make_files REPORT.TXT
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    expect_files REPO0315.87=REPORT.TXT
}
