#!/bin/bash
# SPDX-License-Identifier: MIT
# On a FUSE file system that misbehaves on request, the file is renamed once or left as it was.
#
# The real binary on the test's own FUSE file system (faultfs.py), which
# passes through to a directory and misbehaves as served file systems do: a
# removal carried out and answered EIO, removals refused, links refused or
# answered ENOENT, a link made and answered EIO. Mounted with allow_other,
# once with the backing files' inode numbers (use_ino) and once with a
# number for each name. After each run the backing directory is read, not
# only the mount. Needs root and /dev/fuse; with MERIVAST_REQUIRE_MOUNTS set
# a mount that cannot be made fails the test, otherwise it is skipped (77).
#
# The tests' own FUSE file system (tests/e2e/faultfs.py, Python with Debian's
# python3-fusepy), passing through to a directory, mounted with allow_other
# and default_permissions, once with use_ino (the backing files' inode
# numbers) and once without (a number for each name), whose faults the test
# switches: after each run the backing directory is read. A file by the link,
# a directory with content by the look and a plain rename; the old name's
# removal carried out and answered EIO (the new name kept, reported as
# refused); the old name's removal answered ENOENT but not done (both names
# kept, reported as refused); the old name's removal refused once while
# another file is moved onto the old name when the new name's removal is asked
# for (both kept, that file too, the new name never removed); every removal
# refused (both names, one removal); links answered ENOENT (renamed by the
# look), made and answered EIO (both names, nothing removed), refused (renamed
# by the look and a plain rename, also after renameat2 answers ENOSYS, as the
# mount is not on a disk); without links, a plain rename carried out and
# answered EIO (the file kept at the new name, reported as refused), a
# directory renamed as nobody in a directory of mode 333 that it cannot list,
# a dangling symlink at the dated name, and a file of root's with mode 000
# there met by a run as nobody: never replaced; a new version saved over the
# old name through the mount while strace holds the link at its entry: with
# use_ino renamed with one name, without it both kept and reported as refused;
# without links, a plain rename answered 0 and not done (reported as refused,
# the file kept: without use_ino the old name then shows a new number, and
# only the missing dated name tells); a logger's new empty file made at the
# old name right after the link's removal, and after the plain rename
# (renamed, the new file kept); the old name's removal answered 0 and not done
# (both names kept: the dated name's two links tell). And mounted as type
# fuse.fuse-zip: the reservation, and the look where the run's mount table is
# emptied (/dev/null bound over it in a mount namespace of its own), where a
# directory with content is refused and kept; the rename of a file or a
# directory onto the reservation answered 0 but not done (reported as refused,
# the old name kept, the reservation removed); the rename of a file or a
# directory onto the reservation carried out and answered EIO, ENOMEM or EPERM
# (the file or directory kept at the dated name, nothing removed); and the
# same answered EPERM, ENOENT or ENOSPC on mounts that number files by lookup
# (no use_ino), one showing every entry with mode 0777 and owner root as
# exfat-fuse does (an empty file), one with the reservation's own modes (an
# empty file of mode 0600, an empty directory of mode 0700): each kept at the
# dated name, which looks like the reservation; only the old name, asked past
# the cache, shows that it moved. On those mounts (the reservation's own
# modes, one mode for every entry, and with negative_timeout): a file and a
# directory with content renamed onto the reservation, also while a writer
# appends to the file through the mount and with a logger's new file at the
# old name right after the rename; the rename answered 0 and not done, where
# the dated name shows the file's number with the reservation's content: for a
# file or a directory with content reported as refused, the reservation
# removed; for an empty file of mode 0600 (or one mode for every entry)
# reported as refused and nothing removed. And mounted with negative_timeout,
# where the kernel keeps a missing name's absence: a link made and answered
# EIO, which the look alone misses, found in the listing (both names kept,
# reported as refused). And with every statfs answered EIO: a file and a
# directory with content renamed (the mount table names the file system), and
# refused, kept, where the run's mount table is emptied as well. And, the
# directory's lock: without links, 25 pairs of runs started together whose
# files share one dated name (one renamed, the other kept under its own name,
# in the backing directory); eight runs at once, each on a name of its own, on
# the mount answering each listing after 0.5 s (all renamed: none waited past
# the lock's 30 s); a lock on the directory held by another process (all the
# run's 30 s and more): the run reports the file not found after 30 s and
# makes no call on the file system's names; a SIGTERM while the run waits for
# that lock, and one after a refused link while the file system gives a
# listing without end (each read more entries): the run ends by it within 3 s
# (status 143), nothing changed. A listing that never ends once the change is
# made, a SIGTERM 2 s into the run: after the link and the removal and after
# the plain rename, with and without use_ino, the run ends by it within 5 s
# (status 143); onto the reservation, where signals stay held and the listing
# is bounded, it ends within 5 s, by itself (reported as refused) or by the
# signal; each time the backing directory holds the file under its dated name
# alone.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
command -v setpriv > /dev/null || { echo "missing setpriv (Debian package util-linux)"; exit 1; }
python=/usr/bin/python3
"$python" -c 'import fusepy' 2> /dev/null || { echo "missing fusepy for $python (Debian package python3-fusepy)"; exit 1; }
faultfs=$(dirname "$(realpath "$0")")/faultfs.py

