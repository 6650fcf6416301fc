#!/bin/bash
# SPDX-License-Identifier: MIT
# The real binary on real FUSE file systems, none of which takes
# RENAME_NOREPLACE: exFAT (exfat-fuse, on a loop device), NTFS (ntfs-3g),
# bindfs over the test's own directory and a zip archive (fuse-zip). On each:
# a file, a directory with content, a taken name, a missing file, another
# program acting on the reservation, and two runs at once whose files or
# directories share one dated name. Needs root, /dev/fuse and
# loop devices; with MERIVAST_REQUIRE_MOUNTS set a mount that cannot be made
# fails the test, otherwise it is skipped (status 77), saying why.
. "$(dirname "$0")/lib.sh"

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
mounts=() loops=()
cleanup()
{
    local m l
    cd /
    for m in "${mounts[@]}"; do umount "$m" 2> /dev/null || fusermount -u "$m" 2> /dev/null; done
    # The file system's daemon may hold the loop device a moment longer.
    for l in "${loops[@]}"; do
        for _ in $(seq 50); do losetup -d "$l" 2> /dev/null && break; sleep 0.1; done
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Each case runs in a fresh directory on the file system under test.
place=
fresh_dir() { cd / && rm -rf "$place/d" && mkdir "$place/d" && cd "$place/d"; }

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

# mount_KIND MOUNTPOINT: mounts a fresh file system of that kind there.
mount_exfat()
{
    truncate -s 64M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" > /dev/null 2>&1 || return 1
    attach_loop "$work/exfat.img" || return 1
    mount.exfat-fuse "$loop" "$1" > /dev/null 2>&1
}
mount_ntfs()
{
    truncate -s 64M "$work/ntfs.img" && mkntfs -F -Q "$work/ntfs.img" > /dev/null 2>&1 || return 1
    ntfs-3g "$work/ntfs.img" "$1" > /dev/null 2>&1
}
mount_bindfs() { mkdir "$work/bindfs.src" && bindfs "$work/bindfs.src" "$1" > /dev/null 2>&1; }
mount_zip() { fuse-zip "$work/archive.zip" "$1" > /dev/null 2>&1; }

# kind | what it needs (a command each) | Debian packages
kinds=(
  "exfat|mkfs.exfat mount.exfat-fuse losetup|exfatprogs exfat-fuse"
  "ntfs|mkntfs ntfs-3g|ntfs-3g"
  "bindfs|bindfs|bindfs"
  "zip|fuse-zip|fuse-zip"
)

# method: how the last run on REPORT.TXT renamed, from its calls.
method()
{
    if grep -q 'renameat2(.*= 0$' "$work/calls"; then echo renameat2
    elif grep -q 'linkat(.*= 0$' "$work/calls"; then echo link
    elif grep -qE "(openat\(.*$day\", .*O_EXCL|mkdirat\().*= [0-9]+\$" "$work/calls"; then echo reservation
    elif grep -q 'renameat(.*= 0$' "$work/calls"; then echo look
    else echo none
    fi
}
traced=(strace -f -qq -o "$work/calls" -e trace=renameat2,linkat,openat,mkdirat,renameat)

# pair THINGS [HOLD...]: two runs at once on REPO1.X and REPO2.X (files, or
# directories holding a file), both dated REPO0315.87: one wins, the other
# keeps its name, nothing is lost or left over. Plainly, or with each rename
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
    case "$status1$status2" in
        01) expect_files "REPO$day$inner=REPO1.$suffix$inner" "REPO2.$suffix$inner=REPO2.$suffix$inner" ;;
        10) expect_files "REPO$day$inner=REPO2.$suffix$inner" "REPO1.$suffix$inner=REPO1.$suffix$inner" ;;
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
    strace -f -qq -o /dev/null -P "$new" -e trace="$call" -e "inject=$call:delay_exit=1500000:when=1" \
        "${pinned[@]}" "${runner[@]}" "$MERIVAST" "$name" > "$out" 2> "$work/err" &
    tracer=$!
    for _ in $(seq 300); do [ -e "$new" ] && break; sleep 0.01; done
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

for row in "${kinds[@]}"; do
    IFS='|' read -r kind commands packages <<< "$row"
    reservation_calls=(mkdirat openat)
    missing=
    for c in $commands; do command -v "$c" > /dev/null || missing+=" $c"; done
    if [ -n "$missing" ]; then cannot "$kind: missing$missing (Debian packages $packages)"; continue; fi
    if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ]; then cannot "$kind: needs root and /dev/fuse"; continue; fi
    mkdir "$work/$kind"
    if ! "mount_$kind" "$work/$kind"; then cannot "$kind: the mount failed"; continue; fi
    mounts+=("$work/$kind")
    place=$work/$kind

    begin "$kind: a file"
    make_files REPORT.TXT
    wrapper=("${traced[@]}")
    run_tool 1987-03-15 REPORT.TXT
    wrapper=()
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    expect_files REPO0315.87=REPORT.TXT
    file_method=$(method)
    echo "  $kind: a file by $file_method"
    end

    begin "$kind: a directory with content"
    make_files photos/A.JPG photos/sub/B.JPG
    wrapper=("${traced[@]}")
    run_tool 1987-03-15 photos
    wrapper=()
    expect_result "photos renamed to phot0315.87" 0
    expect_files "phot0315.87/A.JPG=photos/A.JPG" "phot0315.87/sub/B.JPG=photos/sub/B.JPG"
    [ ! -e photos ] || fault "photos is still there"
    directory_method=$(method)
    echo "  $kind: a directory by $directory_method"
    end

    table_case 1987-03-15 REPORT.TXT "Filename REPO0315.87 exists" 1 "REPORT.TXT REPO0315.87" "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
    table_case 1987-03-15 MISSING.TXT "MISSING.TXT not found" 1 "" ""

    # Another program acts on the reservation before the rename: what it put
    # there stays, and the file keeps its name. fuse-zip's rename would
    # replace a directory with content.
    [ "$directory_method" = reservation ] || reservation_calls=()
    for call in "${reservation_calls[@]}"; do
        begin "$kind: a file put into a directory reservation after its $call: kept, the rename refused"
        make_files photos/A.JPG
        during "$call" fill photos
        expect_result "photos not found" 1
        expect_files photos/A.JPG=photos/A.JPG "phot0315.87/T.TXT=theirs"
        end
    done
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
    cd /
done

if [ ${#skipped[@]} -gt 0 ] && [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then
    echo "no file system could be mounted; set MERIVAST_REQUIRE_MOUNTS to make that a failure"
    exit 77
fi
finish
