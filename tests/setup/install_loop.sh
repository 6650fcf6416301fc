#!/bin/bash
# SPDX-License-Identifier: MIT
# Another install on this machine, again and again, for as long as a command
# runs: a package of its own (merivast-load-test, FILES small files under
# /opt/merivast-load-test), installed and removed with dpkg in a loop, and
# removed at the end whatever happens. To check that the setup test's
# throwaway root is out of its reach:
#   tests/setup/install_loop.sh ctest --test-dir build -R '^setup$' --output-on-failure
# Prints how many installs and removals were made meanwhile; exits with the
# command's status. Needs root and dpkg-deb.
set -u
[ $# -gt 0 ] || { echo "Usage: install_loop.sh COMMAND..."; exit 2; }
[ "$(id -u)" = 0 ] || { echo "install_loop.sh needs root"; exit 1; }
package=merivast-load-test files=${FILES:-3000}
if dpkg-query -W "$package" > /dev/null 2>&1; then
    echo "$package is already installed: another loop may be running"; exit 1
fi
work=$(mktemp -d) || exit 1
loop=
# shellcheck disable=SC2317 # called by the EXIT trap
cleanup()
{
    [ -z "$loop" ] || { kill "$loop"; wait "$loop"; } 2> /dev/null
    # A dpkg of the loop's may still run, in a session of its own, out of
    # reach of a Ctrl-C: removing waits for it.
    for _ in $(seq 300); do dpkg --purge "$package" > /dev/null 2>&1 && break; sleep 0.2; done
    dpkg-query -W -f='${db:Status-Status}' "$package" 2> /dev/null | grep -qv '^not-installed$' &&
        echo "FAIL $package is still installed: dpkg --purge $package"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

root=$work/pkg
mkdir -p "$root/DEBIAN" "$root/opt/$package"
printf '%s\n' "Package: $package" "Version: 1.0" "Architecture: all" \
    "Maintainer: merivast tests <dev@merivast.invalid>" \
    "Description: files for a test of installs running beside it" > "$root/DEBIAN/control"
(cd "$root/opt/$package" && seq "$files" | sed 's/^/f/' | xargs touch) &&
    dpkg-deb -Zgzip -b "$root" "$work/$package.deb" > /dev/null || { echo "cannot build $package.deb"; exit 1; }

# A step that finds dpkg's lock taken fails and the next goes on; the
# counts go to a file, as the loop runs in a subshell.
(
    installs=0 removals=0
    while :; do
        setsid -w dpkg -i "$work/$package.deb" > /dev/null 2>&1 && installs=$((installs + 1))
        setsid -w dpkg --purge "$package" > /dev/null 2>&1 && removals=$((removals + 1))
        echo "$installs $removals" > "$work/counts"
    done
) &
loop=$!
"$@"
status=$?
read -r installs removals < "$work/counts" 2> /dev/null
echo "install_loop.sh: meanwhile ${installs:-0} installs and ${removals:-0} removals of $package ($files files)"
exit "$status"
