# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: the daemons it starts and
# the mounts and loop devices it makes, each recorded so that cleanup (at
# the end, also on Ctrl-C) stops and undoes them.
# $work and $keep are set by tools/race-mounts.
# shellcheck disable=SC2154 # the variables named above are set elsewhere

# start NAME COMMAND...: a daemon in the background, its output in
# $work/NAME.log, its pid in $last_pid and in the list the end stops.
start()
{
    local name=$1
    "${@:2}" > "$work/$name.log" 2>&1 < /dev/null &
    last_pid=$!
    daemons+=("$last_pid")
}
# stop PID: ends a daemon of ours and waits for it (at most 20 s, then KILL).
stop()
{
    local pid=$1 i
    kill -0 "$pid" 2> /dev/null || { wait "$pid" 2> /dev/null; return 0; }
    kill "$pid" 2> /dev/null
    for i in $(seq 200); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2> /dev/null && kill -KILL "$pid" 2> /dev/null
    wait "$pid" 2> /dev/null
    return 0
}
# wait_gone PID: waits up to 60 s for a daemon to end on its own (after its
# unmount it writes archives, uploads, closes images).
wait_gone()
{
    local i
    for i in $(seq 600); do kill -0 "$1" 2> /dev/null || break; sleep 0.1; done
    stop "$1"
}
# serve MOUNTPOINT NAME COMMAND...: a file system's daemon that stays in the
# foreground; waits until the mount is there. Its pid in $daemon_of[MOUNTPOINT].
declare -A daemon_of=()
serve()
{
    local mountpoint=$1 name=$2 i
    mkdir -p "$mountpoint" || return 1
    start "$name" "${@:3}"
    for i in $(seq 300); do
        if mountpoint -q "$mountpoint"; then
            mounts+=("$mountpoint")
            daemon_of[$mountpoint]=$last_pid
            return 0
        fi
        kill -0 "$last_pid" 2> /dev/null || break
        sleep 0.1
    done
    stop "$last_pid"
    tail -5 "$work/$name.log" | sed 's/^/    /'
    return 1
}
# mounted PATH: whether the mount table lists PATH (also a mount whose
# daemon has died, which `mountpoint` cannot stat).
mounted() { awk -v p="$1" '$5 == p { found = 1 } END { exit !found }' /proc/self/mountinfo; }
# unmount MOUNTPOINT: and waits for its daemon, if it is ours, to end.
unmount()
{
    local pid=${daemon_of[$1]:-} i
    for i in $(seq 50); do
        mounted "$1" || break
        fusermount -u "$1" 2> /dev/null || umount "$1" 2> /dev/null || sleep 0.2
    done
    mounted "$1" && { echo "    cannot unmount $1" >&2; return 1; }
    [ -z "$pid" ] || wait_gone "$pid"
    unset "daemon_of[$1]"
    return 0
}
# A loop device for IMAGE, in $loop (made where the container's /dev lacks it).
attach_loop()
{
    if ! loop=$(losetup -f --show "$1" 2> /dev/null); then
        loop=$(losetup -f 2> /dev/null) || return 1
        [ -b "$loop" ] || mknod "$loop" b 7 "${loop#/dev/loop}" 2> /dev/null || return 1
        loop=$(losetup -f --show "$1" 2> /dev/null) || return 1
    fi
    loops+=("$loop")
}

cleanup()
{
    local i m pid l
    trap - EXIT INT TERM
    cd / || exit 1
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        m=${mounts[i]}
        mounted "$m" && { fusermount -u "$m" 2> /dev/null || umount "$m" 2> /dev/null; }
    done
    for pid in "${daemons[@]}"; do stop "$pid"; done
    # A mount whose daemon ended meanwhile (Ctrl-C reaches the daemons too).
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        m=${mounts[i]}
        mounted "$m" && { fusermount -u "$m" 2> /dev/null || umount "$m" 2> /dev/null; }
    done
    for l in "${loops[@]}"; do
        for i in $(seq 50); do losetup -d "$l" 2> /dev/null && break; sleep 0.1; done
    done
    if grep -q " ${work}[/ ]" /proc/self/mountinfo; then
        echo "race-mounts: still mounted under $work, left there:" >&2
        grep " ${work}[/ ]" /proc/self/mountinfo | cut -d' ' -f5 >&2
    elif [ -n "${keep:-}" ]; then
        echo "race-mounts: kept $work"
    else
        rm -rf --one-file-system "$work"
    fi
}
