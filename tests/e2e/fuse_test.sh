#!/bin/bash
# SPDX-License-Identifier: MIT
# On FUSE mounts without RENAME_NOREPLACE, each run does what it reports, and the storage agrees.
#
# The real binary on real FUSE mounts, none of which takes RENAME_NOREPLACE:
# exFAT (exfat-fuse, on a loop device), NTFS (ntfs-3g on an image file and on
# a loop device), FAT (fusefat), bindfs over the test's own directory, a zip
# archive (fuse-zip), a tar archive (archivemount), rclone mounts of a local
# directory (VFS cache off, and caching writes) and of an SFTP server, and
# sshfs, both served by an sshd of the test's own on 127.0.0.1. On each: a
# file, a directory with content, a taken name, a missing file, a dangling
# symlink at the dated name, a series of files and of directories renamed one
# after another; where a reservation is made, another program acting on it;
# where links or reservations close the window, two runs at once whose files
# or directories share one dated name. Each case keeps its own directory, and
# after the last one the storage behind the mount (the image, the archive,
# the served directory), read once the file system's daemon has ended, must
# hold exactly what the mount showed. Needs root, /dev/fuse and loop devices;
# with MERIVAST_REQUIRE_MOUNTS set a mount that cannot be made fails the
# test, otherwise it is skipped (status 77), saying why.
#
# Real FUSE mounts, none of which takes RENAME_NOREPLACE: exFAT (exfat-fuse on
# a loop device, made with mkfs.exfat), NTFS (ntfs-3g on an image file and on
# a loop device), FAT (fusefat on an image made with mkfs.fat), bindfs, a zip
# archive (fuse-zip), a tar archive (archivemount, mounted again after each
# case's files are made and after each run, so that both are read from the
# archive), rclone mounts of a local directory (--vfs-cache-mode off, and
# writes with --vfs-write-back 0s, where after each case's files are made and
# after each run the test waits, 30 s at most, until the served directory
# holds each file the mount shows at its size and modification time, so that a
# directory's rename does not catch rclone's upload) and of an SFTP server,
# and sshfs, both served by an sshd of the test's own on 127.0.0.1 (its own
# host key, root's key and configuration, a free port, stopped at the end). On
# each: a file and a directory with content renamed (the test prints what
# renameat2 and link answered and the method each took), a taken name, a
# missing file, a dangling symlink at the dated name (kept, the rename
# refused, where the mount makes symlinks), twenty files and twenty
# directories renamed one after another; on fusefat, whose rename loses a
# directory's content, a directory is refused and kept whole; where a
# directory or a file takes the reservation, another program acting on it
# while strace holds its making (a file put into a directory reservation, an
# empty file of the same times moved onto a file reservation, data written
# into it): kept, the rename refused. On the mounts where links, reservations
# or the directory's lock close the window (all but rclone's mounts with the
# writes cache and of an SFTP server, left out for time), two runs at once
# whose files (100 rounds) or directories (30 rounds) share one dated name,
# also with both held past the probe (3 rounds each): one wins, the other
# keeps its name (on fusefat, for directories, both refuse), nothing lost or
# left over; a reservation given a new inode number would make both refuse. A
# fusefat mount lazily unmounted while it is the working directory, so that
# the mount table has no line for it: a directory with content refused, the
# image read with mcopy once the daemon has ended holding it whole. Each case
# keeps its own directory; after a mount's last case, with its daemon ended,
# the storage (the image mounted again read-only, or read with mcopy; the
# archive extracted; the served directory) must hold exactly what the mount
# showed as each case ended. Needs root, /dev/fuse and loop devices;
# tools/test-all configures with -DMERIVAST_REQUIRE_MOUNTS=ON, so there (and
# in CI) a mount that cannot be made, or a tool that is missing, fails the
# test; elsewhere it is skipped, saying why.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/mount_checks.sh"

