#!/bin/bash
# SPDX-License-Identifier: MIT
# Run in the qemu guest (tests/guest/boot runs it as /job/run): the static
# binary on the kernel's own file systems and clients. ext4, vfat and exfat
# on virtio disks the host made; NFSv3 and NFSv4.2 from the kernel's nfsd on
# the guest's loopback; CIFS with SMB 3.1.1 and SMB 1.0 (unix extensions)
# from smbd on the loopback; 9p (passthrough and mapped-xattr) over host
# directories. On each: a file and a directory renamed, a taken name, a
# missing file, files and directories one after another, racing pairs of
# files and of directories with content, each pair with one winner (10, 50
# and 20 in the full set, GUEST_ROUNDS=full); then the storage read after
# unmounting (a disk mounted again, the server's own directory, or, for 9p,
# the host's directory, read by the host from the listing left in
# /results). Beside it, what mv -n -T loses of as many racing pairs. Then two NFS mounts of one export with separate caches
# (nosharecache), one run through each: files and directories with content
# tested, empty directories measured; and two SMB mounts (nosharesock),
# measured.
[ -f /etc/merivast-guest ] && grep -qa /job/boot /proc/1/cmdline ||
    { echo "guest run: not the guest; nothing done" >&2; exit 1; }
export MERIVAST=/job/merivast MERIVAST_STATIC=1
# The host may name the kinds to run (GUEST_KINDS).
[ ! -f /job/kinds ] || . /job/kinds
. /job/lib.sh
. /job/listing.sh
results=/results

# Each case runs in a directory of its own on the file system under test,
# kept to the end: what the mount shows there when the case ends is noted,
# and the storage must hold the same once it is unmounted.
place= cases=0 case_dir=
fresh_dir()
{
    cases=$((cases + 1)) case_dir=c$cases
    cd / && mkdir "$place/$case_dir" && cd "$place/$case_dir" ||
        { echo "FAIL $case_name: no directory of its own on the mount"; exit 1; }
}
eval "lib_$(declare -f end)"
end()
{
    lib_end
    listing "$place" "$case_dir" >> "$work/expected"
}

# The servers, started once: nfsd with short NFSv4 lease and grace times,
# its grace ended; smbd with SMB 1.0 allowed.
start_nfsd()
{
    [ -z "${nfsd_started:-}" ] || return 0
    mkdir -p /srv/nfs /var/lib/nfs/v4recovery /run/rpcbind || return 1
    mountpoint -q /proc/fs/nfsd || mount -t nfsd nfsd /proc/fs/nfsd || return 1
    echo 10 > /proc/fs/nfsd/nfsv4leasetime && echo 10 > /proc/fs/nfsd/nfsv4gracetime || return 1
    rpcbind -w || return 1
    echo '/srv/nfs 127.0.0.1(rw,sync,no_subtree_check,no_root_squash,insecure,fsid=1)' > /etc/exports
    exportfs -ra && rpc.mountd && rpc.nfsd 4 || return 1
    [ ! -e /proc/fs/nfsd/v4_end_grace ] || echo Y > /proc/fs/nfsd/v4_end_grace
    nfsd_started=1
}
start_smbd()
{
    [ -z "${smbd_started:-}" ] || return 0
    mkdir -p /srv/smb /var/log/samba /run/samba /var/lib/samba/private || return 1
    cat > /etc/samba/smb.conf <<'CONF'
[global]
server min protocol = NT1
unix extensions = yes
interfaces = lo
bind interfaces only = yes
disable netbios = yes
smb ports = 445
load printers = no
printcap name = /dev/null
log file = /tmp/smbd.log
[share]
path = /srv/smb
read only = no
CONF
    printf 'guest\nguest\n' | smbpasswd -s -a root > /dev/null || return 1
    smbd -D || return 1
    for _ in $(seq 100); do
        (exec 3<> /dev/tcp/127.0.0.1/445) 2> /dev/null && { smbd_started=1; return 0; }
        sleep 0.1
    done
    return 1
}

