#!/bin/bash
# SPDX-License-Identifier: MIT
# merivast.exe under Wine on real files, with drive-letter paths: every outcome.
#
# merivast.exe under Wine on real files, with drive-letter paths: Z: is the
# host's root, C: the Wine prefix's drive_c. The date comes from libfaketime
# with a running clock (a frozen one hangs Wine).
# Every outcome with Z:\ and C:\ paths, absolute and drive-relative (C:
# with its own current directory); CR LF output; non-ASCII names (also
# through a terminal, which Wine takes as a console); control characters in
# a name through a terminal (byte for byte but Wine's own cursor codes, and
# in tmux: the title kept, the line shown with ?) and into a file (as
# given); a directory at the dated name reported as taken and not replaced;
# arguments with lone surrogates (passed by launch.c through
# CreateProcessW) refused while the U+FFFD names exist; names with trailing
# dots and spaces (T1.TXT., ab.c., 'T2.TXT ') read as Windows reads them and
# taken literally in \\?\ and \??\ paths; names counted in characters;
# short and long names through every kind of directory (relative, short
# ones over 80 characters, C: and Z: beyond 80 and 260 characters, the
# \\?\ paths, spaces, drive-relative), each renamed in its own directory. In a
# tree with a real host symlink sub\link to another directory (Wine's mklink
# makes none), every argument whose own name is ., .. or empty or that ends
# in a separator (sub\link\.. and sub/link/.., which moved sub into the
# link's target, and the others of its kind, C: and a \\?\ path among them)
# is refused with the tree and drive C: read back unchanged, and
# sub\link\..\x.txt, sub/link/../x.txt and ..\REPORT.TXT are renamed in
# sub.
. "$(dirname "$0")/../e2e/lib.sh"

: "${WINE_RUN:?}" "${WINEPREFIX:?}"
command -v wine > /dev/null || { echo "missing wine (Debian package wine)"; exit 1; }
runner=("$WINE_RUN" "$WINEPREFIX")
line_end=$'\r\n'

# The Windows name of a host path, on drive Z:.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# launch_tool DATE [=X:DIR] TEXT: run_tool through the launcher, which builds
# the command line itself: \uXXXX in TEXT is that one UTF-16 unit.
: "${LAUNCH:?LAUNCH must name the launcher}"
launch_tool()
{
    local runner=("$WINE_RUN" "$WINEPREFIX" "$LAUNCH") MERIVAST
    MERIVAST=$(windows_path "$merivast_host")
    run_tool "$@"
}
merivast_host=$MERIVAST

# surrogate_case TEXT LINE "FILES...": TEXT, not valid UTF-16, is refused as
# "LINE not found" with status 1, and FILES stay as they are.
surrogate_case()
{
    local files kept=() f
    read -ra files <<< "$3"
    begin "$1 (not UTF-16) with [$3]"
    make_files "${files[@]}"
    launch_tool 1987-03-15 "$1"
    expect_result "$2 not found" 1
    for f in "${files[@]}"; do kept+=("$f=$f"); done
    expect_files "${kept[@]}"
    end
}

# windows_reads NAME: the name of the file Windows means by NAME, without its
# trailing dots and spaces.
windows_reads()
{
    local name=$1
    while [[ $name == *[.\ ] ]]; do name=${name%?}; done
    printf '%s' "$name"
}