required=${MERIVAST_REQUIRE_MOUNTS:-}
skipped=()
# cannot WHY: a file system that cannot be mounted here.
cannot()
{
    if [ -n "$required" ]; then
        echo "FAIL $1"
        failed=$((failed + 1))
    else
        echo "skipped: $1"
        skipped+=("$1")
    fi
}

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
mounts=() loops=() sshd=
declare -A daemon_of=()
cleanup()
{
    local m l
    cd /
    for m in "${mounts[@]}"; do unmount "$m"; done
    [ -z "$sshd" ] || { kill "$sshd"; wait "$sshd"; } 2> /dev/null
    # The file system's daemon may hold the loop device a moment longer.
    for l in "${loops[@]}"; do
        for _ in $(seq 50); do losetup -d "$l" 2> /dev/null && break; sleep 0.1; done
    done
    rm -rf "$work"
}
trap cleanup EXIT

# serve MOUNTPOINT COMMAND...: starts the file system's daemon, which stays
# in the foreground, and waits until it has mounted.
serve()
{
    local mountpoint=$1 pid
    "${@:2}" > "$mountpoint.log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
        if mountpoint -q "$mountpoint"; then
            daemon_of[$mountpoint]=$pid
            return 0
        fi
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    kill "$pid" 2> /dev/null
    wait "$pid"
    sed 's/^/  /' "$mountpoint.log" | tail -5
    return 1
}

# unmount MOUNTPOINT: and waits for its daemon to end, after which archives
# are written, uploads done and images closed.
unmount()
{
    local pid=${daemon_of[$1]:-}
    mountpoint -q "$1" && { fusermount -u "$1" 2> /dev/null || umount "$1"; }
    [ -n "$pid" ] || return 0
    for _ in $(seq 600); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    wait "$pid" 2> /dev/null
    unset "daemon_of[$1]"
}

# Each case runs in a directory of its own on the file system under test,
# kept to the end: what the mount shows there when the case ends is noted,
# and the storage must hold the same once the daemon has ended.
place='' cases=0 case_dir=''
fresh_dir()
{
    cases=$((cases + 1)) case_dir=c$cases
    printf '%s %s\n' "$case_dir" "$case_name" >> "$work/case-names"
    cd / && mkdir "$place/$case_dir" && cd "$place/$case_dir" ||
        { echo "FAIL $case_name: no directory of its own on the mount"; exit 1; }
}
# lib.sh's end, make_files and run_tool, kept as lib_end and so on, are
# extended here.
eval "lib_$(declare -f end)"
end()
{
    lib_end
    listing "$place" "$case_dir" >> "$work/expected"
}


# Where a file system needs it, the files a case makes are stored before
# the run, and the outcome is read from the storage after it, by settle_KIND
# (archivemount writes renames of entries made since the mount under their
# old names, and after a directory's rename shows what it holds as missing;
# rclone with a write cache loses files a directory's rename catches still
# uploading, whichever tool renames). A hook that fails says why in $unsettled.
settle()
{
    declare -F "settle_$kind" > /dev/null || return 0
    unsettled=
    cd / && "settle_$kind" || fault "$unsettled"
    cd "$place/$case_dir" || fault "the case's directory is gone from the mount"
}
eval "lib_$(declare -f make_files)"
make_files() { lib_make_files "$@"; settle; }
eval "lib_$(declare -f run_tool)"
run_tool() { lib_run_tool "$@"; settle; }

# A loop device for IMAGE, in $loop. A container's /dev may lack the node
# of the device the kernel hands out: it is made then.
attach_loop()
{
    if ! loop=$(losetup -f --show "$1" 2> /dev/null); then
        loop=$(losetup -f 2> /dev/null) || return 1
        [ -b "$loop" ] || mknod "$loop" b 7 "${loop#/dev/loop}" 2> /dev/null || return 1
        loop=$(losetup -f --show "$1" 2> /dev/null) || return 1
    fi
    loops+=("$loop")
}

