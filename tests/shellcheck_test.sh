#!/bin/bash
# SPDX-License-Identifier: MIT
# Every shell script of tests/ and tools/ is clean under shellcheck, and each
# exception made in a script says why beside it. The scripts: the files
# whose names end in .sh, and those whose first line starts sh or bash. The
# settings, and the one exception for the whole tree, are in .shellcheckrc.
# Usage: shellcheck_test.sh SHELLCHECK SOURCE_DIR
set -u
shellcheck=$1
cd "$2" || exit 1
scripts=()
while IFS= read -r -d '' file; do
    case $file in
        *.sh) scripts+=("$file") ;;
        *) head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)' && scripts+=("$file") ;;
    esac
done < <(find tests tools -type f -print0 | LC_ALL=C sort -z)
# The search itself is checked: the suite's own runner is among them.
printf '%s\n' "${scripts[@]}" | grep -qx tools/test-all || { echo "FAIL tools/test-all is not among the scripts found"; exit 1; }

failed=0
"$shellcheck" -f gcc "${scripts[@]}" || { echo "FAIL shellcheck's findings are above"; failed=1; }
# An exception without its reason: a disable directive with no comment after it.
unexplained=$(grep -nE '^[[:space:]]*# shellcheck .*disable=[A-Z0-9,]+[[:space:]]*$' "${scripts[@]}")
[ -z "$unexplained" ] || { echo "FAIL exceptions that do not say why:"; echo "$unexplained"; failed=1; }
[ "$failed" = 0 ] && echo "PASS shellcheck: ${#scripts[@]} scripts clean"
exit "$failed"