# mount_KIND MOUNTPOINT: a fresh file system of that kind there.
# storage_KIND DIRECTORY: once unmounted, what its storage holds readable in
# DIRECTORY; "host" where the host reads it.
disk_mount() { local dev; dev=$(disk "$2") && mount -t "$1" "$dev" "$3"; }
mount_ext4() { disk_mount ext4 ext4 "$1"; }
storage_ext4() { mkdir "$1" && disk_mount ext4 ext4 "$1" -o ro; }
mount_vfat() { disk_mount vfat vfat "$1"; }
storage_vfat() { mkdir "$1" && disk_mount vfat vfat "$1"; }
mount_exfat() { disk_mount exfat exfat "$1"; }
storage_exfat() { mkdir "$1" && disk_mount exfat exfat "$1"; }
nfs_mount() { start_nfsd && mkdir -p "/srv/nfs/$1" && mount -t nfs -o "$2" "127.0.0.1:/srv/nfs/$1" "$3"; }
mount_nfs3() { nfs_mount nfs3 vers=3,nolock "$1"; }
storage_nfs3() { ln -s /srv/nfs/nfs3 "$1"; }
mount_nfs4() { nfs_mount nfs4 vers=4.2 "$1"; }
storage_nfs4() { ln -s /srv/nfs/nfs4 "$1"; }
cifs_mount()
{
    start_smbd && mkdir -p "/srv/smb/$1" &&
        mount -t cifs "//127.0.0.1/share/$1" "$3" -o "username=root,password=guest,$2"
}
mount_cifs3() { cifs_mount cifs3 vers=3.1.1 "$1"; }
storage_cifs3() { ln -s /srv/smb/cifs3 "$1"; }
mount_cifs1() { cifs_mount cifs1 vers=1.0 "$1"; }
storage_cifs1() { ln -s /srv/smb/cifs1 "$1"; }
mount_9p-passthrough() { mount -t 9p -o trans=virtio,version=9p2000.L passthrough "$1"; }
mount_9p-mapped() { mount -t 9p -o trans=virtio,version=9p2000.L mapped "$1"; }
storage_9p-passthrough() { echo host; }
storage_9p-mapped() { echo host; }

# How many of each: the full measure (GUEST_ROUNDS=full) or the shorter set CI runs.
if [ "${GUEST_ROUNDS:-}" = full ]; then
    sequence=10 file_pairs=50 directory_pairs=20 measured_pairs=50 empty_pairs=20
else
    sequence=2 file_pairs=10 directory_pairs=4 measured_pairs=10 empty_pairs=5
fi
kinds=(ext4 vfat exfat nfs3 nfs4 cifs3 cifs1 9p-passthrough 9p-mapped)
[ -z "${GUEST_KINDS:-}" ] || read -ra kinds <<< "$GUEST_KINDS"