# An sshd of the test's own on 127.0.0.1, on a free port, which lets root in
# with a key of the test's own; ssh's options for it in $work/ssh/config.
start_sshd()
{
    local dir=$work/ssh port
    [ -z "$sshd" ] || return 0
    mkdir "$dir" && ssh-keygen -q -t ed25519 -N '' -f "$dir/host" && ssh-keygen -q -t ed25519 -N '' -f "$dir/user" &&
        cp "$dir/user.pub" "$dir/authorized_keys" || return 1
    # Debian's service makes this directory, which sshd insists on.
    # shellcheck disable=SC2174 # /run is there: the mode is for sshd's directory alone
    mkdir -p -m 0755 /run/sshd || return 1
    for _ in $(seq 20); do
        port=$((20000 + RANDOM % 30000))
        printf '%s\n' "ListenAddress 127.0.0.1" "Port $port" "HostKey $dir/host" \
            "AuthorizedKeysFile $dir/authorized_keys" "PermitRootLogin prohibit-password" \
            "PasswordAuthentication no" "KbdInteractiveAuthentication no" "UsePAM no" \
            "StrictModes no" "PidFile none" "Subsystem sftp internal-sftp" > "$dir/sshd_config"
        "$(command -v sshd)" -D -e -f "$dir/sshd_config" > "$dir/sshd.log" 2>&1 &
        sshd=$!
        for _ in $(seq 100); do
            grep -q 'Server listening' "$dir/sshd.log" && break
            kill -0 "$sshd" 2> /dev/null || break
            sleep 0.05
        done
        if grep -q 'Server listening' "$dir/sshd.log"; then
            ssh_port=$port
            printf '[127.0.0.1]:%s %s\n' "$port" "$(cut -d' ' -f1,2 "$dir/host.pub")" > "$dir/known_hosts"
            printf '%s\n' "Host merivast-test" "HostName 127.0.0.1" "Port $port" "User root" \
                "IdentityFile $dir/user" "IdentitiesOnly yes" "UserKnownHostsFile $dir/known_hosts" \
                "StrictHostKeyChecking yes" "BatchMode yes" > "$dir/config"
            return 0
        fi
        wait "$sshd" 2> /dev/null
        sshd=
    done
    sed 's/^/  /' "$dir/sshd.log" | tail -5
    return 1
}

