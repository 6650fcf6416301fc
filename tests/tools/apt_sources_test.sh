#!/bin/bash
# SPDX-License-Identifier: MIT
# tools/apt-sources.sh and tools/debian-root take the machine's own mirrors and keyrings.
#
# tools/apt-sources.sh reads the mirrors from sample apt configurations
# (deb822 and one-line files, several entries, disabled ones, comments,
# security and updates suites, keyrings), and tools/debian-root hands
# debootstrap the mirror and keyring of the machine's own configuration,
# seen by a stand-in debootstrap that records its arguments. The samples'
# host names exist nowhere else, so a mirror written into the tools fails.
# What is read: the sources with main and the archive of the machine's own
# release (not source-only entries, entries without main, Enabled: no).
# tools/debian-root, for Debian 11 and another suite, refuses where the
# sources name no mirror for the release. tools/debian-root,
# tools/fetch-toolchain and tools/guest-image read their mirrors so.
. "$(dirname "$0")/checks.sh"

# sample NAME RELEASE: an apt configuration $work/NAME/apt (filled by the
# caller) and an os-release naming RELEASE.
sample()
{
    mkdir -p "$work/$1/apt/sources.list.d"
    printf 'ID=debian\nVERSION_CODENAME=%s\n' "$2" > "$work/$1/os-release"
}

# sources NAME FUNCTION: what FUNCTION of tools/apt-sources.sh prints for sample NAME.
sources()
{
    APT_SOURCES_DIR=$work/$1/apt APT_OS_RELEASE=$work/$1/os-release \
        bash -c '. "$1/tools/apt-sources.sh" && "$2"' _ "$top" "$2" 2>&1
}

# deb822 files only: two stanzas, comments inside one, a disabled stanza, a
# source-only stanza, one without main, two URIs, names in any case.
sample deb822 bookworm
cat > "$work/deb822/apt/sources.list.d/debian.sources" <<'EOF'
# The archive, through the local mirror.
Types: deb
# http://snapshot.example.invalid/archive/debian/20250520T000000Z
URIs: http://mirror-a.example.invalid/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/sample-archive.gpg

Types: deb-src
URIs: http://sources.example.invalid/debian
Suites: bookworm
Components: main

types: deb
uris: http://mirror-s.example.invalid/debian-security
suites: bookworm-security
components: main
signed-by: /usr/share/keyrings/sample-archive.gpg
EOF
cat > "$work/deb822/apt/sources.list.d/other.sources" <<'EOF'
Types: deb
URIs: http://disabled.example.invalid/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://nonfree.example.invalid/debian
Suites: bookworm
Components: non-free

Types: deb deb-src
URIs: http://two-1.example.invalid/x http://two-2.example.invalid/x
Suites: nodistro
Components: main
EOF
# Files of other names are not apt's.
echo 'deb http://ignored.example.invalid/debian bookworm main' > "$work/deb822/apt/sources.list.d/x.list.disabled"
check "deb822: the sources with main" "$(sources deb822 apt_main_sources)" \
"/usr/share/keyrings/sample-archive.gpg http://mirror-a.example.invalid/debian bookworm
/usr/share/keyrings/sample-archive.gpg http://mirror-a.example.invalid/debian bookworm-updates
/usr/share/keyrings/sample-archive.gpg http://mirror-s.example.invalid/debian-security bookworm-security
- http://two-1.example.invalid/x nodistro
- http://two-2.example.invalid/x nodistro"
check "deb822: the archive of the release" "$(sources deb822 apt_debian_archive)" \
    "/usr/share/keyrings/sample-archive.gpg http://mirror-a.example.invalid/debian"

# One-line files: comments, source lines, options with and without a
# keyring, a line without main; the security suite listed first.
sample oneline bullseye
cat > "$work/oneline/apt/sources.list" <<'EOF'
# deb http://commented.example.invalid/debian bullseye main
deb http://security.example.invalid/debian-security bullseye-security main
deb-src http://sources.example.invalid/debian bullseye main

deb [arch=amd64 signed-by=/etc/apt/keyrings/sample.gpg] http://mirror-b.example.invalid/debian/ bullseye main contrib
deb http://mirror-b.example.invalid/debian/ bullseye-updates main
EOF
echo 'deb [arch=amd64] http://contrib.example.invalid/debian bullseye contrib' \
    > "$work/oneline/apt/sources.list.d/contrib.list"
