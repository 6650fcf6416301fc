#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs racing for one dated name, and a name made under a run: one file ever gets the name.
#
# Runs that compete for one dated name, and a name created between the
# probe and the rename: exactly one file ever gets the name, and nothing that
# holds it is replaced.
#
# 32 runs started together compete for one dated name, in rounds: plainly,
# through the link fallback and through the reservation (renameat2 answering
# ENOSYS), and with the rename held until every run has passed the probe (not
# through the look, whose window lets two runs past it replace each other's
# names). Exactly one wins, every other file keeps its name and content, the
# dated file holds the winner's. A name created between the probe and the
# rename, the link or the reservation (each held by strace) is never replaced.
# And while 2,000 runs (and 200 through each of the link, the reservation and
# the look) rename files in a/, a helper swaps a with a symlink to another
# directory again and again (renameat2 with RENAME_EXCHANGE): no file ever
# reaches the other directory, each is renamed in a/ or keeps its name.
. "$(dirname "$0")/lib.sh"

command -v strace > /dev/null || { echo "missing strace (Debian package strace)"; exit 1; }
: "${EXCHANGE:?EXCHANGE must name the exchange helper}"
EXCHANGE=$(realpath "$EXCHANGE")
runners=32 rounds=${RACE_ROUNDS:-4}
lost_at_probe=0 lost_at_rename=0 # how the losers lost, to show the races were real
pin 1987-03-15

# compete [strace ARG...]: a round of $runners runs on REPO00.TXT ...
# REPO31.TXT in directory $dir (empty: here), all dated REPO0315.87, held at
# a lock and then let go together.
dir=
compete()
{
    local i names=() winners=0 winner='' line
    for i in $(seq -w 0 $((runners - 1))); do names+=("${dir}REPO$i.TXT"); done
    make_files "${names[@]}"
    mkdir "$work/runs"
    exec 4> "$work/runs/gate"
    flock 4
    for i in "${!names[@]}"; do
        (
            exec 4>&- # the held lock stays with the test alone
            flock -s "$work/runs/gate" true
            "$@" "${pinned[@]}" \
                "$MERIVAST" "${names[i]}" > "$work/runs/out$i"
            echo $? > "$work/runs/status$i"
        ) &
    done
    sleep 0.3 # until every run waits at the gate
    exec 4>&-
    wait

    for i in "${!names[@]}"; do
        line=$(tail -n 1 "$work/runs/out$i")
        case "$(cat "$work/runs/status$i") $line" in
            "0 ${names[i]} renamed to ${dir}REPO$day") winners=$((winners + 1)) winner=${names[i]} ;;
            "1 Filename ${dir}REPO$day exists") lost_at_probe=$((lost_at_probe + 1)) ;;
            "1 ${names[i]} not found") lost_at_rename=$((lost_at_rename + 1)) ;;
            *) fault "run on ${names[i]}: status $(cat "$work/runs/status$i"), '$line'" ;;
        esac
        [ "$(head -c 25 "$work/runs/out$i")" = "${banner%$'\n'}" ] || fault "no banner from ${names[i]}"
    done
    [ "$winners" -eq 1 ] || fault "$winners runs report success"
    local after=("${dir}REPO$day=$winner")
    for i in "${names[@]}"; do [ "$i" = "$winner" ] || after+=("$i=$i"); done
    expect_files "${after[@]}"
    rm -rf "$work/runs"
}

# name|strace arguments: plain races, then with the no-replace step held
# for 0.3 s so that every run passes the probe before any renames. The
# reservation is taken where renameat2 is missing (ENOSYS) on a disk. The
# look and plain rename is not raced: two runs past the look replace each
# other's names, the window it keeps.
contests=(
  "for one name|"
  "through the link fallback|strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:error=EINVAL"
  "after all passed the probe|strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:delay_enter=300000"
  "after all passed the probe, through the link fallback|strace -f -qq -o /dev/null -e trace=renameat2,linkat -e inject=renameat2:error=EINVAL -e inject=linkat:delay_enter=300000"
  "through the reservation|strace -f -qq -o /dev/null -e trace=renameat2,linkat -e inject=renameat2:error=ENOSYS -e inject=linkat:error=EPERM"
  "after all passed the probe, through the reservation|strace -f -qq -o /dev/null -P REPO$day -e trace=renameat2,linkat,openat -e inject=renameat2:error=ENOSYS -e inject=linkat:error=EPERM -e inject=openat:delay_enter=300000"
)
for contest in "${contests[@]}"; do
    IFS='|' read -r what tracer <<< "$contest"
    read -ra tracer <<< "$tracer"
    for round in $(seq "$rounds"); do
        begin "$runners runs compete $what, round $round"
        compete "${tracer[@]}"
        end
    done
done
# In a directory longer than 65 bytes, the own-name rule names the file.
dir=$(printf 'D%.0s' {1..70})/
begin "$runners runs compete in a deep directory"
compete
end
dir=