fs_pids=() mounts=()
cleanup()
{
    local m p
    cd /
    for m in "${mounts[@]}"; do fusermount -u "$m" 2> /dev/null || umount "$m" 2> /dev/null; done
    for p in "${fs_pids[@]}"; do wait "$p" 2> /dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ]; then
    if [ -n "${MERIVAST_REQUIRE_MOUNTS:-}" ]; then echo "FAIL faultfs: needs root and /dev/fuse"; exit 1; fi
    echo "skipped: faultfs needs root and /dev/fuse"
    exit 77
fi

# The run as nobody needs a binary and directories that every user can reach.
chmod 755 "$work"
cp "$MERIVAST" "$work/merivast"
as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

# mount_faultfs NAME [OPTION...]: mounts the file system over
# $work/NAME.backing at $work/NAME, with faultfs.py's OPTIONs.
mount_faultfs()
{
    local numbers=$1; shift
    backing=$work/$numbers.backing place=$work/$numbers control=$work/$numbers.control log=$work/$numbers.log
    mkdir -m 755 "$backing" "$place" && : > "$control"
    "$python" "$faultfs" "$backing" "$place" "$control" "$log" "$@" > "$work/$numbers.out" 2>&1 &
    fs_pids+=($!)
    for _ in $(seq 100); do mountpoint -q "$place" && break; sleep 0.1; done
    mountpoint -q "$place" || { echo "FAIL faultfs ($numbers) did not mount:"; cat "$work/$numbers.out"; exit 1; }
    mounts+=("$place")
}

# Each case runs in a fresh directory on the mount, with no fault set.
fresh_dir()
{
    cd / && : > "$control" && rm -rf "$place/d" && mkdir -m 755 "$place/d" && : > "$log" && cd "$place/d" ||
        { echo "FAIL ${case_name:-setup}: cannot make $place/d"; exit 1; }
}
faults() { printf '%s\n' "$@" > "$control"; }

# in_backing ENTRY...: expect_files, read in the backing directory.
in_backing()
{
    local here=$PWD
    cd "$backing/d" && expect_files "$@"
    cd "$here" || exit 1
}
# one_file A B: A and B are one file in the backing directory.
one_file() { [ "$backing/d/$1" -ef "$backing/d/$2" ] || fault "$1 and $2 are not one file in the backing directory"; }
# removals: the unlinks the file system was asked for, as "NAME ANSWER" lines.
removals() { sed -n 's|^unlink /d/||p' "$log"; }
no_removal_of()
{
    ! removals | grep -q "^${1//0315.87/$day} " || fault "$1 was removed: $(removals | tr '\n' '|')"
}

calls=$work/calls
traced=(strace -f -qq -o "$calls" -e "trace=renameat2,renameat,linkat,unlinkat,openat,mkdirat")
# reserved: whether the run made a reservation at a dated name.
reserved() { grep -qE "^[0-9]* *(openat\(.*\"[a-zA-Z]{4}$day\", .*O_CREAT|mkdirat\()" "$calls"; }

# held_link ACTION: the tool on REPORT.TXT, with strace holding its link at
# the call's entry; once the run waits there, ACTION runs.
held_link()
{
    local action=$1 tracer
    pin 1987-03-15
    : > "$work/pid"
    # shellcheck disable=SC2016 # the child shell's own $$ and arguments
    strace -f -qq -o /dev/null -e trace=linkat -e inject=linkat:delay_enter=1500000 \
        sh -c 'echo $$ > "$0"; exec "$@"' "$work/pid" "${pinned[@]}" "${runner[@]}" "$MERIVAST" REPORT.TXT \
        > "$out" 2> "$work/err" &
    tracer=$!
    # /proc/PID/syscall names the call (linkat is 265 on x86_64) the stopped run is in.
    for _ in $(seq 500); do
        pid=$(cat "$work/pid")
        [ -n "$pid" ] && [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2> /dev/null)" = 265 ] && break
        sleep 0.01
    done
    if [ "$(cut -d' ' -f1 "/proc/$pid/syscall" 2> /dev/null)" = 265 ]; then "$action"; else fault "the link was not reached"; fi
    wait "$tracer"
    status=$?
}
# An editor saves a new version over the old name, through the mount.
save_over() { printf saved > .REPORT.new && mv -f .REPORT.new REPORT.TXT; }