check "one-line: the sources with main" "$(sources oneline apt_main_sources)" \
"- http://security.example.invalid/debian-security bullseye-security
/etc/apt/keyrings/sample.gpg http://mirror-b.example.invalid/debian/ bullseye
- http://mirror-b.example.invalid/debian/ bullseye-updates"
check "one-line: the archive of the release, not its security suite" \
    "$(sources oneline apt_debian_archive)" "/etc/apt/keyrings/sample.gpg http://mirror-b.example.invalid/debian/"

# Both forms at once: the one-line file names the release only for updates.
sample both bookworm
echo 'deb http://updates.example.invalid/debian bookworm-updates main' > "$work/both/apt/sources.list"
printf 'Types: deb\nURIs: http://mirror-c.example.invalid/debian\nSuites: bookworm\nComponents: main\n' \
    > "$work/both/apt/sources.list.d/debian.sources"
check "both forms: the archive" "$(sources both apt_debian_archive)" "- http://mirror-c.example.invalid/debian"

# Nothing for the release: nothing at all, and no mirror made up.
sample none trixie
printf 'Types: deb\nURIs: http://mirror-d.example.invalid/debian\nSuites: bookworm\nComponents: main\n' \
    > "$work/none/apt/sources.list.d/debian.sources"
check "no source for the release" "$(sources none apt_debian_archive)" ""
check "no apt configuration" "$(sources missing apt_main_sources)" ""

# tools/debian-root with a stand-in debootstrap that records its arguments
# and fails, as root (or root in a user namespace of its own).
mkdir -p "$work/bin"
cat > "$work/bin/debootstrap" <<EOF
#!/bin/sh
echo "\$*" > "$work/debootstrap.args"
exit 1
EOF
chmod 755 "$work/bin/debootstrap"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare -r)
# debian_root SAMPLE ARG...: tools/debian-root run with sample SAMPLE's apt
# configuration; its messages in $work/out, debootstrap's arguments in
# $work/debootstrap.args.
debian_root()
{
    local name=$1; shift
    rm -f "$work/debootstrap.args"
    env -u DEBIAN_MIRROR PATH="$work/bin:$PATH" APT_SOURCES_DIR="$work/$name/apt" \
        APT_OS_RELEASE="$work/$name/os-release" "${as_root[@]}" \
        "$top/tools/debian-root" "$@" > "$work/out" 2>&1
}

debian_root deb822 "$work/root-1"
check "debian-root: fails when debootstrap fails" "$?" 1
check "debian-root: Debian 11 from the machine's mirror and keyring" "$(cat "$work/debootstrap.args" 2> /dev/null)" \
    "--variant=minbase --keyring=/usr/share/keyrings/sample-archive.gpg bullseye $work/root-1.new http://mirror-a.example.invalid/debian"
# shellcheck disable=SC2010 # the names the tool may leave, plain ASCII
check "debian-root: no root left behind" "$(ls "$work" | grep -c '^root-1\(\.new\)\?$')" 0

debian_root oneline --suite bookworm --packages "samba strace" "$work/root-2"
check "debian-root: another suite, a one-line source" "$(cat "$work/debootstrap.args" 2> /dev/null)" \
    "--variant=minbase --keyring=/etc/apt/keyrings/sample.gpg bookworm $work/root-2.new http://mirror-b.example.invalid/debian/"

debian_root both "$work/root-3"
check "debian-root: no keyring named, none given" "$(cat "$work/debootstrap.args" 2> /dev/null)" \
    "--variant=minbase bullseye $work/root-3.new http://mirror-c.example.invalid/debian"

debian_root none "$work/root-4"
check "debian-root: no mirror for the release, status" "$?" 1
check "debian-root: no mirror for the release, debootstrap not run" "$(ls "$work/debootstrap.args" 2> /dev/null)" ""
check "debian-root: no mirror for the release, the message" "$(tail -n 1 "$work/out")" \
    "tools/debian-root: the apt sources name no Debian mirror for this release ($work/none/apt); set DEBIAN_MIRROR"

debian_root deb822 --suite 2> /dev/null
check "debian-root: --suite without a suite" "$?" 2

# No tool names a host itself (comments aside, and the loopback servers a
# tool starts for itself).
hosts=$(grep -n -E '[a-z]+://' "$top"/tools/* | grep -v -E '^[^:]+:[0-9]+:[[:space:]]*#' |
        grep -v -E '[a-z]+://127\.0\.0\.1[:/]')
check "no host name in the tools' code" "$hosts" ""

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
