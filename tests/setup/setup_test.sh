#!/bin/bash
# SPDX-License-Identifier: MIT
# The README's first two commands work where the packages they need are missing.
#
# The README's first two commands where packages are missing: the first line
# exactly as the README writes it, run in a fresh clone as root with no sudo
# anywhere, and the install step of both as a user who has sudo. Each runs in
# a throwaway root (this machine's own root under an overlay on a tmpfs, with
# package state of its own that no other install reaches, in a
# mount namespace of its own) from which a package or two is removed first.
# Run as root, through sudo when the suite runs as a user. The user's sudo
# is passwordless; it must be called for the missing packages and not when
# nothing is missing. tests/setup/install_loop.sh COMMAND runs COMMAND while
# a package of its own is installed and removed again and again: the test
# passes beside it (install_loop.sh ctest --test-dir build -R '^setup$').
# Usage: setup_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
. "$source/tests/e2e/banner.sh"
# A git checkout of its own (git's ownership check aside), not a directory inside one.
prefix=$(git -c safe.directory='*' -C "$source" rev-parse --show-prefix 2> /dev/null) && [ -z "$prefix" ] ||
    { echo "not run: $source is not a git checkout, and the test clones it"; exit 77; }

if [ "${2-}" != --inside ]; then
    # Mounting and chroot need root: a user who runs the suite has sudo.
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo > /dev/null || { echo "setup_test.sh needs root or sudo (Debian package sudo)"; exit 1; }
        exec sudo bash "$0" "$source"
    fi
    for tool in unshare:util-linux git:git sudo:sudo useradd:passwd apt-get:apt python3:python3; do
        command -v "${tool%%:*}" > /dev/null ||
            { echo "missing ${tool%%:*} (Debian package ${tool#*:})"; exit 1; }
    done
    work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
    unshare --mount --propagation private bash "$0" "$source" --inside "$work"
    status=$?
    # The mounts ended with their namespace; never descend into another file system.
    rm -rf --one-file-system "$work"
    exit $status
fi

work=$3 root=$3/root failed=0
# The project may belong to the user who started the suite.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*'

fault() { failed=$((failed + 1)); printf 'FAIL %s\n' "$1"; }
die() { printf 'FAIL %s\n' "$1"; exit 1; }

