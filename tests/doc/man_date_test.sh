#!/bin/bash
# SPDX-License-Identifier: MIT
# The man page's date is the day of its last change.
#
# The man page's .TH date is the day of its last change: the committer date,
# in UTC, of the last commit that touched doc/merivast.1. It needs the
# repository's history; outside a git checkout it says so and ends with 77,
# which CTest reports as skipped.
# While doc/merivast.1 has uncommitted changes, the date is today's. A
# shallow clone fails, as its history cannot tell (the workflow checks out
# with fetch-depth: 0).
# Usage: man_date_test.sh SOURCE_DIR
set -u
source=$(realpath "$1")
page=doc/merivast.1
git=(git -c safe.directory='*' -C "$source")
prefix=$("${git[@]}" rev-parse --show-prefix 2> /dev/null) && [ -z "$prefix" ] ||
    { echo "not run: $source is not a git checkout, and the page's date is that of its last commit"; exit 77; }
# A shallow clone's first commit seems to touch every file: fail, not guess.
[ "$("${git[@]}" rev-parse --is-shallow-repository)" = false ] ||
    { echo "FAIL $source is a shallow clone: its history cannot tell when $page last changed (fetch-depth: 0)"; exit 1; }
th=$(sed -n 's/^\.TH [^ ]* [^ ]* \([0-9-]*\) .*/\1/p' "$source/$page")
if ! "${git[@]}" diff --quiet HEAD -- "$page"; then
    changed=$(TZ=UTC date +%F)   # changed since the last commit: today is its day
    what="it is changed in the working tree, so today (UTC)"
else
    changed=$(TZ=UTC "${git[@]}" log -1 --format=%cd --date=format-local:%F -- "$page")
    what="the last commit that touched it, $("${git[@]}" log -1 --format=%h -- "$page"), is of"
fi
[ -n "$changed" ] || { echo "FAIL git knows no commit of $page"; exit 1; }
[ "$th" = "$changed" ] || { echo "FAIL $page's .TH says ${th:-no date}; $what $changed"; exit 1; }
echo "PASS $page's .TH date $th is the day of its last change"