for numbers in use_ino per_name; do
    if [ "$numbers" = use_ino ]; then mount_faultfs use_ino use_ino; else mount_faultfs per_name; fi

    begin "$numbers: a file, by the link"
    make_files REPORT.TXT
    wrapper=("${traced[@]}")
    run_tool 1987-03-15 REPORT.TXT
    wrapper=()
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    in_backing REPO0315.87=REPORT.TXT
    grep -q 'linkat(.*= 0$' "$calls" || fault "no link"
    end

    begin "$numbers: a directory with content, by the look and a plain rename"
    make_files photos/A.JPG photos/sub/B.JPG
    wrapper=("${traced[@]}")
    run_tool 1987-03-15 photos
    wrapper=()
    expect_result "photos renamed to phot0315.87" 0
    in_backing "phot0315.87/A.JPG=photos/A.JPG" "phot0315.87/sub/B.JPG=photos/sub/B.JPG"
    [ ! -e "$backing/d/photos" ] || fault "photos is still in the backing directory"
    reserved && fault "a reservation was made"
    end

    # The old name's removal is done, then answered EIO: the kernel's cache
    # still shows the old name, and the new one is now the file's only name.
    begin "$numbers: the old name's removal done and answered EIO: the new name kept"
    make_files REPORT.TXT
    faults unlink-eio
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPO0315.87=REPORT.TXT
    no_removal_of REPO0315.87
    end

    # The old name's removal refused once; when the new name's removal is
    # asked for, another program has moved a file onto the old name.
    begin "$numbers: the old name's removal refused, then another file moved onto it: both kept"
    make_files REPORT.TXT OTHER
    faults unlink-refuse-first "swap-on-unlink REPO$day OTHER REPORT.TXT"
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT OTHER=OTHER
    one_file REPORT.TXT "REPO$day"
    no_removal_of REPO0315.87
    end

    # Answered as if done (ENOENT: already gone), yet not done: the old name
    # still shows the file, past the kernel's cache.
    begin "$numbers: the old name's removal answered ENOENT and not done: both names kept"
    make_files REPORT.TXT
    faults unlink-enoent-undone
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
    one_file REPORT.TXT "REPO$day"
    end

    begin "$numbers: every removal refused: the file keeps both names"
    make_files REPORT.TXT
    faults unlink-refuse
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
    one_file REPORT.TXT "REPO$day"
    [ "$(removals)" = "REPORT.TXT EPERM" ] || fault "removals: $(removals | tr '\n' '|')"
    end

    begin "$numbers: a link answered ENOENT (a file system that cannot link): renamed by the look"
    make_files REPORT.TXT
    faults link-enoent
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    in_backing REPO0315.87=REPORT.TXT
    end

    begin "$numbers: a link made and answered EIO: seen by the look, both names kept"
    make_files REPORT.TXT
    faults link-eio
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
    one_file REPORT.TXT "REPO$day"
    [ -z "$(removals)" ] || fault "removals: $(removals | tr '\n' '|')"
    end

    # Without links and off a disk: the look, then the plain rename, also
    # where renameat2 answers ENOSYS.
    for answer in "" renameat2:error=ENOSYS; do
        begin "$numbers: every link refused${answer:+, $answer}: renamed by the look and a plain rename"
        make_files REPORT.TXT
        faults link-refuse
        wrapper=("${traced[@]}" ${answer:+-e "inject=$answer"})
        run_tool 1987-03-15 REPORT.TXT
        wrapper=()
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
        in_backing REPO0315.87=REPORT.TXT
        reserved && fault "a reservation was made"
        grep -q "^rename /d/REPORT.TXT /d/REPO$day 0\$" "$log" || fault "no plain rename: $(tr '\n' '|' < "$log")"
        end
    done

    # The plain rename carried out and answered EIO: the file stands at the
    # new name, which nothing removes; the run cannot show that it did.
    begin "$numbers: without links, the plain rename done and answered EIO: the file kept at the new name"
    make_files REPORT.TXT
    faults link-refuse "rename-after EIO"
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPO0315.87=REPORT.TXT
    no_removal_of REPO0315.87
    end

    # A directory that the caller may write and search but not read: no link
    # is tried for a directory, so the listing is not needed, and the look
    # and plain rename go on, as mv -n would.
    begin "$numbers: a directory renamed in a directory that cannot be listed"
    make_files sub/photos/A.JPG
    chmod 333 sub
    wrapper=("${as_nobody[@]}")
    MERIVAST=$work/merivast run_tool 1987-03-15 sub/photos
    wrapper=()
    expect_result "sub/photos renamed to sub/phot0315.87" 0
    in_backing "sub/phot0315.87/A.JPG=sub/photos/A.JPG"
    end

    begin "$numbers: without links, a dangling symlink at the dated name is never replaced"
    make_files REPORT.TXT
    ln -s nowhere "REPO$day"
    faults link-refuse
    run_tool 1987-03-15 REPORT.TXT
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT
    [ "$(readlink "$backing/d/REPO$day")" = nowhere ] || fault "the symlink changed"
    end

    begin "$numbers: without links, a file of root's with mode 000, run by nobody: never replaced"
    make_files REPORT.TXT REPO0315.87
    chmod 000 "REPO$day"
    chown nobody REPORT.TXT && chmod 777 .
    faults link-refuse
    wrapper=("${as_nobody[@]}")
    MERIVAST=$work/merivast run_tool 1987-03-15 REPORT.TXT
    wrapper=()
    expect_result "REPORT.TXT not found" 1
    in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87
    [ "$(stat -c %a:%U "$backing/d/REPO$day")" = 0:root ] || fault "the dated name's file changed"
    end

    # Where the file system numbers files by lookup, a rename answered 0 and
    # not done shows the old name under a new number: only the dated name,
    # missing, shows that nothing moved. A logger's new file at the old name
    # right after the change is another entry there, and the file is at the
    # dated name alone: renamed. A removal answered 0 and not done leaves
    # the file two links, which the dated name shows.
    for case in "rename-undone|link-refuse rename-undone|REPORT.TXT not found|1|REPORT.TXT=REPORT.TXT" \
        "new-at-old-name|new-at-old-name|REPORT.TXT renamed to REPO0315.87|0|REPO0315.87=REPORT.TXT REPORT.TXT=" \
        "new-at-old-name, without links|link-refuse new-at-old-name|REPORT.TXT renamed to REPO0315.87|0|REPO0315.87=REPORT.TXT REPORT.TXT=" \
        "unlink-undone|unlink-undone|REPORT.TXT not found|1|REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT"; do
        IFS='|' read -r label set result code files <<< "$case"
        begin "$numbers: $label"
        make_files REPORT.TXT
        read -ra set <<< "$set"
        faults "${set[@]}"
        run_tool 1987-03-15 REPORT.TXT
        expect_result "$result" "$code"
        read -ra files <<< "$files"
        in_backing "${files[@]}"
        end
    done

    # An editor saves over the old name between the tool's look at it and
    # the link, which so takes the new version. Where both names show one
    # file, the old name goes; where each name has its own number, nothing
    # shows what the link took, and both stay.
    begin "$numbers: a new version saved over the old name just before the link"
    make_files REPORT.TXT
    held_link save_over
    if [ "$numbers" = use_ino ]; then
        expect_result "REPORT.TXT renamed to REPO0315.87" 0
        in_backing REPO0315.87=saved
    else
        expect_result "REPORT.TXT not found" 1
        in_backing REPORT.TXT=saved REPO0315.87=saved
        one_file REPORT.TXT "REPO$day"
    fi
    end
    cd /