# The two commands are the first two lines of the README's first sh block.
# The install step of the first is what precedes its first "&&", that of the
# second the command with --install-only.
readme_line() { awk -v n="$1" '/^```sh$/ { inside = 1; next } inside && ++i == n { print; exit }' "$source/README.md"; }
first=$(readme_line 1)
second=$(readme_line 2)
second=${second%%#*}
second=${second%"${second##*[! ]}"}
[ -n "$first" ] && [ -n "$second" ] || die "no commands at the top of README.md"
first_install=${first%% && *}
echo "first command:  $first"
echo "second command: $second"

mkdir -p "$work/layer" "$root"
mount -t tmpfs tmpfs "$work/layer" || die "cannot mount a tmpfs"
mkdir "$work/layer/upper" "$work/layer/work"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/layer/upper,workdir=$work/layer/work" "$root" ||
    die "cannot mount an overlay of / (the kernel's overlay module)"
mountpoint -q "$root" || die "the overlay is not mounted"
mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" || die "cannot mount /proc and /dev"

# Other installs on this machine change the lower layer while the test runs,
# and a merged directory shows what they add there. The throwaway root has
# its own package state instead: the dpkg database, debconf's answers and
# apt's lists and cache, copied into the tmpfs while the test holds the
# locks an install takes, and bound over the root's paths. The packages apt
# downloaded, which it never writes again, are hard links where $work is on
# their file system (else the root's apt downloads what it needs).
state=$work/layer/state
package_state=(/var/lib/dpkg /var/cache/debconf /var/lib/apt /var/cache/apt)
copy_package_state()
{
    local dir entry archives=/var/cache/apt/archives
    for dir in "${package_state[@]}"; do
        mkdir -p "$state$dir" && chmod --reference="$dir" "$state$dir" || return 1
        for entry in "$dir"/* "$dir"/.[!.]*; do
            [ -e "$entry" ] && [ "$entry" != "$archives" ] || continue
            cp -a "$entry" "$state$dir/" || return 1
        done
    done
    mkdir "$state$archives" "$work/archives" "$work/archives/partial" && cp -a "$archives/lock" "$work/archives/" &&
        chown --reference="$archives/partial" "$work/archives/partial" &&
        chmod --reference="$archives/partial" "$work/archives/partial" || return 1
    find "$archives" -maxdepth 1 -name '*.deb' -exec cp -al -t "$work/archives/" {} + 2> /dev/null
    return 0
}
# hold_package_locks SECONDS: takes dpkg's and apt's locks as an install
# does, waiting SECONDS at most, answers "held" and keeps them until its
# input ends; answers "busy" when they stayed taken.
hold_package_locks()
{
    python3 -c '
import fcntl, math, os, signal, sys, time
deadline = time.monotonic() + float(sys.argv[1])
locks = ["/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock",
         "/var/lib/apt/lists/lock", "/var/cache/apt/archives/lock"]
def expired(signum, frame):
    print("busy", flush=True)
    sys.exit(1)
signal.signal(signal.SIGALRM, expired)
while True:
    signal.alarm(max(1, math.ceil(deadline - time.monotonic())))
    fds = [os.open(path, os.O_RDWR | os.O_CREAT, 0o640) for path in locks]
    # The frontend lock is waited for, as apt does; the others, which an
    # install takes after it, only tried, so that no two waits cross.
    fcntl.lockf(fds[0], fcntl.LOCK_EX)
    try:
        for fd in fds[1:]:
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        break
    except OSError:
        for fd in fds:
            os.close(fd)
        time.sleep(0.05)
signal.alarm(0)
print("held", flush=True)
sys.stdin.read()
' "$1"
}
wait_minutes=4   # well within CTest's 10 minutes for the whole test
coproc package_locks { hold_package_locks $((wait_minutes * 60)); }
# shellcheck disable=SC2154 # coproc sets package_locks_PID
locks_out=${package_locks[0]} locks_in=${package_locks[1]} locks_pid=$package_locks_PID
waited=$SECONDS
read -r answer <&"$locks_out"
[ "$answer" = held ] || die "the machine's dpkg or apt held its locks for $wait_minutes minutes"
echo "package state of its own, copied after $((SECONDS - waited)) s waiting for dpkg's and apt's locks"
copy_package_state
copied=$?
exec {locks_in}>&- {locks_out}<&-
wait "$locks_pid"
[ "$copied" = 0 ] || die "cannot copy the package state into the tmpfs"
for dir in "${package_state[@]}"; do
    mount --bind "$state$dir" "$root$dir" || die "cannot bind the root's own $dir"
done
mount --bind "$work/archives" "$root/var/cache/apt/archives" || die "cannot bind the root's own package cache"
audit=$(chroot "$root" dpkg --audit 2>&1)
[ -z "$audit" ] || die "the package database copied is not whole: $audit"

sys_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
in_root() { chroot "$root" env -i HOME=/root PATH=$sys_path LANG=C.UTF-8 "$@"; }
as_user()
{
    chroot --userspec=tester:tester "$root" \
        env -i HOME=/home/tester USER=tester PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}
# shellcheck disable=SC2016 # dpkg-query's own format
installed() { in_root dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q 'install ok installed'; }
remove() { in_root dpkg -r --force-depends "$@" > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; die "dpkg -r $*"; }; }

# clone DIR OWNER: a clone of the project at DIR in the throwaway root, with
# the tracked files as they are in the working tree.
clone()
{
    git clone -q "$source" "$root$1" || die "git clone"
    git -C "$source" ls-files -z | tar -C "$source" --null -T - --ignore-failed-read -cf - 2> /dev/null |
        tar -C "$root$1" -xf - || die "copying the working tree"
    in_root chown -R "$2" "$1"
}

sudo_log=/var/log/setup-test-sudo.log
# shellcheck disable=SC2002 # with no log yet, cat fails quietly and grep still counts 0
sudo_uses() { cat "$root$sudo_log" 2> /dev/null | grep -c 'COMMAND=' || true; }

# A user with passwordless sudo, which logs every command it runs.
in_root useradd -m -s /bin/bash tester || die "useradd"
printf 'Defaults logfile=%s, loglinelen=0\ntester ALL=(ALL:ALL) NOPASSWD: ALL\n' "$sudo_log" > "$root/etc/sudoers.d/setup-test"
chmod 440 "$root/etc/sudoers.d/setup-test"
clone /home/tester/merivast tester:tester
clone /root/merivast root:root

echo "== as a user with sudo, the install step of both commands"
remove g++ faketime   # one the build needs, one only the tests need
installed g++ && die "g++ is still installed"
# g++-12-multilib alone lets g++ build MERIVAST.COM: g++-multilib is not needed.
installed g++-multilib && remove g++-multilib
[ "$(as_user id -u)" != 0 ] || die "the user is root"
as_user bash -c "cd ~/merivast && $first_install" > "$work/user1.log" 2>&1 ||
    { fault "'$first_install' as the user failed:"; cat "$work/user1.log"; }
installed g++ || fault "'$first_install' as the user did not install g++"
grep -q 'tester : .*COMMAND=.*apt-get install .*g++' "$root$sudo_log" 2> /dev/null ||
    fault "'$first_install' as the user did not install g++ through sudo"
installed faketime && fault "'$first_install' installed faketime, which only the tests need"
as_user bash -c "cd ~/merivast && $second --install-only" > "$work/user2.log" 2>&1 ||
    { fault "'$second --install-only' as the user failed:"; cat "$work/user2.log"; }
installed faketime || fault "'$second --install-only' as the user did not install faketime"
grep -q 'tester : .*COMMAND=.*apt-get install .*faketime' "$root$sudo_log" 2> /dev/null ||
    fault "'$second --install-only' as the user did not install faketime through sudo"
installed g++-12-multilib && installed g++-multilib &&
    fault "'$second --install-only' installed g++-multilib, though g++-12-multilib is there"
ls -d "$root"/home/tester/merivast/build* > /dev/null 2>&1 && fault "'$second --install-only' built something"
uses=$(sudo_uses)
as_user bash -c "cd ~/merivast && $first_install && $second --install-only" > "$work/user3.log" 2>&1 ||
    { fault "the install steps failed with nothing missing:"; cat "$work/user3.log"; }
[ "$(sudo_uses)" = "$uses" ] || fault "the install steps called sudo with nothing missing"

echo "== as root without sudo, the first command as written"
# GoogleTest is there, the analysers are not: the tests configure without them.
remove g++ clang-tidy cppcheck
rm -f "$root/usr/bin/sudo"
in_root bash -c 'command -v sudo' > /dev/null && die "sudo is still reachable"
uses=$(sudo_uses)
in_root CMAKE_BUILD_PARALLEL_LEVEL=4 bash -c "cd /root/merivast && $first" > "$work/root.log" 2>&1
status=$?
[ "$status" = 0 ] || { fault "the first command as root ended with status $status:"; tail -n 30 "$work/root.log"; }
installed g++ || fault "the first command as root did not install g++"
[ "$(sudo_uses)" = "$uses" ] || fault "the first command as root called sudo"
grep -qxF "$banner_line" "$work/root.log" || fault "no banner from build/merivast"
for analyser in clang_tidy:clang-tidy cppcheck:cppcheck; do
    grep -qF -- "-- ${analyser%%:*} left out: ${analyser#*:} not found" "$work/root.log" ||
        fault "the configure did not say that ${analyser%%:*} was left out"
done
[ "$(tail -n 1 "$work/root.log")" = 'Usage: MERIVAST [d:][\path\]filename.ext' ] ||
    fault "the first command did not end with the usage screen"

if [ "$failed" -eq 0 ]; then echo "all passed"; else echo "$failed failed"; fi
[ "$failed" -eq 0 ]