# method: how the last run on the file or directory renamed, from its calls.
method()
{
    if grep -q 'renameat2(.*= 0$' "$work/calls"; then echo renameat2
    elif grep -q 'linkat(.*= 0$' "$work/calls"; then echo link
    elif grep -qE 'mkdirat\(.*= 0$' "$work/calls" && grep -q 'renameat(.*= 0$' "$work/calls"; then echo reservation
    elif grep -q 'renameat(.*= 0$' "$work/calls"; then echo look
    else echo none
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
traced=(strace -f -qq -o "$work/calls" -e trace=renameat2,linkat,openat,mkdirat,renameat)

renames_file()
{
    make_files REPORT.TXT
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    expect_files REPO0315.87=REPORT.TXT
}
renames_directory()
{
    make_files photos/A.JPG photos/sub/B.JPG
    run_tool 1987-03-15 photos
    expect_result "photos renamed to phot0315.87" 0
    expect_files "phot0315.87/A.JPG=photos/A.JPG" "phot0315.87/sub/B.JPG=photos/sub/B.JPG"
    [ ! -e photos ] || fault "photos is still there"
}

# pair THINGS [SECOND SERVER]: two runs at once on REPO1.X and REPO2.X
# (files, or directories holding a file), both dated REPO0315.87, the second
# through the mount SECOND (the same directory by another mount) if given,
# and the outcome then read in the server's own directory SERVER (either
# mount's cache may still show the other's work as it was): one wins, the
# other keeps its name, nothing is lost or left over.
pair()
{
    local things=$1 second=${2:-.} server=${3:-} i status1 status2 suffix=TXT inner=
    [ "$things" = directories ] && suffix=D inner=/A
    make_files "REPO1.$suffix$inner" "REPO2.$suffix$inner"
    [ "$second" = . ] || second=$second/$case_dir
    pin 1987-03-15
    "${pinned[@]}" "$MERIVAST" "REPO1.$suffix" > "$work/out1" &
    i=$!
    "${pinned[@]}" "$MERIVAST" "$second/REPO2.$suffix" > "$work/out2"
    status2=$?
    wait "$i"
    status1=$?
    [ -z "$server" ] || cd "$server/$case_dir" || fault "no $server/$case_dir"
    case "$status1$status2" in
        01) expect_files "REPO$day$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
        10) expect_files "REPO$day$inner=REPO2.$suffix$inner" "REPO1.$suffix$inner=REPO1.$suffix$inner" ;;
        *) fault "statuses $status1 and $status2"
           expect_files "REPO1.$suffix$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
    esac
    [ "$(find . -mindepth 1 -type d | wc -l)" = "$([ -n "$inner" ] && echo 2 || echo 0)" ] ||
        fault "directories: $(find . -mindepth 1 -type d -printf '%P|')"
    [ -z "$server" ] || cd "$place/$case_dir"
}

# measure_pairs WHAT COMMAND SECOND N [SERVER]: N racing pairs of COMMAND
# (merivast or mv) on files, empty directories or directories holding a file
# (full) in a scratch directory of the mount, the second through SECOND;
# prints how many pairs lost an entry, as read in SERVER (the server's own
# directory; the mount by default), and in how many both runs said they had
# renamed. Not a test: a measure.
measure_pairs()
{
    local what=$1 command=$2 second=$3 n=$4 server=${5:-$place} round lost=0 both=0 s1 s2 dir
    for round in $(seq "$n"); do
        dir=m-$what-$command-$round
        mkdir "$place/$dir" && cd "$place/$dir" || return 1
        case $what in
            files) printf 1 > REPO1.TXT; printf 2 > REPO2.TXT ;;
            directories) mkdir REPO1.TXT REPO2.TXT ;;
            full) mkdir REPO1.TXT REPO2.TXT; printf 1 > REPO1.TXT/A; printf 2 > REPO2.TXT/A ;;
        esac
        if [ "$command" = mv ]; then
            mv -n -T REPO1.TXT "REPO$day" 2> /dev/null & s1=$!
            mv -n -T "$second/$dir/REPO2.TXT" "$second/$dir/REPO$day" 2> /dev/null; s2=$?
        else
            env TZ="$tz" "$MERIVAST" REPO1.TXT > /dev/null & s1=$!
            env TZ="$tz" "$MERIVAST" "$second/$dir/REPO2.TXT" > /dev/null; s2=$?
        fi
        wait "$s1"; s1=$?
        [ "$(find "$server/$dir" -mindepth 1 -maxdepth 1 | wc -l)" = 2 ] &&
            { [ "$what" != full ] || [ "$(find "$server/$dir" -mindepth 2 -type f | wc -l)" = 2 ]; } ||
            lost=$((lost + 1))
        [ "$s1$s2" != 00 ] || both=$((both + 1))
        # Through a second mount's cache the removal may find the directory not yet empty.
        cd / && rm -rf "${place:?}/$dir" 2> /dev/null
    done
    echo "$lost lost, both said renamed $both"
}

