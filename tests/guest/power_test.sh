#!/bin/bash
# SPDX-License-Identifier: MIT
# Power cut while files are renamed, in a qemu guest: no file is ever under no name.
#
# Power loss: the static binary ($MERIVAST) renames files one after another
# in a qemu guest (tools/guest-image's images, kept in $GUEST_DIR) on a disk
# of POWER_KIND (nfs: NFSv3 from the guest's nfsd over an ext4 disk, the
# default; ext4, vfat, exfat), and qemu is killed with SIGKILL at a random
# moment, POWER_KILLS times (default 3), the files' data (POWER_FILES files,
# default 100) synced before the first kill. Each boot checks the disk as a boot after a power cut would
# and notes what each directory holds: every file must be under its old
# name, its new name or both, its content intact, never under none. Prints,
# for each cut, how many were found under both names and how many the
# console had shown as renamed yet were found under the old name only.
# tools/power-loss runs the longer sets. Needs what guest_test.sh needs;
# where something is missing, the test fails under MERIVAST_REQUIRE_MOUNTS
# and is skipped (status 77) elsewhere.
#
# qemu killed with SIGKILL 3 times at a random moment while the guest renames
# files one after another on NFSv3 over an ext4 disk, the files' data synced
# first; each boot checks the disk with fsck and every file must be under its
# old name, its new name or both, its content intact. It runs alone
# (RUN_SERIAL), as guest_mounts does. The CI set is shorter than the measure
# of doc/file-systems-measured.md (tools/power-loss runs 10 cuts each on ext4,
# vfat, exfat and NFS). On 2 cores (taskset -c 0,1, on their own, 25 December
# 2026): guest_mounts 485 s, guest_power_loss 133 s, 618 s in all with the
# images kept; making them the first time took 89 s. Needs root,
# qemu-system-x86, busybox-static, debootstrap, kmod and cpio; under
# tools/test-all and CI a missing one fails the test, elsewhere it is skipped,
# saying why.
. "$(dirname "$0")/qemu.sh"
kind=${POWER_KIND:-nfs} kills=${POWER_KILLS:-3} files=${POWER_FILES:-100} window=${POWER_WINDOW:-4}
[ "$(id -u)" -eq 0 ] || cannot "needs root (the guest's images)"
mkfs=mkfs.ext4
case $kind in vfat) mkfs=mkfs.vfat ;; exfat) mkfs=mkfs.exfat ;; nfs|ext4) ;; *) echo "unknown POWER_KIND $kind"; exit 2 ;; esac
for tool in qemu-system-x86_64:qemu-system-x86 busybox:busybox-static $mkfs:dosfstools/exfatprogs/e2fsprogs \
            debootstrap:debootstrap depmod:kmod cpio:cpio; do
    command -v "${tool%%:*}" > /dev/null || cannot "${tool%%:*} missing (Debian package ${tool#*:})"
done
"$top/tools/guest-image" "$GUEST_DIR" || cannot "the guest's images could not be made"

work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
qemu=
trap '[ -z "$qemu" ] || kill -9 "$qemu" 2> /dev/null; rm -rf --one-file-system -- "$work"' EXIT
# job NAME FINAL: the job's tar, the last boot's (FINAL set) only reading the disk.
job()
{
    local dir=$work/$1
    mkdir "$dir" && cp "$here/boot" "$dir/boot" && cp "$here/power.sh" "$dir/run" &&
        cp "$MERIVAST" "$dir/merivast" || return 1
    printf 'export POWER_KIND=%q POWER_FILES=%q%s\n' "$kind" "$files" "${2:+ POWER_FINAL=1}" > "$dir/kinds"
    tar -cf "$work/$1.tar" -C "$dir" .
}
job renaming "" && job final 1 || exit 1
truncate -s 256M "$work/power.img" || exit 1
case $kind in
    nfs|ext4) mkfs.ext4 -q -F "$work/power.img" ;;
    *) "$mkfs" "$work/power.img" > /dev/null ;;
esac || exit 1

# boot JOB: starts the guest in the background, its PID in $qemu, a fresh
# results disk and console each time.
boot()
{
    rm -f "$work/results.img" "$work/console.log" && truncate -s 16M "$work/results.img" || return 1
    guest_command job:"$work/$1.tar":readonly=on results:"$work/results.img": power:"$work/power.img":
    TMPDIR=$work "${guest[@]}" &
    qemu=$!
}
# state_after CUT: the state the boot after that cut found, from its results disk.
state_after()
{
    rm -rf "$work/results" && mkdir "$work/results" && tar -xf "$work/results.img" -C "$work/results" 2> /dev/null &&
        [ -f "$work/results/state" ] && cp "$work/results/state" "$work/state-$1" && cp "$work/results/fsck" "$work/fsck-$1"
}

failed=0
for cut in $(seq 0 "$kills"); do
    if [ "$cut" = "$kills" ]; then boot final; else boot renaming; fi || exit 1
    if [ "$cut" -lt "$kills" ]; then
        for _ in $(seq 3000); do
            grep -q '^power: renaming' "$work/console.log" 2> /dev/null && break
            kill -0 "$qemu" 2> /dev/null || break
            sleep 0.1
        done
        if ! grep -q '^power: renaming' "$work/console.log" 2> /dev/null; then
            echo "FAIL: boot $((cut + 1)) did not start renaming; its console:"
            tail -n 30 "$work/console.log" | sed 's/^/  /'
            exit 1
        fi
        # The cut: at a random moment within POWER_WINDOW seconds (default 4)
        # of the renaming's start.
        sleep "$((RANDOM % window)).$((RANDOM % 10))"
        kill -9 "$qemu"
        wait "$qemu" 2> /dev/null
        grep -a 'renamed to' "$work/console.log" | awk '{ print $1 }' > "$work/reported-$((cut + 1))"
        grep -qa '^power: all renamed' "$work/console.log" && echo "  note: boot $((cut + 1)) renamed every file before its cut"
    else
        for _ in $(seq 3000); do kill -0 "$qemu" 2> /dev/null || break; sleep 0.1; done
        kill -9 "$qemu" 2> /dev/null
        wait "$qemu" 2> /dev/null
    fi
    qemu=
    state_after "$cut" || { echo "FAIL: boot $((cut + 1)) left no state; its console:"; tail -n 30 "$work/console.log" | sed 's/^/  /'; exit 1; }
    [ "$cut" -gt 0 ] || continue
    # The cut's figures: each file under some name with its content.
    read -r old new both none <<< "$(awk '{ n[$2]++ } END { print n["old"]+0, n["new"]+0, n["both"]+0, n["none"]+0 }' "$work/state-$cut")"
    bad=$(grep -c -v '^d[0-9]* [a-z]* ok$' "$work/state-$cut")
    stale=$(awk 'NR == FNR { reported[$1] = 1; next } $2 == "old" && reported[$1]' "$work/reported-$cut" "$work/state-$cut" | wc -l)
    echo "  $kind, cut $cut: $(wc -l < "$work/reported-$cut") renamed in that boot; found: $new new, $old old, $both both, $none none; $stale shown renamed yet found old; $(tail -n 1 "$work/fsck-$cut")"
    if [ "$none" -gt 0 ] || [ "$bad" -gt 0 ]; then
        echo "FAIL $kind, cut $cut: a file lost or damaged:"
        grep -v '^d[0-9]* \(old\|new\|both\) ok$' "$work/state-$cut" | head -20 | sed 's/^/    /'
        failed=$((failed + 1))
    fi
done
[ "$failed" -eq 0 ] && echo "$kind: $kills cuts, no file lost"
