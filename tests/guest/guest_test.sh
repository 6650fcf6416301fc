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
