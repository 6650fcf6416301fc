# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# listing ROOT [TOP]: each entry below ROOT, or TOP and each entry below it,
# one a line and sorted: its type, its path and a file's content. Read in the
# guest from a mount and on the host from the storage behind it.
listing()
{
    local type path
    (cd "$1" && find "${2:-.}" -mindepth "$([ -n "${2:-}" ] && echo 0 || echo 1)" -printf '%y %p\n') |
        sed 's|^\(.\) \./|\1 |' | LC_ALL=C sort | while read -r type path; do
        if [ "$type" = f ]; then printf 'f %s: %s\n' "$path" "$(cat -- "$1/$path" 2>&1)"
        else printf '%s %s\n' "$type" "$path"
        fi
    done
}