# storage_matches: once the kind is unmounted, its storage holds what the
# mount showed as each case ended.
storage_matches()
{
    local storage=$work/$kind.storage diff where
    cd /
    umount "$place" || { echo "FAIL $kind: cannot unmount"; failed=$((failed + 1)); return; }
    if [ "$("storage_$kind" "$storage")" = host ]; then
        cp "$work/expected" "$results/$kind.expected"
        echo "  $kind: the host reads the storage ($cases cases in $((SECONDS - kind_start)) s)"
        return
    fi
    if [ ! -e "$storage" ]; then
        echo "FAIL $kind: its storage could not be read"; failed=$((failed + 1)); return
    fi
    # mke2fs's lost+found is the disk's own.
    diff=$(diff <(LC_ALL=C sort "$work/expected") <(listing "$storage" | grep -vx 'd lost+found'))
    where=$(readlink "$storage" || true)
    [ -n "$where" ] || umount "$storage"
    if [ -n "$diff" ]; then
        echo "FAIL $kind: the storage differs from what the mount showed (< mount, > storage):"
        printf '%s\n' "$diff" | grep '^[<>]' | sed 's/^/    /' | head -40
        failed=$((failed + 1))
    else
        echo "  $kind: the storage holds what the mount showed, $cases cases in $((SECONDS - kind_start)) s"
        passed=$((passed + 1))
    fi
}

for kind in "${kinds[@]}"; do
    mkdir -p "/mnt/$kind"
    if ! "mount_$kind" "/mnt/$kind" > "$work/mount.log" 2>&1; then
        echo "FAIL $kind: the mount failed: $(tr '\n' ' ' < "$work/mount.log")"
        failed=$((failed + 1))
        continue
    fi
    place=/mnt/$kind cases=0 kind_start=$SECONDS
    : > "$work/expected"
    echo "== $kind: $(awk -v m="/mnt/$kind" '$2 == m { print $1, $3, $4 }' /proc/mounts)"

    begin "$kind: a file"
    wrapper=("${traced[@]}")
    renames_file
    wrapper=()
    file_method=$(method) file_answers=$(answers)
    end
    begin "$kind: a directory with content"
    wrapper=("${traced[@]}")
    renames_directory
    wrapper=()
    directory_method=$(method)
    end
    echo "  $kind:$file_answers; a file by $file_method, a directory by $directory_method"

    table_case 1987-03-15 REPORT.TXT "Filename REPO0315.87 exists" 1 "REPORT.TXT REPO0315.87" "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
    table_case 1987-03-15 MISSING.TXT "MISSING.TXT not found" 1 "" ""
    for things in file directory; do
        for round in $(seq "$sequence"); do
            begin "$kind: a $things among $sequence, number $round"
            "renames_$things"
            end
        done
    done
    for things in files directories; do
        rounds=$directory_pairs
        [ "$things" = files ] && rounds=$file_pairs
        for round in $(seq "$rounds"); do
            begin "$kind: two runs at once share one dated name, $things, round $round"
            pair "$things"
            end
        done
    done
    echo "  $kind: mv -n -T, $measured_pairs racing pairs of files: $(measure_pairs files mv "$place" "$measured_pairs")"
    storage_matches
done

