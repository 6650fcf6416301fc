#!/bin/bash
# SPDX-License-Identifier: MIT
# Two fresh clones, built apart and at different times, make the same release files.
#
# The release files are reproducible: two fresh clones of the repository at
# different paths, the second built later from sources with other mtimes,
# under another umask and time zone, with the toolchains at another path and,
# when the test runs as root, by an unprivileged user on a host of another
# name, give byte-identical dist directories.
# The unpacked toolchains are linked (hard links) to another path, and the
# riscv64 root, its musl included, is built there anew; the user is nobody
# on a host of another name (unshare --uts). Every file is compared,
# SHA256SUMS too; a difference names the file and diffoscope shows where.
# What dist makes is checked by release_files_test.sh.
# Usage: reproducible_test.sh REPOSITORY
set -u
repo=$(realpath "$1")
. "$repo/tests/e2e/banner.sh"
# A git checkout of its own (git's ownership check aside), not a directory inside one.
prefix=$(git -c safe.directory='*' -C "$repo" rev-parse --show-prefix 2> /dev/null) && [ -z "$prefix" ] ||
    { echo "not run: $repo is not a git checkout, and the test clones it"; exit 77; }
for tool in git:git cmp:diffutils diffoscope:diffoscope-minimal cmake:cmake; do
    command -v "${tool%%:*}" > /dev/null ||
        { echo "FAIL missing ${tool%%:*} (Debian package ${tool#*:})"; exit 1; }
done
work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The second build's user: nobody when root can switch to it, so that the
# owners of the files the build writes must not reach the archives.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv > /dev/null || { echo "FAIL missing setpriv (Debian package util-linux)"; exit 1; }
    # git refuses a repository another user owns unless told it is safe.
    mkdir "$work/home" && printf '[safe]\n\tdirectory = *\n' > "$work/home/.gitconfig"
    chown -R 65534:65534 "$work/home"
    command -v unshare > /dev/null || { echo "FAIL missing unshare (Debian package util-linux)"; exit 1; }
    # Each command in a namespace of its own with another host name.
    as_user=(unshare --uts sh -c 'hostname another-builder.example && exec "$@"' -
             setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home")
else
    echo "note: not root, so both builds are by $(id -un) on $(hostname)"
fi
# The unpacked cross compilers (tools/fetch-toolchain): fetched by the first
# build unless given, and taken by the second from another path, a copy by
# hard links where the file system allows one; there the riscv64 root, whose
# musl fetch-toolchain builds, is built again.
toolchains=${MERIVAST_TOOLCHAINS:-$work/toolchains}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
failed=0

# build_dist DIR: a fresh clone in DIR, then dist as a user builds it.
build_dist()
{
    local dir=$1
    ("${as[@]}" git clone -q "$repo" "$dir" &&
        if [ -n "${sources_mtime:-}" ]; then
            find "$dir" -path "$dir/.git" -prune -o -exec touch -h -d "$sources_mtime" {} +
        fi &&
        cd "$dir" && "${as[@]}" cmake -S . -B build -DMERIVAST_TESTS=OFF &&
        "${as[@]}" cmake --build build --target dist) > "$work/build.log" 2>&1 ||
        { cat "$work/build.log"; echo "FAIL dist in $dir"; exit 1; }
}

first=$work/a/merivast
second=$work/second-clone/at/another/path/m
mkdir -p "${first%/*}" "${second%/*}" && chmod -R 755 "$work"
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "${second%/*}"
(umask 022; as=(env); MERIVAST_TOOLCHAINS=$toolchains TZ=UTC build_dist "$first") || exit 1
second_toolchains=$toolchains
if cp -al "$toolchains" "$work/other-toolchains" 2> /dev/null; then
    second_toolchains=$work/other-toolchains
    rm -rf "$second_toolchains/riscv64"
    (umask 022; "$repo/tools/fetch-toolchain" riscv64 "$second_toolchains/riscv64") > "$work/fetch.log" 2>&1 ||
        { cat "$work/fetch.log"; echo "FAIL fetch-toolchain riscv64 at $second_toolchains"; exit 1; }
else
    rm -rf "$work/other-toolchains"
    echo "note: $toolchains cannot be linked into $work, so both builds take the toolchains from there"
fi
sleep 3
(umask 027; as=("${as_user[@]:-env}"); MERIVAST_TOOLCHAINS=$second_toolchains TZ=Pacific/Kiritimati \
    sources_mtime='2001-02-03 04:05:06' build_dist "$second") || exit 1

names=$(cd "$first/build/dist" && LC_ALL=C ls -A)
[ "$names" = "$(cd "$second/build/dist" && LC_ALL=C ls -A)" ] ||
    { echo "FAIL the dist directories hold different files:"; diff <(echo "$names") <(ls -A "$second/build/dist"); failed=1; }
expected="SHA256SUMS
merivast-$release_version-1.aarch64.rpm
merivast-$release_version-1.x86_64.rpm
merivast-$release_version-freedos.zip
merivast-$release_version-linux-arm64.tar.gz
merivast-$release_version-linux-armel.tar.gz
merivast-$release_version-linux-i386.tar.gz
merivast-$release_version-linux-mips64el.tar.gz
merivast-$release_version-linux-mipsel.tar.gz
merivast-$release_version-linux-ppc64el.tar.gz
merivast-$release_version-linux-riscv64.tar.gz
merivast-$release_version-linux-s390x.tar.gz
merivast-$release_version-linux-x86_64.tar.gz
merivast-$release_version-windows-x86_64.zip
merivast-$release_version.tar.gz
merivast_${release_version}_amd64.deb"
# shellcheck disable=SC2086 # the names folded onto one line
[ "$names" = "$expected" ] || { echo "FAIL dist holds:" $names; failed=1; }

for name in $names; do
    cmp -s "$first/build/dist/$name" "$second/build/dist/$name" && continue
    echo "FAIL $name differs between the two builds:"
    (cd "$work" && diffoscope --text - "$first/build/dist/$name" "$second/build/dist/$name" | head -n 60)
    failed=1
done
[ "$failed" -eq 0 ] && echo "the two builds gave the same $(wc -w <<< "$names") files"
exit "$failed"