done

# The reservation is taken on fuse-zip, told by its type in the mount
# table: here the test's file system under that type. Where the table
# shows nothing (/dev/null bound over the run's own mountinfo, in a mount
# namespace of its own), the look and plain rename do the job for a file;
# a directory on a FUSE daemon of no known type is refused (fusefat's plain
# rename would lose its content).
mount_faultfs typed use_ino subtype=fuse-zip
hide_table=(unshare --mount sh -c 'mount --bind /dev/null "/proc/$$/mountinfo" && exec "$@"' sh)
for table in readable empty; do
    begin "a FUSE mount of type fuse.fuse-zip without links, the mount table $table"
    make_files REPORT.TXT
    faults link-refuse
    wrapper=("${traced[@]}")
    [ "$table" = empty ] && wrapper+=("${hide_table[@]}")
    run_tool 1987-03-15 REPORT.TXT
    wrapper=()
    expect_result "REPORT.TXT renamed to REPO0315.87" 0
    in_backing REPO0315.87=REPORT.TXT
    if [ "$table" = readable ]; then
        grep -q " - fuse.fuse-zip " /proc/self/mountinfo || fault "no mount of type fuse.fuse-zip"
        reserved || fault "no reservation"
    else
        reserved && fault "a reservation was made"
    fi
    end

    begin "a FUSE mount of type fuse.fuse-zip, a directory, the mount table $table"
    make_files photos/A.JPG
    wrapper=("${traced[@]}")
    [ "$table" = empty ] && wrapper+=("${hide_table[@]}")
    run_tool 1987-03-15 photos
    wrapper=()
    if [ "$table" = readable ]; then
        expect_result "photos renamed to phot0315.87" 0
        in_backing phot0315.87/A.JPG=photos/A.JPG
        reserved || fault "no reservation"
    else
        expect_result "photos not found" 1
        in_backing photos/A.JPG=photos/A.JPG
        made=$(grep -E '^[0-9]* *(renameat|mkdirat)\(' "$calls")
        [ -z "$made" ] || fault "a name was made or moved: $made"
    fi
    end
done

