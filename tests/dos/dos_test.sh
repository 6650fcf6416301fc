#!/bin/bash
# SPDX-License-Identifier: MIT
# MERIVAST.COM run by DOSBox's own DOS on a fresh directory mounted as C:,
# the date set through a preloaded libfaketime (DOSBox takes the host's).
. "$(dirname "$0")/../e2e/lib.sh"

command -v dosbox > /dev/null || { echo "missing dosbox (Debian package dosbox)"; exit 1; }
drive=$work/c

line_end=$'\r\n'
crlf() { printf '%s' "${1//$'\n'/$'\r\n'}"; }

# The cases of one DOSBox run, as parallel arrays.
dirs=() args=() lines=() statuses=() befores=() afters=()

# add_case DIR TAIL LINE STATUS "BEFORE..." "AFTER...": run in C:\DIR with
# the command tail TAIL; LINE follows the banner; files are relative to DIR.
add_case()
{
    dirs+=("$1") args+=("$2") lines+=("$3") statuses+=("$4") befores+=("$5") afters+=("$6")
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
        (cd "$drive/${dirs[i]}" && make_files "${files[@]}")
        # Each branch writes its own file: the status is read from which one exists.
        batch+="CD \\${dirs[i]}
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
        cd "$drive/${dirs[i]}" && expect_files "${files[@]}"
        end
    done
    dirs=() args=() lines=() statuses=() befores=() afters=()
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
run_cases 1987-03-15

add_case WORK  'C:\WORK\LETTERS.DOC'  'C:\WORK\LETTERS.DOC renamed to C:\WORK\LETT1201.99' 0 "LETTERS.DOC"         "LETT1201.99=LETTERS.DOC"
run_cases 1999-12-01
add_case T01   REPORT.TXT             "REPORT.TXT renamed to REPO0109.100"                0 "REPORT.TXT"           "REPO0109.100=REPORT.TXT"
run_cases 2000-01-09
add_case T01   REPORT.TXT             "REPORT.TXT renamed to REPO0315.124"                0 "REPORT.TXT"           "REPO0315.124=REPORT.TXT"
run_cases 2024-03-15

finish