# mount_KIND MOUNTPOINT: mounts a fresh file system of that kind there.
# storage_KIND DIRECTORY: once it is unmounted, makes what its storage holds
# readable in DIRECTORY (extracted, mounted again read-only, or served).
mount_exfat()
{
    truncate -s 64M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" > /dev/null 2>&1 || return 1
    attach_loop "$work/exfat.img" && exfat_loop=$loop || return 1
    serve "$1" mount.exfat-fuse -d "$loop" "$1"
}
storage_exfat() { mkdir "$1" && serve "$1" mount.exfat-fuse -d -o ro "$exfat_loop" "$1" && mounts+=("$1"); }
mount_ntfs()
{
    truncate -s 64M "$work/ntfs.img" && mkntfs -F -Q "$work/ntfs.img" > /dev/null 2>&1 || return 1
    serve "$1" ntfs-3g -o no_detach "$work/ntfs.img" "$1"
}
storage_ntfs() { mkdir "$1" && serve "$1" ntfs-3g -o no_detach,ro "$work/ntfs.img" "$1" && mounts+=("$1"); }
# On a block device the mount is a fuseblk one, the directory's device the loop's.
mount_ntfs-device()
{
    truncate -s 64M "$work/ntfs-device.img" && mkntfs -F -Q "$work/ntfs-device.img" > /dev/null 2>&1 || return 1
    attach_loop "$work/ntfs-device.img" && ntfs_loop=$loop || return 1
    serve "$1" ntfs-3g -o no_detach "$loop" "$1"
}
storage_ntfs-device() { mkdir "$1" && serve "$1" ntfs-3g -o no_detach,ro "$ntfs_loop" "$1" && mounts+=("$1"); }
mount_fat()
{
    truncate -s 32M "$work/fat.img" && mkfs.fat "$work/fat.img" > /dev/null || return 1
    serve "$1" fusefat -f -o rw+ "$work/fat.img" "$1"
}
storage_fat() { mkdir "$1" && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i "$work/fat.img" '::*' "$1/" 2> /dev/null || [ -z "$(ls -A "$1")" ]; }
mount_bindfs() { mkdir "$work/bindfs.src" && serve "$1" bindfs -f "$work/bindfs.src" "$1"; }
storage_bindfs() { ln -s "$work/bindfs.src" "$1"; }
mount_zip() { serve "$1" fuse-zip -f "$work/archive.zip" "$1"; }
storage_zip() { mkdir "$1" && { [ ! -e "$work/archive.zip" ] || unzip -q "$work/archive.zip" -d "$1"; }; }
mount_archive() { tar -cf "$work/archive.tar" -T /dev/null && serve "$1" archivemount -f -o nobackup "$work/archive.tar" "$1"; }
storage_archive() { mkdir "$1" && tar -xf "$work/archive.tar" -C "$1"; }
settle_archive()
{
    unmount "$place" && serve "$place" archivemount -f -o nobackup "$work/archive.tar" "$place" ||
        { unsettled="the mount could not be made again"; return 1; }
}
# rclone reads no configuration of the user's, and caches under the test's own directory.
rclone_mount()
{
    : > "$work/rclone.conf"
    serve "$1" rclone mount "$2" "$1" --config "$work/rclone.conf" --cache-dir "$work/rclone-cache" "${@:3}"
}
mount_rclone-off() { mkdir "$work/rclone-off.src" && rclone_mount "$1" ":local:$work/rclone-off.src" --vfs-cache-mode off; }
storage_rclone-off() { ln -s "$work/rclone-off.src" "$1"; }
mount_rclone-writes()
{
    mkdir "$work/rclone-writes.src" &&
        rclone_mount "$1" ":local:$work/rclone-writes.src" --vfs-cache-mode writes --vfs-write-back 0s
}
storage_rclone-writes() { ln -s "$work/rclone-writes.src" "$1"; }
settle_rclone-writes() { rclone_uploaded "$work/rclone-writes.src"; }
# Without a cache rclone writes a file through to the storage, and ends that
# at the release, which comes after close: a directory renamed meanwhile
# shows the file unreadable (EIO) through the mount.
settle_rclone-off() { rclone_uploaded "$work/rclone-off.src"; }

# rclone_uploaded STORAGE: waits, 30 s at most, until STORAGE holds each file
# the case's directory shows, at its size and modification time, which
# rclone's local backend sets last. close returns before rclone has had the
# release that starts the upload, and rclone's remote control (vfs/stats)
# counts no upload made at once (--vfs-write-back 0s).
rclone_uploaded()
{
    local storage=$1 deadline=$((SECONDS + 30)) lacking
    while :; do
        lacking=$(LC_ALL=C comm -23 <(cd "$place" && find "$case_dir" -type f -printf '%p %s %T@\n' | LC_ALL=C sort) \
            <(cd "$storage" && find "$case_dir" -type f -printf '%p %s %T@\n' 2> /dev/null | LC_ALL=C sort))
        [ -n "$lacking" ] || return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            unsettled="after 30 s rclone had not uploaded (path, size, time): ${lacking//$'\n'/ | }"
            return 1
        fi
        sleep 0.02
    done
}
mount_rclone-sftp()
{
    start_sshd && mkdir "$work/rclone-sftp.src" || return 1
    rclone_mount "$1" ":sftp,host=127.0.0.1,port=$ssh_port,user=root:$work/rclone-sftp.src" \
        --sftp-key-file "$work/ssh/user" --sftp-known-hosts-file "$work/ssh/known_hosts" --vfs-cache-mode off
}
storage_rclone-sftp() { ln -s "$work/rclone-sftp.src" "$1"; }
mount_sshfs()
{
    start_sshd && mkdir "$work/sshfs.src" || return 1
    serve "$1" sshfs -f -F "$work/ssh/config" "merivast-test:$work/sshfs.src" "$1"
}
storage_sshfs() { ln -s "$work/sshfs.src" "$1"; }

