#!/bin/bash
# SPDX-License-Identifier: MIT
# The real binary on real files: every outcome, byte for byte, with its status and the files.
#
# The binary ($MERIVAST) in a fresh temporary directory on real files, the
# date pinned by a preloaded libfaketime: the output bytes, the exit status
# and every file left behind, for each outcome, one file named in every way
# (from its own directory, relative, ./, ../, absolute, through long and short
# directories, one named like a drive and one with leading spaces) given one
# dated name in its directory, non-ASCII names and bytes that are not UTF-8
# counted as characters, a directory renamed, a trailing slash and an empty
# argument (refused, or the dated name reported taken), a FIFO at the dated
# name (a writer blocked on it stays blocked and its data arrives), a link to
# /dev/tty met without a controlling terminal (taken) and a dangling symlink.
# The arguments with ., .. or a separator last, through a real symlink to
# another directory: each not found, the tree read back unchanged;
# sub/link/../x.txt and ../REPORT.TXT renamed where the kernel finds them.
. "$(dirname "$0")/lib.sh"

begin "no argument shows the usage screen and touches nothing"
make_files REPORT.TXT
run_tool 1987-03-15
expect_result "$usage_screen" 0
expect_files REPORT.TXT=REPORT.TXT
end

#          date       argument               line                                                       status before                      after
table_case 1987-03-15 REPORT.TXT             "REPORT.TXT renamed to REPO0315.87"                        0 "REPORT.TXT"                "REPO0315.87=REPORT.TXT"
table_case 1987-03-15 'C:\WORK\LETTERS.DOC'  'C:\WORK\LETTERS.DOC renamed to C:\WORK\LETT0315.87'       0 'C:\WORK\LETTERS.DOC'       'C:\WORK\LETT0315.87=C:\WORK\LETTERS.DOC'
table_case 1987-03-15 C:/WORK/LETTERS.DOC    "C:/WORK/LETTERS.DOC renamed to C:/WORK/LETT0315.87"       0 "C:/WORK/LETTERS.DOC"       "C:/WORK/LETT0315.87=C:/WORK/LETTERS.DOC"
table_case 1987-03-15 REPORT.TXT             "Filename REPO0315.87 exists"                              1 "REPORT.TXT REPO0315.87"    "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
table_case 1987-03-15 REPO0315.87            "Filename REPO0315.87 exists"                              1 "REPO0315.87"               "REPO0315.87=REPO0315.87"
table_case 1987-03-15 MISSING.TXT            "MISSING.TXT not found"                                    1 ""                          ""
table_case 1987-03-15 MISSING.TXT            "Filename MISS0315.87 exists"                              1 "MISS0315.87"               "MISS0315.87=MISS0315.87"
table_case 1999-12-01 C:/WORK/LETTERS.DOC    "C:/WORK/LETTERS.DOC renamed to C:/WORK/LETT1201.99"       0 "C:/WORK/LETTERS.DOC"       "C:/WORK/LETT1201.99=C:/WORK/LETTERS.DOC"
table_case 2000-01-09 REPORT.TXT             "REPORT.TXT renamed to REPO0109.100"                       0 "REPORT.TXT"                "REPO0109.100=REPORT.TXT"
table_case 2024-03-15 REPORT.TXT             "REPORT.TXT renamed to REPO0315.124"                       0 "REPORT.TXT"                "REPO0315.124=REPORT.TXT"
table_case 2900-01-01 REPORT.TXT             "REPORT.TXT renamed to REPO0101.1000"                      0 "REPORT.TXT"                "REPO0101.1000=REPORT.TXT"
table_case 1987-03-15 AB.C                   "AB.C renamed to AB0315.87"                                0 "AB.C"                      "AB0315.87=AB.C"
table_case 1987-03-15 .PROFILE               ".PROFILE renamed to 0315.87"                              0 ".PROFILE"                  "0315.87=.PROFILE"
table_case 1987-03-15 DIR/SUB/A.B.C          "DIR/SUB/A.B.C renamed to DIR/SUB/A.B0315.87"              0 "DIR/SUB/A.B.C"             "DIR/SUB/A.B0315.87=DIR/SUB/A.B.C"
table_case 1987-03-15 report.txt             "report.txt renamed to repo0315.87"                        0 "report.txt"                "repo0315.87=report.txt"
table_case 1987-03-15 'a\b.txt'              'a\b.txt renamed to a\b0315.87'                            0 'a\b.txt'                   'a\b0315.87=a\b.txt'
table_case 1987-03-15 Café.txt               "Café.txt renamed to Café0315.87"                          0 "Café.txt"                  "Café0315.87=Café.txt"
table_case 1987-03-15 日本語.txt             "日本語.txt renamed to 日本語0315.87"                      0 "日本語.txt"                "日本語0315.87=日本語.txt"
table_case 1987-03-15 Überweisung.txt        "Überweisung.txt renamed to Über0315.87"                   0 "Überweisung.txt"           "Über0315.87=Überweisung.txt"
table_case 1987-03-15 😀😁😂🤣🥳.txt         "😀😁😂🤣🥳.txt renamed to 😀😁😂🤣0315.87"                0 "😀😁😂🤣🥳.txt"            "😀😁😂🤣0315.87=😀😁😂🤣🥳.txt"
table_case 1987-03-15 $'Cafe\xcc\x81.txt'    $'Cafe\xcc\x81.txt renamed to Cafe0315.87'                 0 $'Cafe\xcc\x81.txt'         $'Cafe0315.87=Cafe\xcc\x81.txt'
table_case 1987-03-15 $'abc\xff.txt'         $'abc\xff.txt renamed to abc\xff0315.87'                   0 $'abc\xff.txt'              $'abc\xff0315.87=abc\xff.txt'
table_case 1987-03-15 photos                 "photos renamed to phot0315.87"                            0 "photos/A.JPG photos/B.JPG" "phot0315.87/A.JPG=photos/A.JPG phot0315.87/B.JPG=photos/B.JPG"