# The rename onto the reservation answered 0 but not carried out: the old
# name, asked past the cache, still holds the file, so the run reports it
# not found, and the reservation, still ours, goes.
for thing in file directory; do
    begin "a FUSE mount of type fuse.fuse-zip: the rename of a $thing onto the reservation answered 0, not done"
    if [ "$thing" = file ]; then old=REPORT.TXT; make_files REPORT.TXT; else old=photos; make_files photos/A.JPG; fi
    faults link-refuse rename-undone
    wrapper=("${traced[@]}")
    run_tool 1987-03-15 "$old"
    wrapper=()
    expect_result "$old not found" 1
    reserved || fault "no reservation"
    if [ "$thing" = file ]; then in_backing REPORT.TXT=REPORT.TXT; else in_backing photos/A.JPG=photos/A.JPG; fi
    [ -z "$(find "$backing/d" -mindepth 1 -maxdepth 1 -name "????$day")" ] || fault "the reservation is left"
    end
done
cd /

# The rename onto the reservation carried out and answered with an error:
# FUSE keeps the attributes it had cached of the reservation, and the name
# now holds the renamed file, which must not be removed as the reservation:
# even after an answer that says refused (EPERM), the name is asked of the
# file system itself before the reservation goes.
for answer in EIO ENOMEM EPERM; do
    for thing in file directory; do
        begin "a FUSE mount of type fuse.fuse-zip: the rename of a $thing onto the reservation done and answered $answer"
        if [ "$thing" = file ]; then old=REPORT.TXT new=REPO0315.87; make_files REPORT.TXT
        else old=photos new=phot0315.87; mkdir photos; fi
        faults link-refuse "rename-after $answer"
        wrapper=("${traced[@]}")
        run_tool 1987-03-15 "$old"
        wrapper=()
        expect_result "$old not found" 1
        reserved || fault "no reservation"
        if [ "$thing" = file ]; then in_backing "$new=$old"
        else [ -d "$backing/d/${new//0315.87/$day}" ] && [ ! -e "$backing/d/$old" ] || fault "the directory is not at its new name"; fi
        no_removal_of "$new"
        end
    done
done
cd /

# The same on file systems that number files by lookup (no use_ino: the
# kernel keeps the reservation's number for the name the file now holds),
# once showing every entry with one mode and owner (as exfat-fuse does) and
# once with the reservation's own modes on an empty file (0600) and an empty
# directory (0700): the renamed file then looks like the reservation, and
# only the old name, asked past the cache, shows that it moved.
mount_faultfs lookup_one one_mode subtype=fuse-zip
mount_faultfs lookup subtype=fuse-zip
for answer in EPERM ENOENT ENOSPC; do
    for mount in lookup_one lookup; do
        for thing in file directory; do
            [ "$mount" = lookup_one ] && [ "$thing" = directory ] && continue
            backing=$work/$mount.backing place=$work/$mount control=$work/$mount.control log=$work/$mount.log
            begin "numbers by lookup ($mount): the rename of an empty $thing onto the reservation done and answered $answer"
            if [ "$thing" = file ]; then old=EMPTY.TXT new=EMPT$day; : > EMPTY.TXT; chmod 600 EMPTY.TXT
            else old=photos new=phot$day; mkdir -m 700 photos; fi
            faults link-refuse "rename-after $answer"
            wrapper=("${traced[@]}")
            run_tool 1987-03-15 "$old"
            wrapper=()
            expect_result "$old not found" 1
            reserved || fault "no reservation"
            [ -e "$backing/d/$new" ] && [ ! -e "$backing/d/$old" ] || fault "the $thing is not at its new name"
            [ "$thing" = directory ] || [ "$(stat -c %s:%a "$backing/d/$new" 2> /dev/null)" = 0:600 ] ||
                fault "the file at the new name: $(stat -c %s:%a "$backing/d/$new" 2>&1)"
            end
        done
    done
done
cd /