# kind | what it needs (a command each) | Debian packages | what its rename of
# a directory with content does | whether two runs at once share a dated name
# (where files take the look and plain rename, the directory's lock keeps
# two runs of the tool apart; on rclone's other two mounts too, but those
# pairs are not run, for time)
kinds=(
  "exfat|mkfs.exfat mount.exfat-fuse losetup|exfatprogs exfat-fuse|renames|races"
  "ntfs|mkntfs ntfs-3g|ntfs-3g|renames|races"
  "ntfs-device|mkntfs ntfs-3g losetup|ntfs-3g|renames|races"
  "fat|mkfs.fat fusefat mcopy|dosfstools fusefat mtools|loses its content|races"
  "bindfs|bindfs|bindfs|renames|races"
  "zip|fuse-zip unzip|fuse-zip unzip|renames|races"
  "archive|archivemount tar|archivemount tar|renames|races"
  "rclone-off|rclone|rclone|renames|races"
  "rclone-writes|rclone|rclone|renames|"
  "rclone-sftp|rclone sshd ssh-keygen|rclone openssh-server openssh-client|renames|"
  "sshfs|sshfs sshd ssh-keygen|sshfs openssh-server openssh-client|renames|races"
)

# A directory with content renamed, photos to phot0315.87. Where the file
# system's rename of a directory loses its content, the run must refuse and
# leave it whole; a run reported as done must have kept it.
renames_directory()
{
    make_files photos/A.JPG photos/sub/B.JPG
    run_tool 1987-03-15 photos
    if [ "$directory_rename" = renames ] || [ "$status" = 0 ]; then
        expect_result "photos renamed to phot0315.87" 0
        expect_files "phot0315.87/A.JPG=photos/A.JPG" "phot0315.87/sub/B.JPG=photos/sub/B.JPG"
        [ ! -e photos ] || fault "photos is still there"
    else
        expect_result "photos not found" 1
        expect_files "photos/A.JPG=photos/A.JPG" "photos/sub/B.JPG=photos/sub/B.JPG"
        [ ! -e phot0315.87 ] || fault "phot0315.87 was left"
    fi
}

# pair THINGS [HOLD...]: two runs at once on REPO1.X and REPO2.X (files, or
# directories holding a file), both dated REPO0315.87: one wins, the other
# keeps its name (both do where a directory's rename is refused), nothing
# is lost or left over. Plainly, or with each rename
# held by the command HOLD until both have passed the probe.
pair()
{
    local things=$1 hold=("${@:2}") i status1 status2 suffix=TXT inner=
    [ "$things" = directories ] && suffix=D inner=/A
    make_files "REPO1.$suffix$inner" "REPO2.$suffix$inner"
    pin 1987-03-15
    "${hold[@]}" "${pinned[@]}" "${runner[@]}" "$MERIVAST" "REPO1.$suffix" > "$work/out1" &
    i=$!
    "${hold[@]}" "${pinned[@]}" "${runner[@]}" "$MERIVAST" "REPO2.$suffix" > "$work/out2"
    status2=$?
    wait "$i"
    status1=$?
    settle
    case "$status1$status2" in
        01) expect_files "REPO$day$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
        10) expect_files "REPO$day$inner=REPO2.$suffix$inner" "REPO1.$suffix$inner=REPO1.$suffix$inner" ;;
        11) [ "$things" = directories ] && [ "$directory_rename" != renames ] ||
                fault "statuses $status1 and $status2"
            expect_files "REPO1.$suffix$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
        *) fault "statuses $status1 and $status2"
           expect_files "REPO1.$suffix$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
    esac
    [ "$(find . -mindepth 1 -type d | wc -l)" = "$([ -n "$inner" ] && echo 2 || echo 0)" ] ||
        fault "directories: $(find . -mindepth 1 -type d -printf '%P|')"
}

