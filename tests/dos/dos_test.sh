#!/bin/bash
# SPDX-License-Identifier: MIT
# MERIVAST.COM in DOSBox: every outcome, as DOS shows it, and what the directory holds after.
#
# MERIVAST.COM run by DOSBox's own DOS on a fresh directory mounted as C:,
# the date set through a preloaded libfaketime (DOSBox takes the host's).
# MERIVAST.COM is run from a batch file: CR LF output bytes, the exit status
# (IF ERRORLEVEL) and the files left, for every outcome and the dates
# 1 December 1999, 9 January 2000 and 15 March 2024. Control characters
# (ESC, BS) in the command tail reach a redirected file as given. The
# console: each run after a CLS, its screen read back from video memory
# (B800h) by SCREEN.COM (screen_dump.S): ESC[2J in a name shows as ?[2J and
# the banner stays on the screen, BS as ?, DEL and 8-bit bytes as their
# glyphs. The start code: no instruction newer than the 8086 (by opcode,
# objdump -m i8086) from _start to its first 386 instruction and in its way
# out; a copy whose first FLAGS test is patched to take the way out writes
# in DOSBox the banner exactly as the program does, then "Needs an 80386 or
# later", status 1, the file left as it was. In a tree with a real host
# symlink to another directory, SUB\LINK\.., SUB/LINK/.., SUB\.., SUB\.,
# SUB\LINK\..., SUB\LINK\, SUB\LINK\.\, SUB\LINK\..\, SUB/LINK/,
# SUB/LINK/./, .., ., C:, C:. and C:.. are refused with the tree read back
# unchanged (DOSBox renamed the link into the other directory for the four
# that end in a separator), and SUB\LINK\..\X.TXT and ..\REPORT.TXT are
# renamed in their directory.
. "$(dirname "$0")/../e2e/lib.sh"

: "${SCREEN_DUMP:?SCREEN_DUMP must name SCREEN.COM, which shows what the console shows}"
: "${MERIVAST_ELF:?MERIVAST_ELF must name the ELF that MERIVAST.COM is copied from}"
SCREEN_DUMP=$(realpath "$SCREEN_DUMP") MERIVAST_ELF=$(realpath "$MERIVAST_ELF")
command -v dosbox > /dev/null || { echo "missing dosbox (Debian package dosbox)"; exit 1; }
drive=$work/c

line_end=$'\r\n'
crlf() { printf '%s' "${1//$'\n'/$'\r\n'}"; }

# The cases of one DOSBox run, as parallel arrays; trees holds, for a case
# run in make_link_tree's tree, the tree_listing it must leave.
dirs=() args=() lines=() statuses=() befores=() afters=() trees=()

# add_case DIR TAIL LINE STATUS "BEFORE..." "AFTER...": run in C:\DIR with
# the command tail TAIL; LINE follows the banner; files are relative to DIR.
add_case()
{
    dirs+=("$1") args+=("$2") lines+=("$3") statuses+=("$4") befores+=("$5") afters+=("$6") trees+=("")
}

# add_link_case DIR TAIL LINE STATUS LISTING: in C:\DIR (a host path, '/'
# between its directories), under whose first directory make_link_tree made
# its tree with capital names, the symlink a real one of the host's; LISTING
# is that tree after the run.
add_link_case()
{
    dirs+=("$1") args+=("$2") lines+=("$3") statuses+=("$4") befores+=("") afters+=("") trees+=("$5")
}

