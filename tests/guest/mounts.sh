#!/bin/bash
# SPDX-License-Identifier: MIT
# Run in the qemu guest (tests/guest/boot runs it as /job/run): the static
# binary on the kernel's own file systems and clients. ext4, vfat and exfat
# on virtio disks the host made; NFSv3 and NFSv4.2 from the kernel's nfsd on
# the guest's loopback; CIFS with SMB 3.1.1 and SMB 1.0 (unix extensions)
# from smbd on the loopback; 9p (passthrough and mapped-xattr) over host
# directories. On each: a file and a directory renamed, a taken name, a
# missing file, a directory that is a mount point, files and directories
# one after another, racing pairs of files and of directories with content,
# each pair with one winner (10, 50 and 20 in the full set,
# GUEST_ROUNDS=full); then the storage read after unmounting (a disk
# mounted again, the server's own directory, or, for 9p, the host's
# directory, read by the host from the listing left in /results). Beside
# it, what mv -n -T loses of as many racing pairs. Then
# two NFS mounts of one export with separate caches (nosharecache), and two
# SMB mounts of one share (nosharesock), one run through each: files,
# directories with content and empty directories, a reservation the other
# client fills, each read on the server; what this tool and mv -n -T lose
# of as many pairs, and the window another client's plain rename leaves.
[ -f /etc/merivast-guest ] && grep -qa /job/boot /proc/1/cmdline ||
    { echo "guest run: not the guest; nothing done" >&2; exit 1; }
export MERIVAST=/job/merivast MERIVAST_STATIC=1
# The host may name the kinds to run (GUEST_KINDS).
# shellcheck source=/dev/null # written by the host for this run
[ ! -f /job/kinds ] || . /job/kinds
# shellcheck source=../e2e/lib.sh
. /job/lib.sh
# shellcheck source=../e2e/mount_checks.sh
. /job/mount_checks.sh
results=/results

# Each case runs in a directory of its own on the file system under test,
# kept to the end: what the mount shows there when the case ends is noted,
# and the storage must hold the same once it is unmounted.
place='' cases=0 case_dir=''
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
# Across two mounts the CI set measures mv -n -T alone, and fewer pairs:
# its tested pairs show this tool.
if [ "${GUEST_ROUNDS:-}" = full ]; then
    sequence=10 file_pairs=50 directory_pairs=20 measured_pairs=50 empty_pairs=20 two_measured=(merivast mv)
else
    sequence=2 file_pairs=10 directory_pairs=4 measured_pairs=10 empty_pairs=5 two_measured=(mv)
fi
kinds=(ext4 vfat exfat nfs3 nfs4 cifs3 cifs1 9p-passthrough 9p-mapped)
# How each renames a file and a directory: the kernel's RENAME_NOREPLACE
# where it decides at the disk; on NFS and SMB only steps the server refuses
# when the name is taken (SMB's client would decide RENAME_NOREPLACE from
# its own cache); on 9p, one client of the host's directory, the look.
declare -A methods=([ext4]="renameat2 renameat2" [vfat]="renameat2 renameat2" [exfat]="renameat2 renameat2"
                    [nfs3]="link reservation" [nfs4]="link reservation" [cifs3]="link reservation"
                    [cifs1]="link reservation" [9p-passthrough]="link look" [9p-mapped]="link look")
[ -z "${GUEST_KINDS:-}" ] || read -ra kinds <<< "$GUEST_KINDS"

renames_directory()
{
    make_files photos/A.JPG photos/sub/B.JPG
    run_tool 1987-03-15 photos
    expect_result "photos renamed to phot0315.87" 0
    expect_files "phot0315.87/A.JPG=photos/A.JPG" "phot0315.87/sub/B.JPG=photos/sub/B.JPG"
    [ ! -e photos ] || fault "photos is still there"
}