# own_dir_case DESCRIPTION ROOT PREFIX DIR [taken]: the file $own in DIR
# under the host directory ROOT, named PREFIX and DIR with '\' separators,
# becomes $own_dated in DIR itself; "taken" puts $own_dated there first, and
# nothing changes.
own=REPORT.TXT own_dated=REPO0315.87
own_dir_case()
{
    local dir=$4 arg new file
    file=$(windows_reads "$own")
    begin "$1: $own"
    mkdir -p "$2" && cd "$2" || fault "no directory $2"
    arg=$3${dir//\//\\}\\$own
    new=${arg%"$own"}$own_dated
    if [ "${5:-}" = taken ]; then
        make_files "$dir/$file" "$dir/$own_dated"
        run_tool 1987-03-15 "$arg"
        expect_result "Filename $new exists" 1
        expect_files "$dir/$file=$dir/$file" "$dir/$own_dated=$dir/$own_dated"
    else
        make_files "$dir/$file"
        run_tool 1987-03-15 "$arg"
        expect_result "$arg renamed to $new" 0
        expect_files "$dir/$own_dated=$dir/$file"
    fi
    [ "$2" = . ] || { cd / && rm -rf "$2"; }
    end
}

begin "no argument shows the usage screen"
run_tool 1987-03-15
expect_result "$usage_screen" 0
expect_files
end

#          date       argument        line                                              status before                  after
table_case 1987-03-15 REPORT.TXT      "REPORT.TXT renamed to REPO0315.87"               0 "REPORT.TXT"             "REPO0315.87=REPORT.TXT"
table_case 1987-03-15 REPORT.TXT      "Filename REPO0315.87 exists"                     1 "REPORT.TXT REPO0315.87" "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
table_case 1987-03-15 REPO0315.87     "Filename REPO0315.87 exists"                     1 "REPO0315.87"            "REPO0315.87=REPO0315.87"
table_case 1987-03-15 MISSING.TXT     "MISSING.TXT not found"                           1 ""                       ""
table_case 1987-03-15 MISSING.TXT     "Filename MISS0315.87 exists"                     1 "MISS0315.87"            "MISS0315.87=MISS0315.87"
table_case 1987-03-15 'SUB\A.B.C'     'SUB\A.B.C renamed to SUB\A.B0315.87'             0 "SUB/A.B.C"              "SUB/A.B0315.87=SUB/A.B.C"
table_case 1987-03-15 SUB/REPORT.TXT  "SUB/REPORT.TXT renamed to SUB/REPO0315.87"       0 "SUB/REPORT.TXT"         "SUB/REPO0315.87=SUB/REPORT.TXT"
table_case 1999-12-01 LETTERS.DOC     "LETTERS.DOC renamed to LETT1201.99"              0 "LETTERS.DOC"            "LETT1201.99=LETTERS.DOC"
table_case 2024-03-15 REPORT.TXT      "REPORT.TXT renamed to REPO0315.124"              0 "REPORT.TXT"             "REPO0315.124=REPORT.TXT"
table_case 1987-03-15 Café.txt        "Café.txt renamed to Café0315.87"                 0 "Café.txt"               "Café0315.87=Café.txt"
table_case 1987-03-15 日本語.txt      "日本語.txt renamed to 日本語0315.87"             0 "日本語.txt"             "日本語0315.87=日本語.txt"
table_case 1987-03-15 Überweisung.txt "Überweisung.txt renamed to Über0315.87"          0 "Überweisung.txt"        "Über0315.87=Überweisung.txt"
table_case 1987-03-15 😀😁😂🤣🥳.txt  "😀😁😂🤣🥳.txt renamed to 😀😁😂🤣0315.87"       0 "😀😁😂🤣🥳.txt"         "😀😁😂🤣0315.87=😀😁😂🤣🥳.txt"
# Windows reads a name without its trailing dots and spaces: T1.TXT. is the
# file T1.TXT, whose dated name has no extension of its own to keep.
table_case 1987-03-15 T1.TXT.         "T1.TXT. renamed to T10315.87"                    0 "T1.TXT"                 "T10315.87=T1.TXT"
table_case 1987-03-15 ab.c.           "ab.c. renamed to ab0315.87"                      0 "ab.c"                   "ab0315.87=ab.c"
table_case 1987-03-15 'SUB\ab.c. .'   'SUB\ab.c. . renamed to SUB\ab0315.87'            0 "SUB/ab.c"               "SUB/ab0315.87=SUB/ab.c"
table_case 1987-03-15 ab.c.           "Filename ab0315.87 exists"                       1 "ab.c ab0315.87"         "ab.c=ab.c ab0315.87=ab0315.87"

begin "a trailing space: 'T2.TXT ' is the file T2.TXT"
make_files T2.TXT
run_tool 1987-03-15 "T2.TXT "
expect_result "T2.TXT  renamed to T20315.87" 0
expect_files T20315.87=T2.TXT
end

# A \\?\ or \??\ path is taken literally: the host file "T3.TXT." is named
# with its dot, so its base name is T3.TXT; the file T3.TXT stays.
# shellcheck disable=SC1003 # Windows prefixes: the backslashes are meant
for prefix in '\\?\' '\??\'; do
    begin "a $prefix path keeps the trailing dot"
    make_files T3.TXT. T3.TXT
    path=$prefix$(windows_path "$PWD")'\T3.TXT.'
    run_tool 1987-03-15 "$path"
    expect_result "$path renamed to ${path%T3.TXT.}T3.T0315.87" 0
    expect_files T3.T0315.87=T3.TXT. T3.TXT=T3.TXT
    end
done

begin "a Z: path with the drive letter"
make_files WORK/LETTERS.DOC
path=$(windows_path "$PWD")'\WORK\LETTERS.DOC'
run_tool 1987-03-15 "$path"
expect_result "$path renamed to ${path%LETTERS.DOC}LETT0315.87" 0
expect_files WORK/LETT0315.87=WORK/LETTERS.DOC
end

begin "a C: path inside the Wine prefix"
drive_c_dir=merivast-test-$$
mkdir -p "$WINEPREFIX/drive_c/$drive_c_dir/WORK"
cd "$WINEPREFIX/drive_c/$drive_c_dir/WORK" && make_files LETTERS.DOC
run_tool 1987-03-15 "C:\\$drive_c_dir\\WORK\\LETTERS.DOC"
expect_result "C:\\$drive_c_dir\\WORK\\LETTERS.DOC renamed to C:\\$drive_c_dir\\WORK\\LETT0315.87" 0
expect_files LETT0315.87=LETTERS.DOC
cd / && rm -rf "$WINEPREFIX/drive_c/$drive_c_dir"
end

begin "an absolute C: path, run from Z:"
mkdir -p "$WINEPREFIX/drive_c/$drive_c_dir"
make_files REPORT.TXT # the same name in the current directory is not the one meant
run_tool 1987-03-15 "C:\\$drive_c_dir\\REPORT.TXT"
expect_result "C:\\$drive_c_dir\\REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
# shellcheck disable=SC2164 # a failed cd leaves the case in $work/d, where its checks fail
cd "$WINEPREFIX/drive_c/$drive_c_dir" && make_files REPORT.TXT && cd "$work/d"
run_tool 1987-03-15 "C:\\$drive_c_dir\\REPORT.TXT"
expect_result "C:\\$drive_c_dir\\REPORT.TXT renamed to C:\\$drive_c_dir\\REPO0315.87" 0
expect_files REPORT.TXT=REPORT.TXT
cd "$WINEPREFIX/drive_c/$drive_c_dir" && expect_files REPO0315.87=REPORT.TXT
cd / && rm -rf "$WINEPREFIX/drive_c/$drive_c_dir"
end

# Wine starts in the Windows directory that the current host directory maps to.
begin "a drive-relative C: path, run from the current directory on C:"
mkdir -p "$WINEPREFIX/drive_c/$drive_c_dir/WORK"
cd "$WINEPREFIX/drive_c/$drive_c_dir/WORK" && make_files REPORT.TXT
run_tool 1987-03-15 C:REPORT.TXT
expect_result "C:REPORT.TXT renamed to C:REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
cd / && rm -rf "$WINEPREFIX/drive_c/$drive_c_dir"
end

# Run from Z:, C: has a current directory of its own, which the launcher sets.
begin "a drive-relative C: path, run from Z: with C:'s own current directory"
mkdir -p "$WINEPREFIX/drive_c/$drive_c_dir"
make_files REPORT.TXT
# shellcheck disable=SC2164 # a failed cd leaves the case in $work/d, where its checks fail
cd "$WINEPREFIX/drive_c/$drive_c_dir" && make_files WORK/REPORT.TXT && cd "$work/d"
launch_tool 1987-03-15 "=C:C:\\$drive_c_dir\\WORK" C:REPORT.TXT
expect_result "C:REPORT.TXT renamed to C:REPO0315.87" 0
expect_files REPORT.TXT=REPORT.TXT
cd "$WINEPREFIX/drive_c/$drive_c_dir" && expect_files WORK/REPO0315.87=WORK/REPORT.TXT
cd / && rm -rf "$WINEPREFIX/drive_c/$drive_c_dir"
end

begin "a directory at the dated name is never replaced"
make_files REPORT.TXT && mkdir REPO0315.87 && make_files REPO0315.87/KEEP
run_tool 1987-03-15 REPORT.TXT
expect_result "Filename REPO0315.87 exists" 1
expect_files REPORT.TXT=REPORT.TXT REPO0315.87/KEEP=REPO0315.87/KEEP
[ -d REPO0315.87 ] || fault "REPO0315.87 is no longer a directory"
end

# An argument that is not valid UTF-16 names no file the core can see: it is
# refused as it is, not read with U+FFFD in place of the lone surrogate, even
# where the U+FFFD names exist. The launcher passes the lone surrogate.
#               argument          line shown                 files there
surrogate_case 'a\uD800bc.txt'     "a�bc.txt"      "a�bc.txt a�bc0315.87"
surrogate_case 'a\uD800bc.txt'     "a�bc.txt"      "a�bc.txt"
surrogate_case 'a\uDC00bc.txt'     "a�bc.txt"      "a�bc.txt a�bc0315.87"
surrogate_case 'abc.tx\uD83D'      "abc.tx�"       "abc.tx� abc0315.87"
surrogate_case '\uDE00\uD83Dx.txt' "��x.txt" "��x.txt ��x0315.87"

begin "a surrogate pair through the launcher is one character"
make_files 😀.txt
launch_tool 1987-03-15 '\uD83D\uDE00.txt'
expect_result "😀.txt renamed to 😀0315.87" 0
expect_files 😀0315.87=😀.txt
end

begin "a console gets the whole text, non-ASCII names intact"
make_files Café.txt
# script(1) gives Wine a terminal, which it treats as a console; the text
# arrives with the terminal's cursor codes and CR LF turned into CR CR LF.
LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@1987-03-15 12:00:00" TZ=UTC \
    script -qec "$(printf '%q ' "${runner[@]}" "$MERIVAST" Café.txt)" /dev/null < /dev/null > "$work/tty"
status=$?
sed -e 's/\x1b\[?25[lh]//g' -e 's/\r//g' "$work/tty" > "$out"
line_end=$'\n'
expect_result "Café.txt renamed to Café0315.87" 0
line_end=$'\r\n'
expect_files Café0315.87=Café.txt
end

# On a console each control character in a name shows as '?'; Wine's own
# cursor codes around the text are allowed. Anywhere else every byte stays.
e=$'\e' bel=$'\a'
begin "a console gets control characters in a name as '?'"
LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@1987-03-15 12:00:00" TZ=UTC SHELL=$BASH \
    script -qec "$(printf '%q ' "${runner[@]}" "$MERIVAST" "$e]0;pwned$bel${e}[31m.txt")" /dev/null < /dev/null > "$work/tty"
status=$?
sed -e 's/\x1b\[?25[lh]//g' -e 's/\r//g' "$work/tty" > "$out"
line_end=$'\n'
expect_result "?]0;pwned??[31m.txt not found" 1
line_end=$'\r\n'
end

begin "a plain name in tmux"
on_screen 1987-03-15 MISSING.TXT
expect_screen "$banner_line" "MISSING.TXT not found"
plain_title=$title
end

begin "an OSC title sequence and a colour in tmux"
on_screen 1987-03-15 "$e]0;pwned$bel${e}[31m.txt"
expect_screen "$banner_line" "?]0;pwned??[31m.txt not found"
[ "$title" = "$plain_title" ] || fault "the pane's title became '$title'"
end

# Windows reads sub\link\.. as sub, textually, and a path whose own name is
# empty, "." or ".." (once its trailing dots and spaces are dropped) as a
# directory: through a real symlink (Wine's mklink makes none) to other/,
# each is refused before anything is opened, and nothing moves; the drive C:
# too. A ".." inside a path is collapsed alike in both names.
made=$(cd "$(mktemp -d -p "$work")" && make_link_tree && tree_listing) || exit 1
drive_c_before=$(ls -A "$WINEPREFIX/drive_c")
# shellcheck disable=SC1003 # Windows paths: the backslashes are meant
for arg in 'sub\link\..' 'sub/link/..' 'sub\..' 'sub\.' 'sub\link\...' 'sub\link\.. ' 'sub\link\' \
           'sub\link\.\' 'sub\link\..\' '..' '.' 'C:' 'C:.' 'C:..' '\\?\@\sub\link\..' 'sub/link/' 'sub\link\. .'; do
    from=.; [[ $arg != ..* ]] || from=sub/in
    begin "$arg through a symlink to another directory"
    make_link_tree
    arg=${arg/@/$(windows_path "$PWD")} # the \\?\ path of this directory
    cd "$from" && run_tool 1987-03-15 "$arg"
    expect_result "$arg not found" 1
    cd "$work/d" && expect_tree "$made"
    # shellcheck disable=SC2012 # the prefix's own names, compared as ls gives them
    [ "$(ls -A "$WINEPREFIX/drive_c")" = "$drive_c_before" ] || fault "drive C: changed: $(ls -A "$WINEPREFIX/drive_c" | tr '\n' ' ')"
    end
done
for arg in 'sub\link\..\x.txt' 'sub/link/../x.txt'; do
    begin "$arg is the x.txt in sub"
    make_link_tree
    run_tool 1987-03-15 "$arg"
    expect_result "$arg renamed to ${arg%x.txt}x0315.87" 0
    expect_tree "${made/$'\nf sub/x.txt \n'/$'\nf sub/x0315.87 \n'}"
    end
done
begin '..\REPORT.TXT from sub\in'
make_link_tree
cd sub/in && run_tool 1987-03-15 '..\REPORT.TXT'
expect_result '..\REPORT.TXT renamed to ..\REPO0315.87' 0
cd "$work/d" && expect_tree "${made/$'\nf sub/REPORT.TXT \n'/$'\nf sub/REPO0315.87 \n'}"
end

# (Windows names hold no control characters: only the argument shows one.)
table_case 1987-03-15 "$e]0;pwned$bel.txt" "$e]0;pwned$bel.txt not found" 1 "" ""

# The name rules read the file's own name, the text after its directory,
# whose text is kept as given: the same file gets the same dated name through
# every kind of directory. Wine takes paths beyond 260 characters without asking.
long_dir=home/alice/Documents/projects/2026/quarterly-reports/finance/department-a
deep_dir=$(printf 'directory-level-%02d/' $(seq 1 14)); deep_dir=${deep_dir%/}
[ ${#deep_dir} -gt 260 ] || { echo "FAIL the deep directory is only ${#deep_dir} characters"; exit 1; }
users_dir="Documents/Projects/2026/Quarterly reports/Finance dept"
short_dirs=t/$(printf 'u%.0s' {1..40})
c_root=$WINEPREFIX/drive_c/$drive_c_dir
# Names whose last dot falls beyond 80 characters of a long path, or of a
# short one, in ASCII and not.
c70=$(printf 'C%.0s' {1..70}) e70=$(printf 'é%.0s' {1..70})
for row in "REPORT.TXT|REPO0315.87" "A.B$c70.txt|A.BC0315.87" "Ü.B$e70.txt|Ü.Bé0315.87" "ab.c.|ab0315.87"; do
    own=${row%|*} own_dated=${row#*|}
    #            description                                   host root                          prefix                    directory
    own_dir_case "a relative path"                             .                                  ""                        "$long_dir"
    own_dir_case "short directories"                           .                                  ""                        "$short_dirs"
    own_dir_case "a C: path beyond 80 characters"              "$c_root"                          "C:\\$drive_c_dir\\"  "$long_dir"
    own_dir_case "a Z: path beyond 260 characters"             .                                  "$(windows_path "$work/d")\\" "$deep_dir"
    own_dir_case "spaces inside the directories"               "$WINEPREFIX/drive_c/users/alice"  "C:\\Users\\alice\\"    "$users_dir"
    own_dir_case "a taken dated name in a deep directory"      "$WINEPREFIX/drive_c/users/alice"  "C:\\Users\\alice\\"    "$users_dir" taken
    [ "$own" = ab.c. ] && continue # a \\?\ path keeps the dot
    own_dir_case "a \\\\?\\ C: path"                           "$c_root"                          "\\\\?\\C:\\$drive_c_dir\\" WORK
    own_dir_case "a \\\\?\\ Z: path beyond 260 characters"     .                                  "\\\\?\\$(windows_path "$work/d")\\" "$deep_dir"

    # A drive-relative path, from the drive's current directory.
    begin "a drive-relative C: path: $own"
    mkdir -p "$c_root/WORK" && cd "$c_root/WORK" && make_files "$(windows_reads "$own")"
    run_tool 1987-03-15 "C:$own"
    expect_result "C:$own renamed to C:$own_dated" 0
    expect_files "$own_dated=$(windows_reads "$own")"
    cd / && rm -rf "$c_root"
    end
done

finish
