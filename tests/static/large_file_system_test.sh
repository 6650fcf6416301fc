#!/bin/bash
# SPDX-License-Identifier: MIT
# On a file system past 32-bit block counts, files and directories are renamed.
#
# On a file system whose block count passes 32 bits (a tmpfs of 100 TB, as
# a disk of 16 TB or a FUSE file system that reports vast sizes would): the
# kernel's old statfs calls fail there with EOVERFLOW for a 32-bit program,
# and every run reads the file system's type before it renames. A file
# named bare and a directory named ./ (one type read by statfs, one by
# fstatfs) are renamed by the kernel's no-replace rename, and a file with
# strace refusing that rename as NFS does (the link, which reads the type
# again after the removal). Under qemu-user strace follows the emulator.
# Needs root (the tmpfs). The 32-bit machines and s390x read the type by
# the 64-bit forms of statfs and fstatfs; before those, all three cases
# failed on i386.
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    [ -z "${MERIVAST_REQUIRE_MOUNTS:-}" ] || { echo "FAIL: needs root (a tmpfs mount)"; exit 1; }
    echo "skipped: needs root (a tmpfs mount)"
    exit 77
fi
command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
big=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
mount -t tmpfs -o size=100T merivast-large "$big" || { echo "FAIL: cannot mount a tmpfs of 100 TB"; rmdir "$big"; exit 1; }
TMPDIR=$big . "$here/../e2e/lib.sh"
trap 'cd /; rm -rf "$work"; umount "$big"; rmdir "$big"' EXIT
blocks=$(stat -f -c %b "$big")
[ "$blocks" -gt 4294967295 ] || { echo "FAIL: the tmpfs has $blocks blocks, not more than 2^32"; exit 1; }

begin "a file renamed on a file system of $blocks blocks"
make_files REPORT.TXT
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "a directory named ./ renamed there"
make_files photos/A.JPG
run_tool 1987-03-15 ./photos
expect_result "./photos renamed to ./phot0315.87" 0
expect_files phot0315.87/A.JPG=photos/A.JPG
end

begin "a file renamed there by the link, the no-replace rename refused"
make_files REPORT.TXT
wrapper=(strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:error=EINVAL)
run_tool 1987-03-15 REPORT.TXT
wrapper=()
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

finish
