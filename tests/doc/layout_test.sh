#!/bin/bash
# SPDX-License-Identifier: MIT
# doc/layout.md names every folder of the tree.
#
# doc/layout.md names every folder of the tree: each top-level one and each
# one under src/ and tests/, as `DIR/`. The folders are git's in a checkout,
# otherwise those of the unpacked tree (build directories left out).
# Usage: layout_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
page=$source/doc/layout.md
failed=0

if files=$(git -c safe.directory='*' -C "$source" ls-files 2> /dev/null) && [ -n "$files" ]; then
    folders=$(sed -n 's|/[^/]*$||p' <<< "$files" | awk -F/ '{ d = $1; print d; for (i = 2; i <= NF; i++) { d = d "/" $i; print d } }')
else
    folders=$(cd "$source" && find . -mindepth 1 -type d -not -name 'build*' -not -path '*/build*' -printf '%P\n')
fi
folders=$(grep -E '^[^/]+$|^(src|tests)/' <<< "$folders" | LC_ALL=C sort -u)
[ "$(wc -l <<< "$folders")" -gt 10 ] || { echo "FAIL too few folders found: $folders"; exit 1; }

for folder in $folders; do
    grep -qF "\`$folder/\`" "$page" || { echo "FAIL doc/layout.md does not name \`$folder/\`"; failed=1; }
done
[ "$failed" = 0 ] && echo "PASS doc/layout.md names all $(wc -l <<< "$folders") folders"
exit "$failed"