# during CALL ACTION NAME: the tool on NAME, with strace holding the return
# of its first CALL on the dated name $new (the reservation's making); once
# $new appears, ACTION runs, as another program would act meanwhile.
during()
{
    local call=$1 action=$2 name=$3 tracer
    new=${name:0:4}$day
    pin 1987-03-15
    strace -f -qq -o /dev/null -P "$new" -e trace="$call" -e "inject=$call:delay_exit=3000000:when=1" \
        "${pinned[@]}" "${runner[@]}" "$MERIVAST" "$name" > "$out" 2> "$work/err" &
    tracer=$!
    for _ in $(seq 1000); do [ -e "$new" ] && break; sleep 0.01; done
    if [ -e "$new" ]; then "$action"; else fault "$new was not made"; fi
    wait "$tracer"
    status=$?
}
# What another program does to the reservation meanwhile, and what the
# dated name then holds: an empty file of the same times moved there (on
# exfat-fuse every file shows the same mode and owner), or data written
# into it; a file put into a directory reservation.
empty_onto() { : > OTHER && touch -r "$new" OTHER && mv -f OTHER "$new"; }
write_into() { printf other >> "$new"; }
fill() { printf theirs > "$new/T.TXT"; }
reservation_cases=(
  "an empty file of the same times moved onto the reservation|empty_onto|"
  "data written into the reservation|write_into|other"
)

# storage_matches: after the kind's last case, its storage read with the
# daemon ended holds what the mount showed as each case ended.
storage_matches()
{
    local storage=$work/$kind.storage diff
    cd /
    unmount "$place"
    if ! "storage_$kind" "$storage"; then
        echo "FAIL $kind: its storage could not be read"
        failed=$((failed + 1))
        return
    fi
    diff=$(diff <(LC_ALL=C sort "$work/expected") <(listing "$storage"))
    unmount "$storage"
    if [ -n "$diff" ]; then
        echo "FAIL $kind: the storage differs from what the mount showed (< mount, > storage):"
        printf '%s\n' "$diff" | grep '^[<>]' | sed 's/^/    /' | head -40
        printf '%s\n' "$diff" | grep -oE '^[<>] . c[0-9]+' | awk '{print $3}' | sort -u | head -10 |
            while read -r c; do echo "    $(grep "^$c " "$work/case-names")"; done
        failed=$((failed + 1))
    else
        echo "  $kind: the storage holds what the mount showed, $cases cases in $((SECONDS - kind_start)) s"
        passed=$((passed + 1))
    fi
}

# MERIVAST_FUSE_KINDS, for a developer's run: only the kinds it names.
for row in "${kinds[@]}"; do
    IFS='|' read -r kind commands packages directory_rename races <<< "$row"
    [ -z "${MERIVAST_FUSE_KINDS:-}" ] || [[ " $MERIVAST_FUSE_KINDS " == *" $kind "* ]] || continue
    missing=
    for c in $commands; do command -v "$c" > /dev/null || missing+=" $c"; done
    if [ -n "$missing" ]; then cannot "$kind: missing$missing (Debian packages $packages)"; continue; fi
    if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ]; then cannot "$kind: needs root and /dev/fuse"; continue; fi
    mkdir "$work/$kind"
    if ! "mount_$kind" "$work/$kind"; then cannot "$kind: the mount failed"; continue; fi
    mounts+=("$work/$kind")
    place=$work/$kind cases=0 kind_start=$SECONDS
    : > "$work/expected"
    : > "$work/case-names"

    renames_traced "$kind: a directory with content ($directory_rename by the file system's rename)"

    table_case 1987-03-15 REPORT.TXT "Filename REPO0315.87 exists" 1 "REPORT.TXT REPO0315.87" "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
    table_case 1987-03-15 MISSING.TXT "MISSING.TXT not found" 1 "" ""

    # A dangling symlink is no name a probe can open, yet it is an entry:
    # never replaced. Some of these file systems make no symlinks.
    begin "$kind: a dangling symlink at the dated name: kept, the rename refused"
    make_files REPORT.TXT
    if ln -s nowhere "REPO$day" 2> /dev/null && [ -L "REPO$day" ]; then
        run_tool 1987-03-15 REPORT.TXT
        expect_result "REPORT.TXT not found" 1
        expect_files REPORT.TXT=REPORT.TXT
        [ "$(readlink "REPO$day")" = nowhere ] || fault "the symlink is gone"
    else
        echo "  $kind: makes no symlinks"
    fi
    end

    # One after another, each in its own directory: where a daemon uploads
    # or writes later, a run can lose its file to the one before.
    for things in file directory; do
        for round in $(seq 20); do
            begin "$kind: a $things among twenty, number $round"
            "renames_$things"
            end
        done
    done

    # Another program acts on the reservation before the rename: what it put
    # there stays, and the file keeps its name. fuse-zip's rename would
    # replace a directory with content.
    if [ "$directory_method" = reservation ]; then
        for call in mkdirat openat; do
            begin "$kind: a file put into a directory reservation after its $call: kept, the rename refused"
            make_files photos/A.JPG
            during "$call" fill photos
            expect_result "photos not found" 1
            expect_files photos/A.JPG=photos/A.JPG "phot0315.87/T.TXT=theirs"
            end
        done
    fi
    if [ "$file_method" = reservation ]; then
        for case_row in "${reservation_cases[@]}"; do
            IFS='|' read -r what action after <<< "$case_row"
            begin "$kind: $what: kept, the rename refused"
            make_files REPORT.TXT
            during openat "$action" REPORT.TXT
            expect_result "REPORT.TXT not found" 1
            expect_files REPORT.TXT=REPORT.TXT "REPO0315.87=$after"
            end
        done
    fi

    # Without a descriptor holding it, a look at a reservation from another
    # run has made exfat-fuse and fuse-zip give it a new inode number (one
    # pair in 15 to 100): many plain rounds, a few held ones.
    if [ -n "$races" ]; then
        for things in files directories; do
            rounds=30
            [ "$things" = files ] && rounds=100
            for round in $(seq "$rounds"); do
                begin "$kind: two runs at once share one dated name, $things, round $round"
                pair "$things"
                end
            done
            for round in 1 2 3; do
                begin "$kind: two runs at once share one dated name, $things, both past the probe, round $round"
                pair "$things" strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:delay_enter=300000
                end
            done
        done
    fi
    storage_matches