# On mounts that number files by lookup, the honest ones: a file and a
# directory with content renamed onto the reservation, also while a writer
# appends to the file (its size and times change during the run), and
# with a logger's new file at the old name right after the rename.
# The rename answered 0 and not done: the dated name shows the file's
# number with the reservation's content. Where it is shown to be the
# reservation (the file had content, or another mode), reported not found
# and the reservation removed; where nothing tells them apart (an empty
# file of mode 0600, or one mode for every entry), reported not found and
# nothing removed. Also with negative_timeout.
mount_faultfs lookup_negative subtype=fuse-zip negative=30
# appending: a writer holding REPORT.TXT open appends through the mount
# until killed, as $writer. Its sleeps do not inherit the file: one still
# holding it once the writer is killed would keep the renamed file open,
# hidden by the daemon, and the next case's directory from being removed.
appending()
{
    (exec 3>> REPORT.TXT; while :; do printf x >&3; sleep 0.01 3>&-; done) &
    writer=$!
}
for mount in lookup lookup_negative lookup_one; do
    backing=$work/$mount.backing place=$work/$mount control=$work/$mount.control log=$work/$mount.log
    # label | faults | the thing | result | what the backing directory holds (a trailing
    # "+" on a file: it starts so, a writer adds to it) | the reservation: kept or gone
    for case in "a file with content|link-refuse|file|renamed|REPO0315.87=REPORT.TXT|" \
        "a directory with content|link-refuse|directory|renamed|phot0315.87/A.JPG=photos/A.JPG|" \
        "a file with content, a writer appending|link-refuse|writer|renamed|REPO0315.87=REPORT.TXT+|" \
        "a file with content, a new file at the old name|link-refuse new-at-old-name|file|renamed|REPO0315.87=REPORT.TXT REPORT.TXT=|" \
        "a file with content, the rename answered 0 and not done|link-refuse rename-undone|file|not found|REPORT.TXT=REPORT.TXT|gone" \
        "a directory with content, the rename answered 0 and not done|link-refuse rename-undone|directory|not found|photos/A.JPG=photos/A.JPG|gone" \
        "an empty file of mode 0600, the rename answered 0 and not done|link-refuse rename-undone|empty|not found|EMPTY.TXT= EMPT0315.87=|kept"; do
        IFS='|' read -r label set thing result files reservation <<< "$case"
        [ "$mount" = lookup_one ] && [ "$thing" = directory ] && continue
        # One mode for every entry: a file with content is still told from
        # the empty reservation.
        begin "numbers by lookup ($mount): $label"
        case $thing in
            file | writer) old=REPORT.TXT new=REPO0315.87; make_files REPORT.TXT ;;
            directory) old=photos new=phot0315.87; make_files photos/A.JPG; chmod 755 photos ;;
            empty) old=EMPTY.TXT new=EMPT0315.87; : > EMPTY.TXT; chmod 600 EMPTY.TXT ;;
        esac
        read -ra set <<< "$set"
        faults "${set[@]}"
        [ "$thing" = writer ] && appending
        wrapper=("${traced[@]}")
        run_tool 1987-03-15 "$old"
        wrapper=()
        [ "$thing" = writer ] && { kill "$writer"; wait "$writer" 2> /dev/null; }
        reserved || fault "no reservation"
        if [ "$result" = renamed ]; then expect_result "$old renamed to $new" 0; else expect_result "$old not found" 1; fi
        read -ra files <<< "$files"
        if [ "$thing" = writer ]; then
            [ ! -e "$backing/d/$old" ] || fault "$old is still in the backing directory"
            grep -qx 'REPORT\.TXTx*' "$backing/d/REPO$day" || fault "REPO$day holds: $(head -c 80 "$backing/d/REPO$day" 2>&1)"
        else
            in_backing "${files[@]}"
        fi
        if [ "$thing" = directory ] && [ "$result" = renamed ]; then
            [ ! -e "$backing/d/photos" ] || fault "photos is still in the backing directory"
        fi
        if [ "$reservation" = gone ]; then
            [ -z "$(find "$backing/d" -mindepth 1 -maxdepth 1 -name "????$day")" ] || fault "the reservation is left"
            grep -q "^unlink /d/${new//0315.87/$day} 0\$" "$log" || [ "$thing" = directory ] || fault "no removal of the reservation"
        fi
        end
    done
done
cd /

# Where the mount table shows nothing, a directory on a local disk takes
# the look, as fstatfs tells its file system; where fstatfs fails, that
# cannot be told, and the directory is refused.
for answer in "" EIO; do
    begin "a directory on a local disk, renameat2 answering EINVAL, the mount table empty${answer:+, fstatfs failing with $answer}"
    cd / && rm -rf "$work/local" && mkdir "$work/local" && cd "$work/local" || exit 1
    make_files photos/A.JPG
    wrapper=(strace -f -qq -o "$calls" -e "trace=renameat2,renameat,fstatfs,statfs" -e inject=renameat2:error=EINVAL)
    [ -n "$answer" ] && wrapper+=(-e "inject=statfs:error=$answer")
    wrapper+=("${hide_table[@]}")
    run_tool 1987-03-15 photos
    wrapper=()
    if [ -z "$answer" ]; then
        expect_result "photos renamed to phot0315.87" 0
        expect_files phot0315.87/A.JPG=photos/A.JPG
    else
        expect_result "photos not found" 1
        expect_files photos/A.JPG=photos/A.JPG
    fi
    grep -q '^[0-9]* *statfs("\.",' "$calls" || fault "no statfs: $(tr '\n' '|' < "$calls")"
    end
done
cd /

# Where the daemon answers statfs with an error, the mount table names the
# file system: a FUSE mount, asked as any other, then the link or the look;
# where the table shows nothing either, the run refuses, changing nothing.
mount_faultfs no_statfs use_ino
for table in readable empty; do
    for thing in file directory; do
        begin "statfs answered EIO, a $thing, the mount table $table"
        if [ "$thing" = file ]; then old=REPORT.TXT new=REPO0315.87; make_files REPORT.TXT
        else old=photos new=phot0315.87; make_files photos/A.JPG; fi
        faults statfs-eio
        wrapper=(strace -f -qq -o "$calls" -e "trace=statfs,fstatfs,renameat2")
        [ "$table" = empty ] && wrapper+=("${hide_table[@]}")
        run_tool 1987-03-15 "$old"
        wrapper=()
        grep -qE '^[0-9]* *statfs\("\.", .*= -1 EIO' "$calls" || fault "statfs not answered EIO: $(tr '\n' '|' < "$calls")"
        if [ "$table" = readable ]; then
            expect_result "$old renamed to $new" 0
            [ "$thing" = file ] && in_backing REPO0315.87=REPORT.TXT
            [ "$thing" = directory ] && in_backing phot0315.87/A.JPG=photos/A.JPG
        else
            expect_result "$old not found" 1
            [ "$thing" = file ] && in_backing REPORT.TXT=REPORT.TXT
            [ "$thing" = directory ] && in_backing photos/A.JPG=photos/A.JPG
        fi
        end
    done
