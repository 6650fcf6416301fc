#!/bin/bash
# SPDX-License-Identifier: MIT
# Run in the qemu guest (as /job/run) for the power-loss test, once a boot:
# the disk of serial "power" (POWER_KIND: ext4, vfat or exfat, or nfs: NFSv3
# from the kernel's nfsd, exporting that ext4 disk) is checked as a boot
# after a power cut would (fsck), then what each of its directories holds
# is noted in /results/state, which goes onto the results disk at once.
# The first boot fills the disk: POWER_FILES directories, each holding one
# file F.TXT of its own content, written, fsynced and synced. Then, unless
# POWER_FINAL is set, the static binary renames the files one after another
# (F.TXT to its dated name), each run's line written to the console (the
# host keeps it), until the host cuts the power (SIGKILL of qemu).
[ -f /etc/merivast-guest ] && grep -qa /job/boot /proc/1/cmdline ||
    { echo "guest power: not the guest; nothing done" >&2; exit 1; }
# shellcheck source=/dev/null # written by the host for this run
[ ! -f /job/kinds ] || . /job/kinds
kind=${POWER_KIND:-nfs} files=${POWER_FILES:-100}
# The date the binary reads, in the zone where it is about noon (as lib.sh).
offset=$((12 - 10#$(date -u +%H)))
if [ "$offset" -ge 0 ]; then tz=Etc/GMT-$offset; else tz=Etc/GMT+$((-offset)); fi
day=$(TZ=$tz date +%m%d).$(printf '%02d' $(( 10#$(TZ=$tz date +%Y) - 1900 )))
console=/dev/ttyS0
say() { echo "power: $*" > "$console"; echo "power: $*"; }

dev=$(disk power) || { echo "no power disk"; exit 1; }
fs=$kind
[ "$kind" = nfs ] && fs=ext4
case $fs in
    ext4) e2fsck -p "$dev" > /results/fsck 2>&1 ;;
    vfat) fsck.vfat -a "$dev" > /results/fsck 2>&1 ;;
    exfat) fsck.exfat -y "$dev" > /results/fsck 2>&1 ;;
esac
echo "fsck status $?" >> /results/fsck
mkdir -p /srv/power
mount -t "$fs" "$dev" /srv/power || { echo "cannot mount the power disk"; exit 1; }
storage=/srv/power/files
if [ ! -f /srv/power/filled ]; then
    mkdir -p "$storage"
    for i in $(seq "$files"); do
        mkdir "$storage/d$i" && printf 'file %s\n' "$i" > "$storage/d$i/F.TXT"
    done
    # Every file's data on the disk before the first cut.
    for i in $(seq "$files"); do dd if=/dev/null of="$storage/d$i/F.TXT" conv=notrunc,fsync status=none; done
    sync
    : > /srv/power/filled
    sync
    echo fresh > /results/state
else
    # d I: old, new, both or none, and whether each file present holds its own content.
    for i in $(seq "$files"); do
        old=$storage/d$i/F.TXT new=$storage/d$i/F$day
        state=none
        if [ -e "$old" ] && [ -e "$new" ]; then state=both
        elif [ -e "$old" ]; then state=old
        elif [ -e "$new" ]; then state=new
        fi
        content=ok
        for f in "$old" "$new"; do
            [ ! -e "$f" ] || [ "$(cat "$f")" = "file $i" ] || content="bad: $(head -c 40 "$f" | od -An -c | tr -s ' ')"
        done
        extra=$(find "$storage/d$i" -mindepth 1 ! -name F.TXT ! -name "F$day" -printf '%f ')
        echo "d$i $state $content${extra:+ extra: $extra}"
    done > /results/state
fi
(cd /results && tar -cf "$(disk results)" .) && sync
[ -z "${POWER_FINAL:-}" ] || exit 0

place=$storage
if [ "$kind" = nfs ]; then
    mkdir -p /var/lib/nfs/v4recovery /run/rpcbind /mnt/power
    mount -t nfsd nfsd /proc/fs/nfsd && rpcbind -w &&
        echo '/srv/power 127.0.0.1(rw,sync,no_subtree_check,no_root_squash,insecure,fsid=2)' > /etc/exports &&
        exportfs -ra && rpc.mountd && rpc.nfsd 4 &&
        mount -t nfs -o vers=3,nolock 127.0.0.1:/srv/power /mnt/power || { say "the NFS mount failed"; exit 1; }
    place=/mnt/power/files
fi
say renaming
for i in $(seq "$files"); do
    [ -e "$place/d$i/F.TXT" ] && [ ! -e "$place/d$i/F$day" ] || continue
    echo "d$i $(cd "$place/d$i" && TZ=$tz /job/merivast F.TXT | tr -d '\n'; echo " status ${PIPESTATUS[0]}")" > "$console"
done
say "all renamed"