# Two mounts of one NFS export with separate caches, as two machines see it.
for version in 3 4.2; do
    [ -z "${GUEST_KINDS:-}" ] || [[ " $GUEST_KINDS " == *" nfs${version%.2} "* ]] || continue
    kind=nfs$version-two-mounts
    options=vers=$version,nosharecache
    [ "$version" = 3 ] && options+=,nolock
    mkdir -p "/mnt/$kind-a" "/mnt/$kind-b"
    if ! nfs_mount "$kind" "$options" "/mnt/$kind-a" > "$work/mount.log" 2>&1 ||
       ! nfs_mount "$kind" "$options" "/mnt/$kind-b" >> "$work/mount.log" 2>&1; then
        echo "FAIL $kind: the mounts failed: $(tr '\n' ' ' < "$work/mount.log")"
        failed=$((failed + 1))
        continue
    fi
    place=/mnt/$kind-a cases=0 kind_start=$SECONDS
    : > "$work/expected"
    echo "== $kind: $(awk -v m="/mnt/$kind-b" '$2 == m { print $1, $3, $4 }' /proc/mounts)"
    for things in files directories; do
        rounds=$directory_pairs
        [ "$things" = files ] && rounds=$file_pairs
        for round in $(seq "$rounds"); do
            begin "$kind: one run through each mount, $things, round $round"
            pair "$things" "/mnt/$kind-b" "/srv/nfs/$kind"
            end
        done
    done
    for command in merivast mv; do
        echo "  $kind: $command, $measured_pairs racing pairs of files: $(measure_pairs files "$command" "/mnt/$kind-b" "$measured_pairs" "/srv/nfs/$kind")"
        echo "  $kind: $command, $empty_pairs racing pairs of empty directories: $(measure_pairs directories "$command" "/mnt/$kind-b" "$empty_pairs" "/srv/nfs/$kind")"
    done
    cd /
    umount "/mnt/$kind-b" "/mnt/$kind-a"
done

# Two mounts of one SMB share with separate caches and connections
# (nosharesock), one run through each; and the dated name made on the
# server's side, behind the client's cache, just after the client looked it
# up as missing. The client decides RENAME_NOREPLACE from its own cache, so
# both are measures, not tests: what they lose is printed.
for version in 3.1.1 1.0; do
    [ -z "${GUEST_KINDS:-}" ] || [[ " $GUEST_KINDS " == *" cifs${version%%.*} "* ]] || continue
    kind=cifs$version-two-mounts
    options=vers=$version,nosharesock
    mkdir -p "/mnt/$kind-a" "/mnt/$kind-b"
    if ! cifs_mount "$kind" "$options" "/mnt/$kind-a" > "$work/mount.log" 2>&1 ||
       ! cifs_mount "$kind" "$options" "/mnt/$kind-b" >> "$work/mount.log" 2>&1; then
        echo "FAIL $kind: the mounts failed: $(tr '\n' ' ' < "$work/mount.log")"
        failed=$((failed + 1))
        continue
    fi
    place=/mnt/$kind-a
    echo "== $kind: $(awk -v m="/mnt/$kind-b" '$2 == m { print $1, $3, $4 }' /proc/mounts)"
    for command in merivast mv; do
        echo "  $kind: $command, $measured_pairs racing pairs of files: $(measure_pairs files "$command" "/mnt/$kind-b" "$measured_pairs" "/srv/smb/$kind")"
        echo "  $kind: $command, $empty_pairs racing pairs of directories holding a file: $(measure_pairs full "$command" "/mnt/$kind-b" "$empty_pairs" "/srv/smb/$kind")"
    done
    refused=0 replaced=0 other=0
    for round in $(seq "$sequence"); do
        dir=/mnt/$kind-a/server-$round
        mkdir "$dir" && cd "$dir" && printf mine > REPORT.TXT || break
        [ ! -e "REPO$day" ] || echo "  REPO$day is there before the server made it"
        printf theirs > "/srv/smb/$kind/server-$round/REPO$day"
        env TZ="$tz" "$MERIVAST" REPORT.TXT > /dev/null
        case "$(cat "/srv/smb/$kind/server-$round/REPO$day" 2> /dev/null)|$(cat "/srv/smb/$kind/server-$round/REPORT.TXT" 2> /dev/null)" in
            "theirs|mine") refused=$((refused + 1)) ;;
            "mine|") replaced=$((replaced + 1)) ;;
            *) other=$((other + 1)) ;;
        esac
        cd /
    done
    echo "  $kind: the dated name made on the server's side just before a run, $sequence times: refused $refused, replaced $replaced, other $other"
    cd /
    umount "/mnt/$kind-b" "/mnt/$kind-a"
done

finish
