# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Part of tools/race-mounts, which sources it: the facts --facts adds on a
# mount: the directory's flock, mv -n onto a dangling symlink, a lower
# layer's directory on fuse-overlayfs.
# $work and $dated are set by tools/race-mounts.
# shellcheck disable=SC2154 # the variables named above are set elsewhere

# flock on the directory, held by one process, tried by another.
flock_fact()
{
    python3 - "$1" << 'EOF'
import errno, fcntl, os, subprocess, sys
d = sys.argv[1]
try:
    fd = os.open(d, os.O_RDONLY | os.O_DIRECTORY)
    fcntl.flock(fd, fcntl.LOCK_EX)
except OSError as e:
    print("flock LOCK_EX: " + errno.errorcode[e.errno]); sys.exit(0)
child = ("import errno, fcntl, os, sys\n"
         "fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)\n"
         "try:\n    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB); print('0')\n"
         "except OSError as e:\n    print(errno.errorcode[e.errno])\n")
second = subprocess.run([sys.executable, "-c", child, d], capture_output=True, text=True).stdout.strip()
os.close(fd)
after = subprocess.run([sys.executable, "-c", child, d], capture_output=True, text=True).stdout.strip()
print("flock LOCK_EX 0; another's LOCK_NB while held: %s; after the close: %s" % (second, after))
EOF
}
# mv -n onto a dangling symlink at the dated name.
symlink_fact()
{
    local dir=$1 calls=$work/calls answer status
    # Either failing gives the message.
    mkdir "$dir" && echo s > "$dir/Q000s.txt" || { echo "symlink: no directory"; return; }
    ln -s nowhere "$dir/$dated" 2> /dev/null || { echo "symlink: the mount makes no symlinks"; return; }
    (cd "$dir" && strace -qq -o "$calls" -e trace=renameat2,rename,renameat mv -n -T Q000s.txt "$dated") > /dev/null 2>&1
    status=$?
    answer=$(grep -oE 'renameat2\(.*= (0|-1 [A-Z]+)' "$calls" | head -1 | sed 's/.*= //; s/^-1 //')
    printf 'mv -n onto a dangling symlink: status %s, renameat2 %s, other renames %s; then %s\n' "$status" \
        "${answer:-not called}" "$(grep -cE '^(rename|renameat)\(' "$calls")" \
        "$( [ -L "$dir/$dated" ] && echo "the symlink kept" || echo "the symlink GONE") $( [ -e "$dir/Q000s.txt" ] && echo "and the file kept")"
}
overlay_fact()
{
    local dir=$1 out status target
    target=L000$(date +%m%d).$(($(date +%Y) - 1900))
    out=$(method_probe "$dir" L000a)
    fact_lines+=("fuse-overlayfs: merivast on a directory of the lower layer: $out: $(tail -1 "$dir.out")")
    (cd "$dir" && strace -qq -o "$work/calls" -e trace=renameat2,rename,renameat,mkdir,mkdirat \
        mv -n -T L000b "$target") > "$work/mv.out" 2>&1
    status=$?
    fact_lines+=("fuse-overlayfs: mv -n -T on a directory of the lower layer: status $status, renameat2 $(
        grep -oE 'renameat2\(.*= (0|-1 [A-Z]+)' "$work/calls" | head -1 | sed 's/.*= //; s/^-1 //'), $(
        grep -cE '^mkdir' "$work/calls") mkdir calls (a copy); then L000b $([ -e "$dir/L000b" ] && echo kept || echo gone), $target $(
        [ -e "$dir/$target/f" ] && echo "holds $(cat "$dir/$target/f")" || echo "does not hold the file")")
}