# run_cases DATE: one DOSBox run for every case added, then their checks.
run_cases()
{
    local date=$1 i batch files
    cd / && rm -rf "$drive" && mkdir "$drive"
    cp "$MERIVAST" "$drive/MERIVAST.COM"
    batch='@ECHO OFF'$'\n'
    for i in "${!dirs[@]}"; do
        mkdir -p "$drive/${dirs[i]}"
        read -ra files <<< "${befores[i]}"
        if [ -n "${trees[i]}" ]; then
            (cd "$drive/${dirs[i]%%/*}" && make_link_tree upper)
        else
            (cd "$drive/${dirs[i]}" && make_files "${files[@]}")
        fi
        # Each branch writes its own file: the status is read from which one exists.
        batch+="CD \\${dirs[i]//\//\\}
C:\\MERIVAST.COM ${args[i]} > C:\\OUT$i.TXT
IF ERRORLEVEL 2 GOTO X$i
IF ERRORLEVEL 1 GOTO E$i
ECHO 0 > C:\\ST$i.TXT
GOTO N$i
:E$i
ECHO 1 > C:\\ST$i.TXT
GOTO N$i
:X$i
ECHO 2 > C:\\ST$i.TXT
:N$i
"
    done
    batch+='EXIT'$'\n'
    crlf "$batch" > "$drive/RUN.BAT"
    printf '[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n[dos]\nxms=false\nems=false\numb=false\n' > "$work/dosbox.conf"
    TZ=UTC SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$FAKETIME_LIB" \
        FAKETIME="@$date 12:00:00" timeout 60 \
        dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" > "$work/dosbox.log" 2>&1 ||
        { echo "dosbox failed:"; cat "$work/dosbox.log"; }

    for i in "${!dirs[@]}"; do
        case_name="C:\\${dirs[i]}> MERIVAST ${args[i]} on $date" case_faults=0
        out=$drive/OUT$i.TXT
        status=$(tr -d ' \r\n' < "$drive/ST$i.TXT" 2> /dev/null)
        expect_result "${lines[i]}" "${statuses[i]}"
        read -ra files <<< "${afters[i]}"
        if [ -n "${trees[i]}" ]; then
            cd "$drive/${dirs[i]%%/*}" && expect_tree "${trees[i]}"
        else
            cd "$drive/${dirs[i]}" && expect_files "${files[@]}"
        fi
        end
    done
    dirs=() args=() lines=() statuses=() befores=() afters=() trees=()
}

#        dir   command tail           line                                                status before                after
add_case T01   ""                     "$usage_screen"                                     0 "REPORT.TXT"           "REPORT.TXT"
add_case T02   REPORT.TXT             "REPORT.TXT renamed to REPO0315.87"                 0 "REPORT.TXT"           "REPO0315.87=REPORT.TXT"
add_case WORK  'C:\WORK\LETTERS.DOC'  'C:\WORK\LETTERS.DOC renamed to C:\WORK\LETT0315.87' 0 "LETTERS.DOC"         "LETT0315.87=LETTERS.DOC"
add_case T03   REPORT.TXT             "Filename REPO0315.87 exists"                       1 "REPORT.TXT REPO0315.87" "REPORT.TXT REPO0315.87"
add_case T04   REPO0315.87            "Filename REPO0315.87 exists"                       1 "REPO0315.87"          "REPO0315.87"
add_case T05   MISSING.TXT            "MISSING.TXT not found"                             1 ""                     ""
add_case T06   MISSING.TXT            "Filename MISS0315.87 exists"                       1 "MISS0315.87"          "MISS0315.87"
add_case T07   "REPORT.TXT OTHER.TXT" "REPORT.TXT renamed to REPO0315.87"                 0 "REPORT.TXT OTHER.TXT" "REPO0315.87=REPORT.TXT OTHER.TXT"
add_case T08   "   AB.C"              "AB.C renamed to AB0315.87"                         0 "AB.C"                 "AB0315.87=AB.C"
add_case T09   'SUB\REPORT.TXT'       'SUB\REPORT.TXT renamed to SUB\REPO0315.87'         0 "SUB/REPORT.TXT"       "SUB/REPO0315.87=SUB/REPORT.TXT"
add_case T10   'C:/T10/SUB/FILE.X'    'C:/T10/SUB/FILE.X renamed to C:/T10/SUB/FILE0315.87' 0 "SUB/FILE.X"         "SUB/FILE0315.87=SUB/FILE.X"
add_case T11   'C:REPORT.TXT'         'C:REPORT.TXT renamed to C:REPO0315.87'             0 "REPORT.TXT"           "REPO0315.87=REPORT.TXT"
# shellcheck disable=SC1003 # a DOS path: the backslash is meant
add_case T12   'SUB\'                 'SUB\ not found'                                    1 "SUB/KEEP.TXT"         "SUB/KEEP.TXT"
add_case T13   report.txt             'report.txt renamed to repo0315.87'                 0 "REPORT.TXT"           "REPO0315.87=REPORT.TXT"
# 87 characters: the tool forms C:\T14\...\NAME0315.87, but DOSBox itself
# refuses a path of more than 81 characters, so nothing changes.
deep=$(printf 'DDDDDDDD/%.0s' {1..8})NAME.EXT
add_case T14   "C:\\T14\\${deep//\//\\}" "C:\\T14\\${deep//\//\\} not found"    1 "$deep"                "$deep"
# Paths of 79 and 81 characters that DOSBox takes, their directories 67
# characters after the drive: the name rules would cut those short, so the
# own name is dated in its own directory.
dots31=$(printf '.\\%.0s' {1..31})
add_case T15   "C:\\T15\\${dots31}REPORT.TXT" "C:\\T15\\${dots31}REPORT.TXT renamed to C:\\T15\\${dots31}REPO0315.87" 0 "REPORT.TXT" "REPO0315.87=REPORT.TXT"
add_case T16   "C:\\T16\\${dots31}LETTERSS.DOC" "C:\\T16\\${dots31}LETTERSS.DOC renamed to C:\\T16\\${dots31}LETT0315.87" 0 "LETTERSS.DOC" "LETT0315.87=LETTERSS.DOC"
# Control characters in the command tail reach a file as they are.
add_case T17   $'A\e[2JB.TXT'          $'A\e[2JB.TXT not found'                            1 ""                     ""
add_case T18   $'AB\bX.TXT'            $'AB\bX.TXT not found'                              1 ""                     ""
run_cases 1987-03-15

