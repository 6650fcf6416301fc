# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: the racing pairs (made, then
# both runs started at one instant) and the method the binary takes on a
# mount, read under strace.
# $work, $binary, $dated and $pairs are set by tools/race-mounts, $results
# by its measure.
# shellcheck disable=SC2154 # the variables named above are set elsewhere

# prepare DIR KIND INDEX: the pair's two things in DIR: files Q000a.txt and
# Q000b.txt, or directories Q000a and Q000b each holding a file f; the
# contents say which and whose ("a p007").
prepare()
{
    local dir=$1 kind=$2 x
    mkdir "$dir" || return 1
    for x in a b; do
        if [ "$kind" = file ]; then printf '%s %s\n' "$x" "$(basename "$dir")" > "$dir/Q000$x.txt" || return 1
        else mkdir "$dir/Q000$x" && printf '%s %s\n' "$x" "$(basename "$dir")" > "$dir/Q000$x/f" || return 1
        fi
    done
}
# race DIR TOOL KIND: both runs started at one instant (both blocked on a
# FIFO that one write releases); their statuses, the time from the release
# to the end of both (ms), and their output in $results.
race()
{
    local dir=$1 tool=$2 kind=$3 x pids=() a b t0
    rm -f "$work/go" && mkfifo "$work/go" && exec 9<> "$work/go" || return 1
    for x in a b; do
        a=Q000$x
        [ "$kind" = file ] && a=Q000$x.txt
        (
            cd "$dir" || exit 99
            read -r _ < "$work/go"
            exec 9>&-
            if [ "$tool" = mv ]; then exec mv -n -T "$a" "$dated"; else exec "$binary" "$a"; fi
        ) > "$results/$(basename "$dir").$x.out" 2>&1 &
        pids+=($!)
    done
    sleep 0.03
    t0=$(date +%s%N)
    printf 'go\ngo\n' >&9
    wait "${pids[0]}"; a=$?
    wait "${pids[1]}"; b=$?
    exec 9>&-
    echo "$a $b $((($(date +%s%N) - t0) / 1000000))" > "$results/$(basename "$dir").status"
}

# each_pair PREFIX make|race TOOL KIND: makes the things of each pair of
# TOOL on KIND (half as many for directories), PREFIX-001 and on, or races them.
each_pair()
{
    local prefix=$1 step=$2 tool=$3 kind=$4 count=$pairs i dir
    [ "$kind" = dir ] && count=$(((pairs + 1) / 2))
    for ((i = 1; i <= count; i++)); do
        dir=$prefix-$(printf %03d "$i")
        if [ "$step" = make ]; then
            prepare "$dir" "$kind" || { echo "   could not make the things of pair $i"; return 1; }
        else
            [ -d "$dir" ] && race "$dir" "$tool" "$kind"
        fi
    done
}

# ---- the method, under strace ----

method_probe()
{
    local dir=$1 name=$2 calls=$work/calls rename link how
    # $1 to $3 are the inner shell's, its arguments.
    # shellcheck disable=SC2016 # $1 to $3 are the inner shell's, its arguments.
    strace -f -qq -o "$calls" -e trace=renameat2,linkat,renameat,rename,link,openat,mkdirat \
        sh -c 'cd "$1" && exec "$2" "$3"' sh "$dir" "$binary" "$name" > "$dir.out" 2>&1
    rename=$(grep -oE 'renameat2\(.*= (0|-1 [A-Z]+)' "$calls" | head -1 | sed 's/.*= //; s/^-1 //')
    link=$(grep -oE 'linkat\(.*= (0|-1 [A-Z]+)' "$calls" | head -1 | sed 's/.*= //; s/^-1 //')
    if [ "${rename:-}" = 0 ]; then how=RENAME_NOREPLACE
    elif [ "${link:-}" = 0 ]; then how="link"
    elif grep -qE "(openat\(.*$dated\", .*O_EXCL|mkdirat\(.*$dated).*= [0-9]+\$" "$calls"; then how=reservation
    elif grep -qE '(renameat|rename)\(.*= 0$' "$calls"; then how=look
    else how="none: $(tail -1 "$dir.out")"
    fi
    echo "$how (renameat2 ${rename:-not called}, link ${link:-not called})"
}
