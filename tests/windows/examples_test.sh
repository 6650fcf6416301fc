#!/bin/bash
# SPDX-License-Identifier: MIT
# What the README and the zip's README.txt show and say of Windows, under
# Wine: the batch file for C:\Logs run as written by cmd, and a log that
# another program holds open.
# Usage: examples_test.sh SOURCE_DIR (MERIVAST names merivast.exe, HOLD the holder)
source=$(realpath "$1")
. "$source/tests/e2e/lib.sh"
: "${WINE_RUN:?}" "${WINEPREFIX:?}" "${HOLD:?}"
command -v wine > /dev/null || { echo "missing wine (Debian package wine)"; exit 1; }
runner=("$WINE_RUN" "$WINEPREFIX")
line_end=$'\r\n'

# The Windows name of a host path, on drive Z:.
windows_path() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }

# The README's batch file: its first bat block.
batch=$(awk '/^```bat$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$source/README.md")

begin "the README.txt of the zip holds the README's batch file"
[ -n "$batch" ] || fault "no bat block in the README"
readme_txt=$(sed 's/\r$//' "$source/packaging/windows/README.txt")
# shellcheck disable=SC2001 # every line indented, which ${//} cannot anchor
[[ $readme_txt == *"$(sed 's/^/  /' <<< "$batch")"* ]] || fault "README.txt has another batch file"
end

# Run by cmd as written, on 15 March 1987, merivast.exe on Wine's PATH, in
# the prefix's C:\Logs: a.log renamed, report.log left alone and named.
begin "the README's batch file names the .log file it could not rename, without quotes"
logs=$WINEPREFIX/drive_c/Logs
# Wine makes the prefix, drive_c and all, on its first run.
[ -d "$WINEPREFIX/drive_c" ] || "${runner[@]}" cmd /c exit > /dev/null 2>&1
[ ! -e "$logs" ] || fault "$logs is there already"
[ "$case_faults" = 0 ] && { mkdir "$logs" && cd "$logs" && make_files a.log report.log repo0315.87 notes.txt &&
    printf '%s\r\n' "$batch" > "$logs.bat" || fault "cannot make $logs"; }
if [ "$case_faults" = 0 ]; then
    pin 1987-03-15
    "${pinned[@]}" WINEPATH="$(windows_path "$(dirname "$MERIVAST")")" "${runner[@]}" \
        cmd /c 'C:\Logs.bat' > "$out" 2> "$work/err"
    status=$?
    expect_output 'not renamed: C:\Logs\report.log'$'\n'
    [ ! -s "$work/err" ] || fault "standard error: $(cat "$work/err")"
    expect_files a0315.87=a.log report.log=report.log repo0315.87=repo0315.87 notes.txt=notes.txt
fi
cd / && rm -rf "$logs" "$logs.bat"
end

# A log held open, as doc/windows.md and README.txt say: shared for delete
# it is renamed and written on under its new name; otherwise the rename is
# refused and the log stays as it is.
for row in "rwd|app.log renamed to app0315.87|0|app0315.87" "rw|app.log not found|1|app.log" \
           "-|app.log not found|1|app.log"; do
    IFS='|' read -r share line expected_status left <<< "$row"
    begin "a log held open, shared '$share': $line"
    make_files app.log
    MERIVAST=$HOLD run_tool 1987-03-15 "$share" app.log "$(windows_path "$MERIVAST")" app.log
    expect_result "$line" "$expected_status"
    expect_files "$left=app.loglater"
    end
done

finish