# Run again on the same day: a base name of four characters or more gives
# the same dated name, so the second run finds it taken; a shorter one takes
# the date's first digits into its base, so its second run renames it again
# and only the third finds the name taken.
#        name        each dated name in turn
for row in "REPORT.TXT REPO$day" "abcd.e abcd$day" "abc.d abc$day abc${day:0:1}$day" \
           "ab.c ab$day ab${day:0:2}$day" "a.log a$day a${day:0:3}$day" ".x $day ${day:0:4}$day"; do
    read -ra names <<< "$row"
    begin "'${names[0]}' run again on one day until its dated name is taken: $(( ${#names[@]} - 1 )) renames"
    make_files "${names[0]}"
    for ((i = 1; i < ${#names[@]}; i++)); do
        run_tool 1987-03-15 "${names[i - 1]}"
        expect_result "${names[i - 1]} renamed to ${names[i]}" 0
    done
    run_tool 1987-03-15 "${names[-1]}"
    expect_result "Filename ${names[-1]} exists" 1
    expect_files "${names[-1]}=${names[0]}"
    end
done

begin "an absolute path keeps its directory"
make_files REPORT.TXT
run_tool 1987-03-15 "$PWD/REPORT.TXT"
expect_result "$PWD/REPORT.TXT renamed to $PWD/REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "only the first argument is used"
make_files REPORT.TXT OTHER.TXT
run_tool 1987-03-15 REPORT.TXT OTHER.TXT MORE.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT OTHER.TXT=OTHER.TXT
end

begin "leading spaces: the name comes from the text after them, the rename uses them"
make_files "   SPACED.TXT"
run_tool 1987-03-15 "   SPACED.TXT"
expect_result "   SPACED.TXT renamed to SPAC0315.87" 0
expect_files "SPAC0315.87=   SPACED.TXT"
end

# A path ending in a separator names no file of its own: the dated name is
# 0315.87 inside the directory, probed like any other, and the directory
# is never renamed into itself.
begin "a path ending in a separator: the directory is not renamed into itself"
mkdir DIR && make_files DIR/KEEP.TXT
run_tool 1987-03-15 DIR/
expect_result "DIR/ not found" 1
expect_files DIR/KEEP.TXT=DIR/KEEP.TXT
end
begin "a path ending in a separator, with DIR/0315.87 there: reported as taken"
make_files DIR/KEEP.TXT DIR/0315.87
run_tool 1987-03-15 DIR/
expect_result "Filename DIR/0315.87 exists" 1
expect_files DIR/KEEP.TXT=DIR/KEEP.TXT DIR/0315.87=DIR/0315.87
end

# An empty argument names no file: 0315.87 in the current directory is probed.
begin "an empty argument is not found"
make_files KEEP.TXT
run_tool 1987-03-15 ""
expect_result " not found" 1
expect_files KEEP.TXT=KEEP.TXT
end
begin "an empty argument, with 0315.87 there: reported as taken"
make_files 0315.87
run_tool 1987-03-15 ""
expect_result "Filename 0315.87 exists" 1
expect_files 0315.87=0315.87
end

begin "a FIFO at the dated name counts as taken and does not hang the run"
make_files REPORT.TXT && mkfifo "REPO$day"
wrapper=(timeout 10)
run_tool 1987-03-15 REPORT.TXT
wrapper=()
expect_result "Filename REPO0315.87 exists" 1
expect_files REPORT.TXT=REPORT.TXT
[ -p "REPO$day" ] || fault "the FIFO is gone"
end

# The probe asks whether the name could be opened for reading, and opens
# nothing: /dev/tty is readable, so taken, even where a run without a
# controlling terminal could not open it.
begin "a /dev/tty link at the dated name, without a controlling terminal, counts as taken"
make_files REPORT.TXT && ln -s /dev/tty "REPO$day"
wrapper=(setsid -w timeout 10)
run_tool 1987-03-15 REPORT.TXT < /dev/null
wrapper=()
expect_result "Filename REPO0315.87 exists" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(readlink "REPO$day")" = /dev/tty ] || fault "the link changed"
end

# An open of the FIFO would let the writer's open return: its data would go
# into a pipe that the run then closes, and the writer would report success.
begin "a writer blocked on a FIFO at the dated name stays blocked, its data kept"
make_files REPORT.TXT && mkfifo "REPO$day"
(printf hi > "REPO$day") &
writer=$!
for _ in $(seq 500); do [ "$(cat "/proc/$writer/wchan" 2> /dev/null)" = wait_for_partner ] && break; sleep 0.01; done
wrapper=(timeout 10)
run_tool 1987-03-15 REPORT.TXT
wrapper=()
expect_result "Filename REPO0315.87 exists" 1
sleep 0.2
kill -0 "$writer" 2> /dev/null || fault "the writer was let go"
[ "$(timeout 5 cat "REPO$day")" = hi ] || fault "the writer's data is lost"
wait "$writer" || fault "the writer failed"
rm "REPO$day"
expect_files REPORT.TXT=REPORT.TXT
end

begin "a dangling symlink at the dated name is never replaced"
make_files REPORT.TXT && ln -s nowhere "REPO$day"
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(readlink "REPO$day")" = nowhere ] || fault "the symlink changed"
end

# The name rules read the file's own name, the text after its directory,
# whose text is kept exactly as given.
long_dir=home/alice/Documents/projects/2026/quarterly-reports/finance/department-a
table_case 1987-03-15 "$long_dir/REPORT.TXT" "$long_dir/REPORT.TXT renamed to $long_dir/REPO0315.87" 0 "$long_dir/REPORT.TXT" "$long_dir/REPO0315.87=$long_dir/REPORT.TXT"
dir70=$(printf 'D%.0s' {1..70})
table_case 1987-03-15 "$dir70/x.txt" "$dir70/x.txt renamed to $dir70/x0315.87" 0 "$dir70/x.txt" "$dir70/x0315.87=$dir70/x.txt"

# One file gets one dated name, however it is named: from its own directory,
# relative, through ".", absolute, through a directory of 70 bytes, through
# short directories with the path over 80 bytes, through a directory named
# like a drive, and through one with leading spaces.
u40=$(printf 'u%.0s' {1..40})
c70=$(printf 'C%.0s' {1..70})
e70=$(printf 'é%.0s' {1..70})
#     own name          dated name
for row in "A.B$c70.txt|A.BC0315.87" "A.B$e70.txt|A.Bé0315.87" "  x.txt|x0315.87" "Café.txt|Café0315.87" \
           "C:FOO.TXT|C:FOO0315.87" $'Ab\xff\xfe.txt|Ab\xff\xfe0315.87'; do
    own=${row%|*} new=${row#*|}
    #              directory on disk  spelling           run from
    for spelling in "d|d/|." "d||d" "d|./|d" "d|$work/d/d/|." "$dir70|$dir70/|." "t/$u40|t/$u40/|." \
                    "C:/WORK|C:/WORK/|." "  d|  d/|." "d/e|../e/|d/f"; do
        IFS='|' read -r dir prefix from <<< "$spelling"
        begin "'$prefix$own' from '$from'"
        make_files "$dir/$own" && mkdir -p "$from" && cd "$from" || fault "no directory $from"
        run_tool 1987-03-15 "$prefix$own"
        cd "$work/d" && expect_result "$prefix$own renamed to $prefix$new" 0
        expect_files "$dir/$new=$dir/$own"
        end
    done
done

begin "spaces before a directory: the file is renamed in that directory"
make_files "  d/x.txt" d/KEEP
run_tool 1987-03-15 "  d/x.txt"
expect_result "  d/x.txt renamed to   d/x0315.87" 0
expect_files "  d/x0315.87=  d/x.txt" d/KEEP=d/KEEP
end

# Every bound counts characters ('\' is a name character on Linux, so the
# name rules find a directory inside the file's own name): the 80 of the
# window and the 65 of that directory, here in 2- and 3-byte characters.
# The new name is UTF-8, checked by iconv, and the file stays in d/.
command -v iconv > /dev/null || { echo "missing iconv (Debian package libc-bin)"; exit 1; }
x63=$(printf 'x%.0s' {1..63}) x64=$(printf 'x%.0s' {1..64}) x65=$(printf 'x%.0s' {1..65}) x75=$(printf 'x%.0s' {1..75})
#        argument                           new name
for row in "d/$x75\\日本.txt|d/$x65\\日本0315.87" "d/${x63}é\\N.txt|d/${x63}é\\N0315.87" \
           "d/${x64}éé\\N.txt|d/${x64}é\\N0315.87" "d/$x63\\日本語本語.txt|d/$x63\\日本語本0315.87"; do
    old=${row%|*} new=${row#*|}
    begin "$old: characters counted"
    make_files "$old"
    run_tool 1987-03-15 "$old"
    expect_result "$old renamed to $new" 0
    expect_files "$new=$old"
    for f in d/*; do
        printf '%s' "$f" | iconv -f UTF-8 -t UTF-8 > /dev/null 2>&1 ||
            fault "'$f' is not UTF-8: $(printf '%s' "$f" | od -An -tx1 -v | tr -d '\n')"
    done
    end
done

begin "an absolute path whose directory is longer than 65 bytes"
make_files "$dir70/LETTERS.DOC" "$dir70/KEEP"
run_tool 1987-03-15 "$PWD/$dir70/LETTERS.DOC"
expect_result "$PWD/$dir70/LETTERS.DOC renamed to $PWD/$dir70/LETT0315.87" 0
expect_files "$dir70/LETT0315.87=$dir70/LETTERS.DOC" "$dir70/KEEP=$dir70/KEEP"
end

# A relative path of 98 bytes in short directories, its text cut by the
# name rules' 80-byte window.
tree=alpha/bravo/charlie/delta/echo/foxtrot/golf/hotel/india/juliett/kilo/lima/mike/november
#          date       argument               line                                                       status before                      after
table_case 1987-03-15 "$tree/REPORT.TXT"     "$tree/REPORT.TXT renamed to $tree/REPO0315.87"            0 "$tree/REPORT.TXT $tree/../KEEP" "$tree/REPO0315.87=$tree/REPORT.TXT ${tree%/*}/KEEP=$tree/../KEEP"
table_case 1987-03-15 "$tree/REPORT.TXT"     "Filename $tree/REPO0315.87 exists"                        1 "$tree/REPORT.TXT $tree/REPO0315.87" "$tree/REPORT.TXT=$tree/REPORT.TXT $tree/REPO0315.87=$tree/REPO0315.87"
table_case 1987-03-15 "$tree/MISSING.TXT"    "$tree/MISSING.TXT not found"                              1 "$tree/KEEP"                "$tree/KEEP=$tree/KEEP"
table_case 1987-03-15 "$tree/MISSING.TXT"    "Filename $tree/MISS0315.87 exists"                        1 "$tree/MISS0315.87"         "$tree/MISS0315.87=$tree/MISS0315.87"

# run_traced DATE ARG: run_tool, with the file system calls noted in
# $work/calls; untouched says none of them named the test tree.
command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
run_traced()
{
    wrapper=(strace -f -qq -o "$work/calls" -e "trace=openat,open,renameat2,renameat,rename,linkat,link")
    run_tool "$@"
    wrapper=()
}
untouched()
{
    local calls
    calls=$(grep -E '"(cc|ee)' "$work/calls" | cut -c 1-100)
    [ -z "$calls" ] || fault "the tree was probed or renamed: $calls"
}

# deep_dir LENGTH: a relative directory text of exactly LENGTH bytes, '/'
# included at the end, in components of at most 200 bytes.
deep_dir()
{
    local left=$1 text=
    while [ "$left" -gt 201 ]; do
        text+=$(printf 'c%.0s' {1..200})/
        left=$((left - 201))
    done
    [ "$left" -ge 2 ] && text+=$(printf 'e%.0s' $(seq $((left - 1))))/
    printf '%s' "$text"
}

# Linux takes paths of up to 4,095 bytes (PATH_MAX, 4,096, counts the NUL).
near_max=$(deep_dir 4080)
begin "a path of 4,095 bytes is renamed in its own directory"
make_files "${near_max}REPORT.TEXTFILE"
path=${near_max}REPORT.TEXTFILE
[ ${#path} -eq 4095 ] || fault "the test path has ${#path} bytes"
run_tool 1987-03-15 "$path"
expect_result "$path renamed to ${near_max}REPO0315.87" 0
expect_files "${near_max}REPO0315.87=$path"
end

# "x.txt" in a directory of 4,088 bytes is 4,093 bytes, but its new path,
# "x0315.87" there, would be 4,096: more than the kernel takes.
at_max=$(deep_dir 4088)
begin "a new path of 4,096 bytes is refused, nothing renamed"
make_files "${at_max}x.txt"
if touch "${at_max}x0315.87" 2> /dev/null; then fault "the kernel took a 4,096-byte path"; fi
run_traced 1987-03-15 "${at_max}x.txt"
expect_result "${at_max}x.txt not found" 1
untouched
expect_files "${at_max}x.txt=${at_max}x.txt"
end

# A path longer than PATH_MAX: the tree is made a directory at a time, since
# the kernel takes no such path whole.
begin "a path longer than 4,095 bytes is refused, nothing renamed"
over_max=$(deep_dir 4221)
(
    IFS=/
    for component in $over_max; do mkdir "$component" && cd "$component" || exit 1; done
    printf keep > REPORT.TXT
) || fault "could not make the tree"
if stat "${over_max}REPORT.TXT" > /dev/null 2>&1; then fault "the kernel took a path over PATH_MAX"; fi
run_traced 1987-03-15 "${over_max}REPORT.TXT"
expect_result "${over_max}REPORT.TXT not found" 1
untouched
[ "$(find . -type f -printf '%P\n')" = "${over_max}REPORT.TXT" ] || fault "the tree changed: $(find . -type f | tail -c 100)"
(IFS=/; for component in $over_max; do cd "$component" || exit 1; done; [ "$(cat REPORT.TXT)" = keep ]) ||
    fault "REPORT.TXT lost its content"
end

# Arguments whose own name is ".", ".." or empty, through a real symlink to
# another directory: "." and ".." are refused, the others the kernel renames
# not (ENOENT, or no such name with backslashes), so nothing moves. A ".." inside a path is the
# kernel's: sub/link/../x.txt is the x.txt beside sub, dated beside it.
made=$(cd "$(mktemp -d -p "$work")" && make_link_tree && tree_listing) || exit 1
# shellcheck disable=SC1003 # DOS and Windows paths: the backslashes are meant
for arg in 'sub/link/..' 'sub/..' 'sub/.' 'sub/link/...' 'sub/link/.. ' 'sub/link/' 'sub/link/./' 'sub/link/../' \
           '..' '.' 'sub\link\..' 'sub\..' 'sub\.' 'sub\link\...' 'sub\link\.. ' 'sub\link\' 'sub\link\.\' \
           'sub\link\..\' 'C:' 'C:.' 'C:..' '\\?\C:\sub\link\..'; do
    from=.; [[ $arg != ..* ]] || from=sub/in
    begin "$(printf '%q' "$arg") through a symlink to another directory"
    make_link_tree
    cd "$from" && run_tool 1987-03-15 "$arg"
    expect_result "$arg not found" 1
    cd "$work/d" && expect_tree "$made"
    end
done
begin "sub/link/../x.txt is the x.txt beside sub"
make_link_tree
run_tool 1987-03-15 sub/link/../x.txt
expect_result "sub/link/../x.txt renamed to sub/link/../x0315.87" 0
expect_tree "${made/$'\nf x.txt \n'/$'\nf x0315.87 \n'}"
end
begin "../REPORT.TXT from sub/in"
make_link_tree
cd sub/in && run_tool 1987-03-15 ../REPORT.TXT
expect_result "../REPORT.TXT renamed to ../REPO0315.87" 0
cd "$work/d" && expect_tree "${made/$'\nf sub/REPORT.TXT \n'/$'\nf sub/REPO0315.87 \n'}"
end

name90=$(printf 'A%.0s' {1..90}).TXT
begin "a long name in a short directory takes its prefix from the first 80 characters"
make_files "d/$name90"
run_tool 1987-03-15 "d/$name90"
expect_result "d/$name90 renamed to d/AAAA0315.87" 0
expect_files "d/AAAA0315.87=d/$name90"
end

finish
