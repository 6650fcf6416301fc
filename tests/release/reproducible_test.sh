#!/bin/bash
# SPDX-License-Identifier: MIT
# The release files are reproducible: two fresh clones of the repository at
# different paths, the second built later from sources with other mtimes,
# under another umask and time zone and, when the test runs as root, by an
# unprivileged user, give byte-identical dist directories.
# Usage: reproducible_test.sh REPOSITORY
set -u
repo=$(realpath "$1")
for tool in git:git cmp:diffutils diffoscope:diffoscope-minimal cmake:cmake; do
    command -v "${tool%%:*}" > /dev/null ||
        { echo "FAIL missing ${tool%%:*} (Debian package ${tool#*:})"; exit 1; }
done
work=$(mktemp -d)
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
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home")
else
    echo "note: not root, so both builds are by $(id -un)"
fi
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
(umask 022; as=(env); TZ=UTC build_dist "$first") || exit 1
sleep 3
(umask 027; as=("${as_user[@]:-env}"); TZ=Pacific/Kiritimati sources_mtime='2001-02-03 04:05:06' build_dist "$second") || exit 1

names=$(cd "$first/build/dist" && ls -A)
[ "$names" = "$(cd "$second/build/dist" && ls -A)" ] ||
    { echo "FAIL the dist directories hold different files:"; diff <(echo "$names") <(ls -A "$second/build/dist"); failed=1; }
expected='MERIVAST.COM
SHA256SUMS
merivast-1.1-linux-arm64.tar.gz
merivast-1.1-linux-x86_64.tar.gz
merivast.exe
merivast_1.1_amd64.deb'
[ "$names" = "$expected" ] || { echo "FAIL dist holds:" $names; failed=1; }

for name in $names; do
    cmp -s "$first/build/dist/$name" "$second/build/dist/$name" && continue
    echo "FAIL $name differs between the two builds:"
    (cd "$work" && diffoscope --text - "$first/build/dist/$name" "$second/build/dist/$name" | head -n 60)
    failed=1
done
[ "$failed" -eq 0 ] && echo "the two builds gave the same $(wc -w <<< "$names") files"
exit "$failed"
