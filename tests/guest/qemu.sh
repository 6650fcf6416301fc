# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# What the guest tests share on the host: their start (the static binary
# $MERIVAST, the images kept in $GUEST_DIR), cannot, and the qemu command
# that boots tools/guest-image's kernel and root with a test's own disks.
set -u
: "${MERIVAST:?MERIVAST must name the static binary}"
: "${GUEST_DIR:?GUEST_DIR must name the directory the guest images are kept in}"
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
MERIVAST=$(realpath "$MERIVAST")

# cannot WHY: the test cannot run here; it fails under MERIVAST_REQUIRE_MOUNTS
# and is skipped (status 77) elsewhere.
cannot()
{
    if [ -n "${MERIVAST_REQUIRE_MOUNTS:-}" ]; then echo "FAIL: $1"; exit 1; fi
    echo "skipped: $1"
    exit 77
}

# guest_command DISK...: sets guest to the command that boots the guest
# under TCG (2 vCPUs, 1.5 GB, no network card, its console in
# $work/console.log) with the root, the modules and each DISK, given as
# SERIAL:FILE:OPTION, as virtio disks.
guest_command()
{
    local disk serial file option
    guest=(qemu-system-x86_64 -accel tcg -cpu max -smp 2 -m 1536 -nodefaults -no-reboot
           -display none -serial "file:$work/console.log" -nic none
           -kernel "$GUEST_DIR/vmlinuz" -initrd "$GUEST_DIR/initrd.gz" -append "console=ttyS0 panic=-1 quiet")
    for disk in root:"$GUEST_DIR/root.img":snapshot=on modules:"$GUEST_DIR/modules.img":readonly=on "$@"; do
        IFS=: read -r serial file option <<< "$disk"
        guest+=(-drive "file=$file,if=none,id=$serial,format=raw${option:+,$option}"
                -device "virtio-blk-pci,drive=$serial,serial=$serial")
    done
}
