# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: reading the storage behind
# a mount once it has ended, and what it must hold after each pair's
# statuses; tally makes a row's cell of it.
# $work and $dated are set by tools/race-mounts; $results, $store and
# $name by its measure.
# shellcheck disable=SC2154 # the variables named above are set elsewhere
# holds DIR: each file below DIR as PATH=CONTENT, sorted.
holds() { (cd "$1" && find . -type f -printf '%P\n' | while read -r f; do echo "$f=$(cat "$f")"; done | LC_ALL=C sort); }
# expected KIND PAIR STATUS_A STATUS_B: what holds must show where one run
# renamed (its content at the dated name, the other's under its own name)
# or neither did (both under their own names).
expected()
{
    local kind=$1 k=$2 file=.txt inner=
    [ "$kind" = dir ] && file="" inner=/f
    {
        if [ "$3" = 0 ]; then echo "$dated$inner=a $k"; else echo "Q000a$file$inner=a $k"; fi
        if [ "$4" = 0 ]; then echo "$dated$inner=b $k"; else echo "Q000b$file$inner=b $k"; fi
    } | LC_ALL=C sort
}
# contents DIR: the contents of every file below DIR, sorted.
contents() { find "$1" -type f -exec cat {} + 2> /dev/null | LC_ALL=C sort; }

# tally TOOL KIND: one cell of the row for the pairs of TOOL on KIND (file,
# dir) of the mount $name, read from $results and the storage at $store.
tally()
{
    local tool=$1 kind=$2 lost=0 both=0 one=0 none=0 other=0 misplaced=0 n=0 status k found a b x missing cell
    for status in "$results/$tool-$kind-"*.status; do
        [ -e "$status" ] || continue
        k=$(basename "$status" .status) n=$((n + 1))
        found=$(contents "$store/race/$k")
        read -r a b _ < "$status"
        missing=0
        for x in a b; do grep -qx "$x $k" <<< "$found" || missing=1; done
        if [ "$a $b" = "0 0" ]; then
            both=$((both + 1))
            [ $missing = 1 ] && { lost=$((lost + 1)); echo "$name $k: $(tr '\n' '|' <<< "$found")" >> "$work/losses"; }
            continue
        fi
        if [ "$a" = 0 ] || [ "$b" = 0 ]; then one=$((one + 1)); else none=$((none + 1)); fi
        [ $missing = 1 ] && other=$((other + 1))
        # mv -n's status does not say whether it renamed.
        [ "$tool" = mv ] || [ "$(holds "$store/race/$k")" = "$(expected "$kind" "$k" "$a" "$b")" ] || {
            misplaced=$((misplaced + 1))
            echo "$name $k (statuses $a $b): $(holds "$store/race/$k" | tr '\n' '|')" >> "$work/misplaced"
        }
    done
    cell="$lost/$n"
    [ "$tool" = mv ] || cell="$cell (both 0: $both, one: $one, neither: $none)"
    [ "$other" = 0 ] || cell="$cell (and $other lost with a status 1)"
    [ "$misplaced" = 0 ] || cell="$cell (and $misplaced not as the statuses say)"
    [ "$tool" = mv ] || cell="$cell (\"exists\": $(cat "$results/$tool-$kind-"*.out 2> /dev/null | grep -c ' exists$'), \"not found\": $(
        cat "$results/$tool-$kind-"*.out 2> /dev/null | grep -c ' not found$'); longest pair $(
        cat "$results/$tool-$kind-"*.status 2> /dev/null | cut -d' ' -f3 | sort -n | tail -1) ms)"
    echo "$cell"
}