# race_creator CALL [INJECTION...]: CALL, the no-replace step, is held at its
# entry for 2 s; meanwhile another process creates the dated name exclusively.
race_creator()
{
    local call=$1; shift
    local injections=() spec
    for spec in "$@"; do injections+=(-e "inject=$spec"); done
    begin "a name created just before the $call is never replaced"
    make_files REPORT.TXT
    rm -f "$work/calls"
    strace -f -qq -o "$work/calls" -P REPORT.TXT -P "REPO$day" -e trace=renameat2,linkat,openat "${injections[@]}" \
        -e "inject=$call:delay_enter=2000000" \
        "${pinned[@]}" \
        "$MERIVAST" REPORT.TXT > "$out" 2> /dev/null &
    local tool=$!
    local tries=0
    until grep -q "$call(" "$work/calls" 2> /dev/null || [ $tries -gt 1000 ]; do
        sleep 0.01; tries=$((tries + 1))
    done
    (set -C && printf intruder > "REPO$day") 2> /dev/null || fault "the creator missed the window"
    wait "$tool"
    status=$?
    expect_result "REPORT.TXT not found" 1
    [ "$(cat "REPO$day")" = intruder ] || fault "the created file was replaced"
    [ "$(cat REPORT.TXT)" = REPORT.TXT ] || fault "the file lost its name"
    end
}

echo "losers: $lost_at_probe found the name taken, $lost_at_rename passed the probe and lost at the rename"

race_creator renameat2
race_creator linkat renameat2:error=EINVAL
race_creator openat renameat2:error=ENOSYS linkat:error=EPERM

# A directory on the path is swapped, again and again, with a symlink to
# another directory (renameat2 RENAME_EXCHANGE) while runs go on in it: the
# run opens the directory once and makes every call in it, so no file ever
# reaches the other directory, whichever the run found. Plainly, through the
# link, through the reservation (renameat2 missing) and through the look and
# plain rename (renameat2 without RENAME_NOREPLACE, off a disk's FUSE).
swap_cases=(
  "plainly|${SWAP_RUNS:-2000}|"
  "through the link fallback|${SWAP_FALLBACK_RUNS:-200}|strace -f -qq -o /dev/null -e trace=renameat2 -e inject=renameat2:error=EINVAL"
  "through the reservation|${SWAP_FALLBACK_RUNS:-200}|strace -f -qq -o /dev/null -e trace=renameat2,linkat -e inject=renameat2:error=ENOSYS -e inject=linkat:error=EPERM"
  "through the look and plain rename|${SWAP_FALLBACK_RUNS:-200}|strace -f -qq -o /dev/null -e trace=renameat2,linkat -e inject=renameat2:error=EINVAL -e inject=linkat:error=EPERM"
)
for row in "${swap_cases[@]}"; do
    IFS='|' read -r what count tracer <<< "$row"
    read -ra tracer <<< "$tracer"
    begin "a directory swapped with a symlink to another during $count runs, $what"
    mkdir a other && ln -s other link
    names=()
    for i in $(seq -f %04g 0 $((count - 1))); do names+=("a/$i.TXT"); done
    make_files "${names[@]}"
    "$EXCHANGE" a link > "$work/swaps" &
    swapper=$!
    # Four runs at a time, each on its own file.
    for lane in 0 1 2 3; do
        (
            for ((i = lane; i < count; i += 4)); do
                "${tracer[@]}" "${pinned[@]}" "${runner[@]}" "$MERIVAST" "${names[i]}" > /dev/null
            done
        ) &
        lanes[lane]=$!
    done
    wait "${lanes[@]}"
    kill -TERM "$swapper" && wait "$swapper"
    [ -d a ] && [ -L link ] || fault "the names were not swapped back"
    moved=$(find other -mindepth 1 | wc -l)
    [ "$moved" -eq 0 ] || fault "$moved files reached the other directory: $(find other -mindepth 1 | head -n 3 | tr '\n' ' ')"
    renamed=0
    for i in $(seq -f %04g 0 $((count - 1))); do
        if [ -f "a/$i$day" ]; then
            renamed=$((renamed + 1))
            [ "$(cat "a/$i$day")" = "a/$i.TXT" ] || fault "a/$i$day holds another file"
            [ ! -e "a/$i.TXT" ] || fault "a/$i.TXT has both names"
        else
            [ "$(cat "a/$i.TXT" 2> /dev/null)" = "a/$i.TXT" ] || fault "a/$i.TXT is lost"
        fi
    done
    echo "  $(cat "$work/swaps") swaps; $renamed of $count renamed, the others refused in the other directory"
    [ "$renamed" -gt 0 ] && [ "$renamed" -lt "$count" ] || fault "the swaps did not meet the runs"
    end
done

finish
