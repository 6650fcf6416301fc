#!/bin/bash
# SPDX-License-Identifier: MIT
# Writes the page a binary package carries in place of the source README:
# packaging/user-page.md with each "<!-- shared: NAME -->" line replaced by
# the README's section of that name (between the same line and
# "<!-- end shared -->"), and only the "<!-- only: KIND ... -->" blocks of
# the package's kind kept. One text for both, so they cannot drift apart.
# Usage: packaging/user-page.sh KIND > README.md, KIND one of tarball, deb
# (also cmake --install), rpm
set -euo pipefail
case ${1-} in tarball | deb | rpm) ;; *) echo "Usage: packaging/user-page.sh tarball|deb|rpm" >&2; exit 2 ;; esac
top=$(cd "$(dirname "$0")/.." && pwd)
LC_ALL=C awk -v kind="$1" -v readme="$top/README.md" '
    function section(name,    line, inside, found) {
        while ((getline line < readme) > 0) {
            if (line == "<!-- shared: " name " -->") { inside = 1; found = 1; continue }
            if (inside && line == "<!-- end shared -->") { inside = 0; continue }
            if (inside) print line
        }
        close(readme)
        if (!found) { print "user-page.sh: the README has no section " name > "/dev/stderr"; exit 1 }
    }
    /^<!-- only: .* -->$/ {
        keep = 0
        n = split(substr($0, 12, length($0) - 15), kinds, " ")
        for (i = 1; i <= n; i++) if (kinds[i] == kind) keep = 1
        skipping = !keep
        next
    }
    /^<!-- end only -->$/ { skipping = 0; next }
    skipping { next }
    /^<!-- shared: [a-z]+ -->$/ { section(substr($0, 14, length($0) - 17)); next }
    { print }
' "$top/packaging/user-page.md"