# A path whose own name is empty, "." or "..", through a real symlink of the
# host to another directory: DOSBox renames SUB\LINK\ (the link) into OTHER,
# so each is refused before anything is opened, and nothing moves. A ".."
# inside a path stays (in C:\Tnn\SUB\IN for the ".." ones).
made=$(cd "$(mktemp -d -p "$work")" && make_link_tree upper && tree_listing) || exit 1
n=20
# shellcheck disable=SC1003 # DOS paths: the backslashes are meant
for arg in 'SUB\LINK\..' 'SUB/LINK/..' 'SUB\..' 'SUB\.' 'SUB\LINK\...' 'SUB\LINK\' 'SUB\LINK\.\' 'SUB\LINK\..\' \
           'SUB/LINK/' 'SUB/LINK/./' '..' '.' 'C:' 'C:.' 'C:..'; do
    dir=T$n; [[ $arg != ..* ]] || dir=T$n/SUB/IN
    add_link_case "$dir" "$arg" "$arg not found" 1 "$made"
    n=$((n + 1))
done
add_link_case T40 'SUB\LINK\..\X.TXT' 'SUB\LINK\..\X.TXT renamed to SUB\LINK\..\X0315.87' 0 \
    "${made/$'\nf SUB/X.TXT \n'/$'\nf SUB/X0315.87 \n'}"
add_link_case T41/SUB/IN '..\REPORT.TXT' '..\REPORT.TXT renamed to ..\REPO0315.87' 0 \
    "${made/$'\nf SUB/REPORT.TXT \n'/$'\nf SUB/REPO0315.87 \n'}"
run_cases 1987-03-15

add_case WORK  'C:\WORK\LETTERS.DOC'  'C:\WORK\LETTERS.DOC renamed to C:\WORK\LETT1201.99' 0 "LETTERS.DOC"         "LETT1201.99=LETTERS.DOC"
run_cases 1999-12-01
add_case T01   REPORT.TXT             "REPORT.TXT renamed to REPO0109.100"                0 "REPORT.TXT"           "REPO0109.100=REPORT.TXT"
run_cases 2000-01-09
add_case T01   REPORT.TXT             "REPORT.TXT renamed to REPO0315.124"                0 "REPORT.TXT"           "REPO0315.124=REPORT.TXT"
run_cases 2024-03-15

# The console, DOSBox's own screen, read back by SCREEN.COM: there each C0
# control in a name is shown as '?', where DOSBox's console would act on it
# (ESC starts its ANSI sequences, BS moves back); DEL and the code page's
# 8-bit characters are glyphs and stay.
screen_args=($'A\e[2JB.TXT' $'AB\bX.TXT' $'A\x7f\x9b\xe9.TXT')
screen_lines=("A?[2JB.TXT not found" "AB?X.TXT not found" $'A\x7f\x9b\xe9.TXT not found')
cd / && rm -rf "$drive" && mkdir "$drive"
cp "$MERIVAST" "$drive/MERIVAST.COM" && cp "$SCREEN_DUMP" "$drive/SCREEN.COM"
batch='@ECHO OFF'$'\n'
for i in "${!screen_args[@]}"; do
    batch+="CLS
C:\\MERIVAST.COM ${screen_args[i]}
C:\\SCREEN.COM > C:\\SCREEN$i.TXT
"
done
batch+='EXIT'$'\n'
crlf "$batch" > "$drive/RUN.BAT"
TZ=UTC SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" > "$work/dosbox.log" 2>&1 ||
    { echo "dosbox failed:"; cat "$work/dosbox.log"; }