done
cd /

# Where the kernel keeps a missing name's absence (libfuse's
# negative_timeout), a look at the dated name can miss a link that was made
# and answered with an error: the directory's listing shows it.
mount_faultfs negative negative=30
begin "a missing name cached: a link made and answered EIO, both names kept"
make_files REPORT.TXT
faults link-eio
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
in_backing REPORT.TXT=REPORT.TXT REPO0315.87=REPORT.TXT
one_file REPORT.TXT "REPO$day"
end
cd /

# Runs of the tool on one machine take turns in the fallback: each holds
# the directory's lock (flock) from before its first look to the end.
mount_faultfs turns use_ino
# two_runs: REPO1.TXT and REPO2.TXT, which share the dated name REPO0315.87,
# each renamed by a run of its own, both started at once; the backing
# directory then holds one renamed and the other under its own name.
two_runs()
{
    local first status1 status2
    make_files REPO1.TXT REPO2.TXT
    faults link-refuse
    pin 1987-03-15
    "${pinned[@]}" "${runner[@]}" "$MERIVAST" REPO1.TXT > "$work/out1" &
    first=$!
    "${pinned[@]}" "${runner[@]}" "$MERIVAST" REPO2.TXT > "$work/out2"
    status2=$?
    wait "$first"
    status1=$?
    case "$status1$status2" in
        01) in_backing REPO0315.87=REPO1.TXT REPO2.TXT=REPO2.TXT ;;
        10) in_backing REPO0315.87=REPO2.TXT REPO1.TXT=REPO1.TXT ;;
        *) fault "statuses $status1 and $status2"; in_backing REPO1.TXT=REPO1.TXT REPO2.TXT=REPO2.TXT ;;
    esac
}
for round in $(seq 25); do
    begin "without links, two runs at once share one dated name: one renamed, the other kept, round $round"
    two_runs
    end
done

# Eight runs at once in one directory, each on a name of its own, on a
# mount that answers each listing after 0.5 s: each waits its turn, none
# past the lock's wait.
begin "eight runs at once on a slow mount, each on its own name: all renamed"
names=(FIL1.TXT FIL2.TXT FIL3.TXT FIL4.TXT FIL5.TXT FIL6.TXT FIL7.TXT FIL8.TXT)
make_files "${names[@]}"
faults link-refuse "readdir-delay 0.5"
pin 1987-03-15
runs=()
for name in "${names[@]}"; do
    "${pinned[@]}" "${runner[@]}" "$MERIVAST" "$name" > "$work/out.$name" &
    runs+=($!)
done
for i in "${!names[@]}"; do
    wait "${runs[i]}" || fault "${names[i]}: status $?"
    [ "$(cat "$work/out.${names[i]}")" = "$banner${names[i]} renamed to ${names[i]:0:4}$day" ] ||
        fault "${names[i]}: $(cat "$work/out.${names[i]}")"
done
expected=()
for name in "${names[@]}"; do expected+=("${name:0:4}0315.87=$name"); done
in_backing "${expected[@]}"
end