done

# fusefat lazily unmounted while it is the working directory: the mount
# table then has no line for it, and a directory there, which fusefat's
# plain rename would empty, is refused and kept whole in the image.
lazy_fat()
{
    truncate -s 32M "$work/lazy.img" && mkfs.fat "$work/lazy.img" > /dev/null || return 1
    mkdir "$work/lazy" && serve "$work/lazy" fusefat -f -o rw+ "$work/lazy.img" "$work/lazy"
}
if [ -z "${MERIVAST_FUSE_KINDS:-}" ] || [[ " $MERIVAST_FUSE_KINDS " == *" fat "* ]]; then
    missing=
    for c in mkfs.fat fusefat mcopy; do command -v "$c" > /dev/null || missing+=" $c"; done
    if [ -n "$missing" ]; then cannot "fat, lazily unmounted: missing$missing (Debian packages dosfstools fusefat mtools)"
    elif [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ]; then cannot "fat, lazily unmounted: needs root and /dev/fuse"
    elif ! lazy_fat; then cannot "fat, lazily unmounted: the mount failed"
    else
        begin "fat, lazily unmounted while it is the working directory: a directory refused, kept whole"
        mkdir "$work/lazy/photos" && printf photos/A.JPG > "$work/lazy/photos/A.JPG" &&
            cd "$work/lazy" && umount -l "$work/lazy" || fault "the mount could not be left lazily"
        ! grep -q " $work/lazy " /proc/self/mountinfo || fault "the mount table still shows it"
        lib_run_tool 1987-03-15 photos
        expect_result "photos not found" 1
        cd / && unmount "$work/lazy"
        mkdir "$work/lazy.storage" && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i "$work/lazy.img" '::*' "$work/lazy.storage/" ||
            fault "the image could not be read"
        cd "$work/lazy.storage" && expect_files photos/A.JPG=photos/A.JPG
        cd /
        lib_end
    fi
fi

if [ ${#skipped[@]} -gt 0 ] && [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
    echo "no file system could be mounted; set MERIVAST_REQUIRE_MOUNTS to make that a failure"
    exit 77
fi
finish
