#!/bin/bash
# SPDX-License-Identifier: MIT
# The static binary on the kernel's own file systems and clients, in a qemu guest.
#
# The static binary ($MERIVAST) on the kernel's own file systems and clients:
# Debian 12's kernel booted by qemu-system-x86_64 under TCG (2 vCPUs, 1.5 GB,
# no network card) with the images of tools/guest-image, kept in $GUEST_DIR.
# The job (tests/guest/boot, the guest's script GUEST_SCRIPT, default
# mounts.sh, the e2e helpers and the binary) goes in as a tar on a virtio
# disk; the guest's results come back as a tar on another, which the host
# reads, together with the 9p directories it served. Needs root (the images),
# qemu-system-x86_64 (Debian package qemu-system-x86), busybox-static,
# mkfs.vfat, mkfs.exfat and mkfs.ext4; where one is missing, the test fails
# under MERIVAST_REQUIRE_MOUNTS and is skipped (status 77) elsewhere.
#
# The static binary on the kernel's own file systems and clients, in Debian
# 12's kernel booted by qemu-system-x86_64 -accel tcg (2 vCPUs, 1.5 GB, no
# network card; never KVM) with the images of tools/guest-image: the kernel
# from apt-get download of the machine's Debian 12 and dpkg-deb -x, a modules
# image, a busybox-static initramfs that finds each virtio disk by its serial,
# and a debootstrapped Debian 12 root (nfs-kernel-server, samba, cifs-utils,
# exfatprogs, dosfstools, strace) packed by mke2fs -d and used copy-on-write;
# made once in build-static/guest, kept by what they were made from, and kept
# between CI runs by the workflow's cache. The job goes in as a tar on a
# virtio disk and the results come back as a tar on another; the guest's
# scripts act only as the first process of the marked guest root, and the
# guest ends when that process ends. guest_mounts: on ext4, vfat and exfat
# (virtio disks made on the host), NFSv3 and NFSv4.2 (the kernel's nfsd on the
# guest's loopback), CIFS with SMB 3.1.1 and SMB 1.0 (smbd on the loopback),
# 9p passthrough and mapped-xattr (host directories): a file and a directory
# with content renamed (what renameat2 and link answered are printed, and the
# method each took must be the one expected: renameat2 on the disks, the link
# and the reservation on NFS and SMB, the link and the look on 9p), a taken
# name, a missing file, a directory that is a mount point (refused, nothing
# left at the dated name), files and directories renamed one after another,
# racing pairs of files and of directories holding a file on one dated name
# with one winner each, and the storage read after unmounting (the disk
# mounted again, the server's directory, the host's directory behind 9p)
# holding what the mount showed; two NFS mounts with separate caches
# (nosharecache) of each version and two SMB mounts with separate connections
# (nosharesock) of each version, one run through each, racing files,
# directories holding a file and empty directories, one winner each, read in
# the server's directory; a reservation that the other client fills while the
# rename onto it is held back (strace delays it): refused, nothing lost; on
# SMB a dated name made on the server's side just before a run: refused.
# Measured and printed, not tested: mv -n -T in racing pairs, on each mount
# and across two mounts (files and empty directories; this tool too in the
# full set), and another client's plain rename of an empty directory onto the
# reservation. It runs alone (RUN_SERIAL), as guest_power_loss does. The CI
# set is shorter than the measure of doc/file-systems-measured.md
# (GUEST_ROUNDS=full). On 2 cores (taskset -c 0,1, on their own, 25 December
# 2026): guest_mounts 485 s, guest_power_loss 133 s, 618 s in all with the
# images kept; making them the first time took 89 s. Needs root,
# qemu-system-x86, busybox-static, debootstrap, kmod and cpio; under
# tools/test-all and CI a missing one fails the test, elsewhere it is skipped,
# saying why.
. "$(dirname "$0")/qemu.sh"
script=${GUEST_SCRIPT:-mounts.sh}
[ "$(id -u)" -eq 0 ] || cannot "needs root (the guest's images)"
for tool in qemu-system-x86_64:qemu-system-x86 busybox:busybox-static mkfs.vfat:dosfstools \
            mkfs.exfat:exfatprogs mkfs.ext4:e2fsprogs debootstrap:debootstrap depmod:kmod cpio:cpio; do
    command -v "${tool%%:*}" > /dev/null || cannot "${tool%%:*} missing (Debian package ${tool#*:})"
done
"$top/tools/guest-image" "$GUEST_DIR" || cannot "the guest's images could not be made"

work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'rm -rf --one-file-system -- "$work"' EXIT
mkdir "$work/job" "$work/results" "$work/9p-passthrough" "$work/9p-mapped" || exit 1
cp "$here/boot" "$work/job/boot" && cp "$here/$script" "$work/job/run" &&
    cp "$top/tests/e2e/lib.sh" "$top/tests/e2e/banner.sh" "$top/tests/e2e/mount_checks.sh" "$work/job/" &&
    cp "$MERIVAST" "$work/job/merivast" || exit 1
# What the caller asks of the guest's script: the kinds, the full measure.
for name in GUEST_KINDS GUEST_ROUNDS; do
    [ -z "${!name:-}" ] || printf 'export %s=%q\n' "$name" "${!name}"
done > "$work/job/kinds"
tar -cf "$work/job.tar" -C "$work/job" . || exit 1
truncate -s 64M "$work/results.img" "$work/vfat.img" "$work/exfat.img" "$work/ext4.img" &&
    mkfs.vfat "$work/vfat.img" > /dev/null && mkfs.exfat "$work/exfat.img" > /dev/null &&
    mkfs.ext4 -q -F "$work/ext4.img" || exit 1

guest_command job:"$work/job.tar":readonly=on results:"$work/results.img": vfat:"$work/vfat.img": \
              exfat:"$work/exfat.img": ext4:"$work/ext4.img":
started=$SECONDS
# The guest ends itself; the timeout (GUEST_TIMEOUT seconds) is for a guest that hangs.
TMPDIR=$work timeout "${GUEST_TIMEOUT:-1500}" "${guest[@]}" \
    -virtfs "local,path=$work/9p-passthrough,mount_tag=passthrough,security_model=passthrough,id=p9a" \
    -virtfs "local,path=$work/9p-mapped,mount_tag=mapped,security_model=mapped-xattr,id=p9b"
qemu_status=$?
if ! tar -xf "$work/results.img" -C "$work/results" 2> /dev/null || [ ! -f "$work/results/status" ]; then
    echo "FAIL: the guest left no results (qemu's status $qemu_status); its console:"
    tail -n 40 "$work/console.log" | sed 's/^/  /'
    exit 1
fi
cat "$work/results/log"
status=$(cat "$work/results/status")
echo "the guest ran for $((SECONDS - started)) s, its script $(cat "$work/results/seconds") s"

# The 9p directories, read here after the guest has ended, hold what the
# guest's mounts showed.
. "$top/tests/e2e/mount_checks.sh"
host_failed=0
for kind in 9p-passthrough 9p-mapped; do
    [ -f "$work/results/$kind.expected" ] || continue
    diff=$(diff <(LC_ALL=C sort "$work/results/$kind.expected") <(listing "$work/$kind"))
    if [ -n "$diff" ]; then
        echo "FAIL $kind: the host's directory differs from what the guest's mount showed (< mount, > host):"
        printf '%s\n' "$diff" | grep '^[<>]' | sed 's/^/    /' | head -40
        host_failed=1
    else
        echo "  $kind: the host's directory holds what the guest's mount showed"
    fi
done
[ "$status" = 0 ] && [ "$host_failed" = 0 ]
