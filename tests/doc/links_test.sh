#!/bin/bash
# SPDX-License-Identifier: MIT
# The README and the pages under doc/: every relative link names a file that
# exists, and the README links every page; a broken link makes the check fail.
# Shown on a copy: a link to a missing page and a page left unlinked.
# Usage: links_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
work=$(mktemp -d) || { echo "cannot make a temporary directory"; exit 1; }
trap 'rm -rf "$work"' EXIT
failed=0

# check_links TOP: prints each fault of the README and pages under TOP.
check_links()
{
    local top=$1 file target
    for file in "$top/README.md" "$top"/doc/*.md; do
        grep -o '](\([^)]*\))' "$file" | sed 's/^](\(.*\))$/\1/' | while read -r target; do
            case $target in http://* | https://* | mailto:* | '#'*) continue ;; esac
            [ -e "$(dirname "$file")/${target%%#*}" ] || echo "${file#"$top"/}: no such file: $target"
        done
    done
    for file in "$top"/doc/*.md; do
        grep -qF "](doc/${file##*/})" "$top/README.md" || echo "README.md does not link doc/${file##*/}"
    done
}

faults=$(check_links "$source")
[ -z "$faults" ] || { echo "FAIL $faults"; failed=1; }
# shellcheck disable=SC2012 # the pages' own names, plain ASCII
[ "$(ls "$source"/doc/*.md 2> /dev/null | wc -l)" -gt 0 ] || { echo "FAIL no pages under doc/"; failed=1; }

# The check must see faults: a link to a missing page, and a page the README does not link.
mkdir -p "$work/copy/doc" && cp "$source/README.md" "$work/copy/" && cp "$source"/doc/*.md "$work/copy/doc/"
# shellcheck disable=SC2012 # the pages' own names, plain ASCII
first=$(ls "$source"/doc/*.md | head -n 1)
sed -i "s|](doc/${first##*/})|](doc/missing.md)|g" "$work/copy/README.md"
faults=$(check_links "$work/copy")
grep -q 'README.md: no such file: doc/missing.md' <<< "$faults" ||
    { echo "FAIL a link to a missing page passes"; failed=1; }
grep -q "README.md does not link doc/${first##*/}" <<< "$faults" ||
    { echo "FAIL a page the README does not link passes"; failed=1; }

[ "$failed" = 0 ] && echo "PASS every link of README.md and doc/*.md names a file; the README links every page"
exit "$failed"