# pair THINGS [SECOND SERVER]: two runs at once on REPO1.X and REPO2.X
# (files, directories holding a file, or empty directories), both dated
# REPO0315.87, the second through the mount SECOND (the same directory by
# another mount) if given, and the outcome then read in the server's own
# directory SERVER (either mount's cache may still show the other's work as
# it was): one wins, the other keeps its name, nothing is lost or left over.
# An SMB server keeps a removed name while another client still has the
# file open (that client closes it about a second later): the server's
# directory is read once only the expected names are left, or after 5 s.
pair()
{
    local things=$1 second=${2:-.} server=${3:-} i status1 status2 suffix=TXT inner='' winner loser
    case $things in
        directories) suffix=D inner=/A; make_files "REPO1.D/A" "REPO2.D/A" ;;
        empty) suffix=D; mkdir REPO1.D REPO2.D ;;
        *) make_files REPO1.TXT REPO2.TXT ;;
    esac
    [ "$second" = . ] || second=$second/$case_dir
    pin 1987-03-15
    "${pinned[@]}" "$MERIVAST" "REPO1.$suffix" > "$work/out1" &
    i=$!
    "${pinned[@]}" "$MERIVAST" "$second/REPO2.$suffix" > "$work/out2"
    status2=$?
    wait "$i"
    status1=$?
    [ -z "$server" ] || cd "$server/$case_dir" || fault "no $server/$case_dir"
    for _ in $(seq 50); do
        [ "$(find . -mindepth 1 -maxdepth 1 | wc -l)" -gt 2 ] || break
        sleep 0.1
    done
    case "$status1$status2" in
        01) winner=REPO1.$suffix loser=REPO2.$suffix ;;
        10) winner=REPO2.$suffix loser=REPO1.$suffix ;;
        *) fault "statuses $status1 and $status2"; winner='' loser='' ;;
    esac
    if [ "$things" = empty ]; then
        expect_files
        [ "$(find . -mindepth 1 -printf '%P|' | tr '|' '\n' | LC_ALL=C sort | tr '\n' '|')" = \
          "$(printf '%s\n' "$loser" "REPO$day" | LC_ALL=C sort | tr '\n' '|')" ] ||
            fault "directories: $(find . -mindepth 1 -printf '%P|'), winner $winner"
    else
        if [ -n "$winner" ]; then
            expect_files "REPO$day$inner=$winner$inner" "$loser$inner=$loser$inner"
        else
            expect_files "REPO1.$suffix$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner"
        fi
        [ "$(find . -mindepth 1 -type d | wc -l)" = "$([ -n "$inner" ] && echo 2 || echo 0)" ] ||
            fault "directories: $(find . -mindepth 1 -type d -printf '%P|')"
    fi
    [ -z "$server" ] || cd "$place/$case_dir" || return
}

# measure_pairs WHAT COMMAND SECOND N [SERVER]: N racing pairs of COMMAND
# (merivast or mv) on files, empty directories or directories holding a file
# (full) in a scratch directory of the mount, the second through SECOND;
# prints, as read in SERVER (the server's own directory; the mount by
# default), in how many pairs a file's content or a directory was lost, in
# how many an entry was left under two names, and in how many both runs
# said they had renamed. Not a test: a measure.
measure_pairs()
{
    local what=$1 command=$2 second=$3 n=$4 server=${5:-$place} round lost=0 extra=0 both=0 s1 s2 dir entries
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
        entries=$(find "$server/$dir" -mindepth 1 -maxdepth 1 | wc -l)
        if [ "$what" = directories ]; then
            [ "$entries" -ge 2 ] || lost=$((lost + 1))
        else
            [ "$(find "$server/$dir" -type f -exec cat {} + | fold -w1 | LC_ALL=C sort -u | tr -d '\n')" = 12 ] ||
                lost=$((lost + 1))
        fi
        [ "$entries" -le 2 ] || extra=$((extra + 1))
        [ "$s1$s2" != 00 ] || both=$((both + 1))
        # Through a second mount's cache the removal may find the directory not yet empty.
        cd / && rm -rf "${place:?}/$dir" 2> /dev/null
    done
    echo "$lost lost, $extra left an extra name, both said renamed $both"
}

# filled_reservation SECOND SERVER: a directory's run through this mount is
# held (strace delays its rename by 3 s) once its reservation, the empty
# directory at the dated name, is made; meanwhile another client (the mount
# SECOND) puts a file into the reservation. The server refuses to replace a
# directory that is no longer empty: the run says not found, its directory
# keeps its name and content, the other's file stays in the reservation.
filled_reservation()
{
    local second=$1/$case_dir server=$2/$case_dir i
    make_files photos/A.JPG
    env TZ="$tz" strace -f -qq -o /dev/null -e trace=renameat -e inject=renameat:delay_enter=3000000 \
        "$MERIVAST" photos > "$out" &
    i=$!
    for _ in $(seq 100); do [ -d "$server/phot$day" ] && break; sleep 0.05; done
    printf theirs > "$second/phot$day/THEIRS" || fault "could not write into the reservation through $1"
    wait "$i"
    status=$?
    cd "$server" || fault "no $server"
    expect_result "photos not found" 1
    expect_files photos/A.JPG=photos/A.JPG "phot$day/THEIRS=theirs"
    cd "$place/$case_dir" || return
}