for i in "${!screen_args[@]}"; do
    case_name="the console shows $(printf '%q' "${screen_args[i]}")" case_faults=0 case_na=
    # The character of each cell, 80 to a row, without trailing blanks.
    screen=$(perl -e 'local $/; my $cells = <STDIN>; my $text = join "", map { substr $_, 0, 1 } unpack "(a2)*", $cells;
                      print map { s/ +$//r . "\n" } unpack "(a80)*", $text' < "$drive/SCREEN$i.TXT")
    [ "$(stat -c %s "$drive/SCREEN$i.TXT" 2> /dev/null)" = 4000 ] || fault "no screen read back"
    expect_screen "$banner_line" "${screen_lines[i]}"
    end
done

# The start code up to its first 386 instruction, and its way out on an
# older CPU, are 8086 code: no instruction of the 80186 or later (by its
# opcode, after any 8086 prefix), none with a 386 operand or address size.
symbol() { nm "$MERIVAST_ELF" | awk -v name="$1" '$3 == name { print "0x" $1 }'; }
begin "the start code before the 386 test and its way out are 8086 code"
for range in "_start cpu_386" "too_old cpu_message"; do
    read -r from to <<< "$range"
    [ -n "$(symbol "$from")" ] && [ -n "$(symbol "$to")" ] || fault "no symbols $from and $to"
    objdump -D -b binary -m i8086 --adjust-vma=0x100 --start-address="$(symbol "$from")" \
            --stop-address="$(symbol "$to")" "$MERIVAST" |
        awk -F'\t' '/^ *[0-9a-f]+:\t/ { print $2 }' > "$work/opcodes"
    [ -s "$work/opcodes" ] || fault "nothing disassembled from $from to $to"
    # The first byte that is not a segment, LOCK or REP prefix; 0F, 66, 67,
    # 64 and 65 lead 286 and 386 forms, the rest are 80186 instructions.
    newer=$(awk '{ i = 1; while ($i ~ /^(26|2e|36|3e|f0|f2|f3)$/) i++; print $i }' "$work/opcodes" |
            grep -xE '0f|6[0-9a-f]|c0|c1|c8|c9' || true)
    # shellcheck disable=SC2086,SC2116 # echo folds the opcodes onto one line
    [ -z "$newer" ] || fault "from $from to $to, opcodes newer than the 8086: $(echo $newer)"
done
end

# No CPU older than the 386 can be emulated here (DOSBox starts at the 386):
# a copy whose first FLAGS test always takes the way out shows that way in
# DOSBox. It writes the banner exactly as the program does, then what it
# needs, ends with status 1 and touches no file.
begin "the way out on an older CPU"
cd / && rm -rf "$drive" && mkdir "$drive" && cd "$drive" && make_files REPORT.TXT
cp "$MERIVAST" MERIVAST.COM
# cmp $0xf0,%ah; jae too_old: the jae (73) becomes jmp (EB).
offset=$(od -An -v -tx1 -w1 MERIVAST.COM | head -64 | tr -d ' ' | tr '\n' ' ' | grep -ob '80 fc f0 73 ' | head -1 | cut -d: -f1)
[ -n "$offset" ] || fault "no FLAGS test found in the start code"
cp MERIVAST.COM OLDCPU.COM
printf '\xeb' | dd of=OLDCPU.COM bs=1 seek=$((offset / 3 + 3)) conv=notrunc status=none
crlf $'@ECHO OFF\nC:\\MERIVAST.COM > C:\\NEW.TXT\nC:\\OLDCPU.COM REPORT.TXT > C:\\OLD.TXT\nIF ERRORLEVEL 2 GOTO X\nIF ERRORLEVEL 1 GOTO E\nECHO 0 > C:\\ST.TXT\nGOTO N\n:E\nECHO 1 > C:\\ST.TXT\nGOTO N\n:X\nECHO 2 > C:\\ST.TXT\n:N\nEXIT\n' > RUN.BAT
TZ=UTC SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 \
    dosbox -conf "$work/dosbox.conf" -c "mount c $drive" -c "c:" -c "RUN.BAT" > "$work/dosbox.log" 2>&1 ||
    { echo "dosbox failed:"; cat "$work/dosbox.log"; }
banner_as_written=$(head -c $((${#banner} + 2)) NEW.TXT | od -An -c)
[ "$(head -c $((${#banner} + 2)) OLD.TXT | od -An -c)" = "$banner_as_written" ] ||
    fault "the banner differs from the program's: $(od -An -c OLD.TXT)"
[ "$(tail -c +$((${#banner} + 3)) OLD.TXT | od -An -c)" = "$(printf 'Needs an 80386 or later\r\n' | od -An -c)" ] ||
    fault "after the banner: $(od -An -c OLD.TXT)"
[ "$(tr -d ' \r\n' < ST.TXT 2> /dev/null)" = 1 ] || fault "status $(cat ST.TXT 2> /dev/null), expected 1"
rm MERIVAST.COM OLDCPU.COM NEW.TXT OLD.TXT ST.TXT RUN.BAT
expect_files REPORT.TXT=REPORT.TXT
end

finish
