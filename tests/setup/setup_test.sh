#!/bin/bash
# SPDX-License-Identifier: MIT
# The README's first two commands work where the packages they need are missing.
#
# The README's first two commands where packages are missing: the first line
# exactly as the README writes it, run in a fresh clone as root with no sudo
# anywhere, and the install step of both as a user who has sudo. Each runs in
# a throwaway root (this machine's own root under an overlay on a tmpfs, in a
# mount namespace of its own) from which a package or two is removed first.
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
    for tool in unshare:util-linux lslocks:util-linux git:git sudo:sudo useradd:passwd apt-get:apt; do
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

# Other installs on this machine change the lower layer while the test runs:
# the throwaway root gets its own copy of the package database, taken while
# no dpkg holds its lock and whole.
for try in $(seq 120); do
    if ! lslocks -n -o PATH | grep -q '^/var/lib/dpkg/lock'; then
        cp -a /var/lib/dpkg/. "$root/var/lib/dpkg/" &&
            [ -z "$(chroot "$root" dpkg --audit 2>&1)" ] && break
    fi
    [ "$try" -lt 120 ] || die "the package database stayed busy for ten minutes"
    sleep 5
done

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
remove g++
rm -f "$root/usr/bin/sudo"
in_root bash -c 'command -v sudo' > /dev/null && die "sudo is still reachable"
uses=$(sudo_uses)
in_root CMAKE_BUILD_PARALLEL_LEVEL=4 bash -c "cd /root/merivast && $first" > "$work/root.log" 2>&1
status=$?
[ "$status" = 0 ] || { fault "the first command as root ended with status $status:"; tail -n 30 "$work/root.log"; }
installed g++ || fault "the first command as root did not install g++"
[ "$(sudo_uses)" = "$uses" ] || fault "the first command as root called sudo"
grep -qxF "$banner_line" "$work/root.log" || fault "no banner from build/merivast"
[ "$(tail -n 1 "$work/root.log")" = 'Usage: MERIVAST [d:][\path\]filename.ext' ] ||
    fault "the first command did not end with the usage screen"

if [ "$failed" -eq 0 ]; then echo "all passed"; else echo "$failed failed"; fi
[ "$failed" -eq 0 ]