# hold_lock: another program (a process of the test's own, started in /)
# takes the directory's lock and keeps it, as $holder, until killed.
hold_lock()
{
    : > "$work/holder.out"
    (cd / && exec "$python" -c 'import fcntl, os, sys, time
held = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(held, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(120)' "$place/d" > "$work/holder.out") &
    holder=$!
    for _ in $(seq 100); do [ -s "$work/holder.out" ] && break; sleep 0.05; done
    [ -s "$work/holder.out" ] || fault "the lock was not taken"
}
# in_background: the tool on REPORT.TXT, as $pid; until_log LINE waits (up
# to 10 s) for the file system's log to show that call.
in_background()
{
    pin 1987-03-15
    "${pinned[@]}" "${runner[@]}" "$MERIVAST" REPORT.TXT > "$out" &
    pid=$!
}
until_log() { for _ in $(seq 200); do grep -q "$1" "$log" && return 0; sleep 0.05; done; fault "no '$1' in the log"; }
# ends_by_sigterm: sends SIGTERM to $pid, which must end by it within 3 s.
ends_by_sigterm()
{
    local waited
    kill -TERM "$pid"
    for waited in $(seq 30); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2> /dev/null; then
        fault "the run went on after SIGTERM"
        kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    expect_output "$banner"
    expect_status 143
}

# Signals act while the run waits for the lock, and during the looks after
# a refused link: a listing that a daemon never finishes (each read gives
# more entries) does not keep a SIGTERM from ending the run, which has
# changed nothing. (A single call that a daemon never answers cannot be
# ended by any signal, SIGKILL included: the kernel waits for its answer.)
begin "a SIGTERM while the run waits for the directory's lock: the run ends, nothing changed"
make_files REPORT.TXT
faults link-refuse
hold_lock
in_background
sleep 1
ends_by_sigterm
kill "$holder"; wait "$holder" 2> /dev/null
in_backing REPORT.TXT=REPORT.TXT
end

begin "a link refused, then a SIGTERM during a listing that does not end: the run ends, nothing changed"
make_files REPORT.TXT
faults link-refuse readdir-endless
in_background
until_log "^link /d/REPORT.TXT /d/REPO$day EPERM"
sleep 0.5
ends_by_sigterm
in_backing REPORT.TXT=REPORT.TXT
! grep -q "^rename" "$log" || fault "a rename was made: $(tr '\n' '|' < "$log")"
end

# Once the file has one name again, signals act: a listing that never ends
# once the change is made (each read more entries) does not keep a SIGTERM
# 2 s in from ending the run within 5 s, after the link and the removal
# and after the plain rename, on a mount that numbers files by name and on
# one that numbers them by lookup. Onto the reservation, whose removal may
# follow the look, signals stay held and the listing is bounded: the run
# ends in time by itself (reported not found) or by the signal. Each time
# the file is under its dated name alone in the backing directory.
for mount in use_ino per_name typed; do
    backing=$work/$mount.backing place=$work/$mount control=$work/$mount.control log=$work/$mount.log
    for route in link look; do
        [ "$mount" = typed ] && [ "$route" = link ] && continue
        [ "$mount" = typed ] && route=reservation
        begin "$mount: a listing without end after the $route's change, a SIGTERM 2 s in: the run ends within 5 s"
        make_files REPORT.TXT
        if [ "$route" = link ]; then
            faults readdir-endless-after-change
            change="^unlink /d/REPORT.TXT 0"
        else
            faults link-refuse readdir-endless-after-change
            change="^rename /d/REPORT.TXT /d/REPO$day 0"
        fi
        started=$(date +%s%N)
        in_background
        until_log "$change"
        while [ $(($(date +%s%N) - started)) -lt 2000000000 ]; do sleep 0.05; done
        kill -TERM "$pid" 2> /dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
        if kill -0 "$pid" 2> /dev/null; then
            fault "the run went on 5 s after SIGTERM"
            kill -KILL "$pid"
        fi
        wait "$pid"
        status=$?
        case $route:$status in
            reservation:1) expect_output "$banner""REPORT.TXT not found"$'\n' ;;
            *:143) expect_output "$banner" ;;
            *) fault "status $status" ;;
        esac
        in_backing REPO0315.87=REPORT.TXT
        end
    done
done

# The directory reservation's content, read with signals held before the
# rename, from a listing that gives . and .. without end: read no further
# than them, it counts as not empty; the run ends by itself within 5 s,
# reported not found, the reservation gone, the directory kept.
backing=$work/typed.backing place=$work/typed control=$work/typed.control log=$work/typed.log
begin "typed: a directory reservation listing . and .. without end: refused within 5 s"
make_files photos/A.JPG
faults readdir-dots-endless
pin 1987-03-15
"${pinned[@]}" "${runner[@]}" "$MERIVAST" photos > "$out" &
pid=$!
started=$(date +%s%N)
while kill -0 "$pid" 2> /dev/null && [ $(($(date +%s%N) - started)) -lt 2000000000 ]; do sleep 0.05; done
kill -TERM "$pid" 2> /dev/null
for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then
    fault "the run went on 5 s after SIGTERM"
    kill -KILL "$pid"
fi
wait "$pid"
status=$?
expect_result "photos not found" 1
in_backing photos/A.JPG=photos/A.JPG
[ -z "$(find "$backing/d" -mindepth 1 -maxdepth 1 -name "????$day")" ] || fault "the reservation is left"
end
cd /

# Another program holds the directory's lock past the run's wait: the run
# changes nothing and reports the file not found, after about the wait.
begin "the directory's lock held by another program past the wait: nothing changed"
make_files REPORT.TXT
faults link-refuse
hold_lock
started=$SECONDS
run_tool 1987-03-15 REPORT.TXT
waited=$((SECONDS - started))
kill "$holder"; wait "$holder" 2> /dev/null
expect_result "REPORT.TXT not found" 1
in_backing REPORT.TXT=REPORT.TXT
[ "$waited" -ge 29 ] && [ "$waited" -le 40 ] || fault "the run waited $waited s, not about 30"
[ ! -s "$log" ] || fault "calls made: $(tr '\n' '|' < "$log")"
end
cd /

finish