# replaced_reservation SECOND SERVER: as filled_reservation, but the other
# client renames an empty directory of its own onto the reservation, as a
# run of mv or of a tool without the reservation would: the server lets our
# rename replace that empty directory. Prints what was left. Not a test: a
# measure of the window that no step of ours can close.
replaced_reservation()
{
    local second=$1 dir i
    dir=m-replaced-$RANDOM
    mkdir "$place/$dir" "$place/$dir/photos" "$place/$dir/theirs" && cd "$place/$dir" || return 1
    printf mine > photos/A
    env TZ="$tz" strace -f -qq -o /dev/null -e trace=renameat -e inject=renameat:delay_enter=3000000 \
        "$MERIVAST" photos > /dev/null &
    i=$!
    for _ in $(seq 100); do [ -d "$2/$dir/phot$day" ] && break; sleep 0.05; done
    mv -T "$second/$dir/theirs" "$second/$dir/phot$day" 2>&1
    wait "$i"
    echo "status $?, left: $(cd "$2/$dir" && find . -mindepth 1 -printf '%P ' | tr '\n' ' ')"
    cd /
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

    renames_traced "$kind: a directory with content"
    begin "$kind: the methods taken"
    [ "$file_method $directory_method" = "${methods[$kind]}" ] ||
        fault "a file by $file_method and a directory by $directory_method, expected ${methods[$kind]}"
    end

    table_case 1987-03-15 REPORT.TXT "Filename REPO0315.87 exists" 1 "REPORT.TXT REPO0315.87" "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
    table_case 1987-03-15 MISSING.TXT "MISSING.TXT not found" 1 "" ""
    # The kernel refuses to rename a mount point (EBUSY); nothing is left
    # at the dated name, also where a reservation was made first.
    begin "$kind: a directory that is a mount point"
    make_files photos/A.JPG
    mount -t tmpfs tmpfs photos || fault "cannot mount onto photos"
    run_tool 1987-03-15 photos
    umount photos || fault "cannot unmount photos"
    expect_result "photos not found" 1
    expect_files photos/A.JPG=photos/A.JPG
    [ ! -e "phot$day" ] || fault "an empty phot$day is left"
    end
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

# two_mounts SECOND SERVER: racing pairs with one run through each mount of
# one export or share, read in the server's directory SERVER: files,
# directories holding a file and empty directories, each pair with one
# winner; a reservation the other client fills; then what mv -n -T (and,
# in the full set, this tool) loses of as many pairs, and what another
# client's plain rename onto the reservation leaves.
two_mounts()
{
    local second=$1 server=$2 things rounds round command
    place=/mnt/$kind-a cases=0 kind_start=$SECONDS
    : > "$work/expected"
    for things in files directories empty; do
        rounds=$directory_pairs
        [ "$things" = files ] && rounds=$file_pairs
        for round in $(seq "$rounds"); do
            begin "$kind: one run through each mount, $things, round $round"
            pair "$things" "$second" "$server"
            end
        done
    done
    begin "$kind: the other client puts a file into the reservation"
    filled_reservation "$second" "$server"
    end
    for command in "${two_measured[@]}"; do
        echo "  $kind: $command, $measured_pairs racing pairs of files: $(measure_pairs files "$command" "$second" "$measured_pairs" "$server")"
        echo "  $kind: $command, $empty_pairs racing pairs of empty directories: $(measure_pairs directories "$command" "$second" "$empty_pairs" "$server")"
    done
    echo "  $kind: the other client renames an empty directory onto the reservation: $(replaced_reservation "$second" "$server")"
}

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
    two_mounts "/mnt/$kind-b" "/srv/nfs/$kind"
    cd /
    umount "/mnt/$kind-b" "/mnt/$kind-a"
done

# Two mounts of one SMB share with separate caches and connections
# (nosharesock), as two machines see it; and the dated name made on the
# server's side, behind the client's cache, just after the client looked it
# up as missing.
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
    echo "== $kind: $(awk -v m="/mnt/$kind-b" '$2 == m { print $1, $3, $4 }' /proc/mounts)"
    two_mounts "/mnt/$kind-b" "/srv/smb/$kind"
    for round in $(seq "$sequence"); do
        begin "$kind: the dated name made on the server's side just before a run, round $round"
        make_files REPORT.TXT
        [ ! -e "REPO$day" ] || fault "REPO$day is there before the server made it"
        printf theirs > "/srv/smb/$kind/$case_dir/REPO$day"
        run_tool 1987-03-15 REPORT.TXT
        # The probe still finds the name missing in the client's cache; the
        # server refuses the link, as for the loser of a race.
        expect_result "REPORT.TXT not found" 1
        expect_files REPORT.TXT=REPORT.TXT REPO0315.87=theirs
        end
    done
    cd /
    umount "/mnt/$kind-b" "/mnt/$kind-a"
done

finish
