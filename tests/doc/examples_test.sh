#!/bin/bash
# SPDX-License-Identifier: MIT
# The README's shell examples do what it says, run as written on real files.
#
# The shell examples of the README's Use section, run as written on real
# files with the binary on the PATH and the date pinned; and what the README
# says of -exec ... + and xargs without -n 1.
# The shell loop and the two find lines: every .log file renamed once, the
# one whose dated name is taken named on standard error; find -exec
# merivast {} + and xargs merivast rename only the first file and exit 0.
# With a taken dated name: the output names only that name, not the file
# left alone, and the status is 0 (find) or 123 (xargs). The crontab line,
# run in a directory of its own: its record of the year,
# merivast-1987.txt, keeps its name through the loop and both find lines;
# the line names /usr/local/bin/merivast, and where no binary is at that
# path the shell's "not found" goes into the record; a writer that keeps
# app.log open writes on into app0315.87. Without an argument: the banner
# and six lines of usage screen, as the README and the man page say.
# Usage: examples_test.sh SOURCE_DIR (MERIVAST names the binary)
set -u
source=$(realpath "$1")
. "$source/tests/e2e/lib.sh"
mkdir "$work/bin" && ln -s "$MERIVAST" "$work/bin/merivast"

# The lines of the sh blocks between "## Use" and the next section.
examples=$(awk '/^## / { use = ($0 == "## Use") } use && /^```sh$/ { inside = 1; next }
                inside && /^```$/ { inside = 0 } inside { print }' "$source/README.md")
loop=$(grep '^for f in \*\.log' <<< "$examples")
finds=$(grep '^find DIR ' <<< "$examples")
# The crontab line of the Use section: the command after the five time fields.
cron=$(sed -n 's/^[0-9]* [0-9]* \* \* \* //p' "$source/README.md")

# run_example COMMAND: COMMAND in sh, in the current directory, on 15 March
# 1987, merivast on the PATH; sets out (standard output), err and status.
run_example()
{
    pin 1987-03-15
    PATH=$work/bin:$PATH "${pinned[@]}" sh -c "$1" > "$out" 2> "$work/err"
    status=$?
}

begin "the README's shell loop renames each .log file once and names the one left alone"
[ -n "$loop" ] || fault "no shell loop in the README's Use section"
make_files report1.log report2.log a.log notes.txt
run_example "$loop"
expect_files repo0315.87=report1.log report2.log a0315.87=a.log notes.txt
[ "$(cat "$work/err")" = "not renamed: report2.log" ] || fault "standard error: $(cat "$work/err")"
end

[ "$(wc -l <<< "$finds")" = 2 ] || { begin "the README's find lines"; fault "expected two, found: $finds"; end; }
while read -r line; do
    begin "the README's '$line' renames every .log file under DIR, one run each"
    make_files DIR/a.log DIR/sub/b.log DIR/sub/c.txt
    run_example "$line"
    expect_files DIR/a0315.87=DIR/a.log DIR/sub/b0315.87=DIR/sub/b.log DIR/sub/c.txt
    [ "$(grep -c ' renamed to ' "$out")" = 2 ] || fault "output: $(cat "$out")"
    expect_status 0
    end
done <<< "$finds"

# What the README says of the find lines: a file left alone is not named,
# only the dated name that was taken.
while read -r line; do
    begin "the README's '$line' names the taken dated name, not the file left alone"
    make_files DIR/report.log DIR/repo0315.87
    run_example "$line"
    expect_files DIR/report.log DIR/repo0315.87
    [ "$(cat "$out")" = "${banner}Filename DIR/repo0315.87 exists" ] || fault "output: $(cat "$out")"
    grep -q 'report\.log' "$out" "$work/err" && fault "the file left alone is named"
    # Neither says so by its status as the loop does: find ignores it, xargs gives 123.
    case $line in *xargs*) expect_status 123 ;; *) expect_status 0 ;; esac
    end
done <<< "$finds"

# The cron line, run in a directory of its own (cron's \% a plain %), then
# the .log examples there: the record of the year keeps its name.
begin "the README's crontab line writes a record that the .log examples leave alone"
[ -n "$cron" ] || fault "no crontab line in the README"
make_files app.log
command=$(sed -e 's|^cd /var/log/myapp && ||' -e 's|\\%|%|g' <<< "$cron")
[ "$command" != "$cron" ] || fault "the crontab line does not start with 'cd /var/log/myapp && '"
[[ $command == /usr/local/bin/merivast\ * ]] || fault "the crontab line does not name /usr/local/bin/merivast"
run_example "${command/#\/usr\/local\/bin\/merivast/$work/bin/merivast}"
# shellcheck disable=SC2012 # the case's own names, plain ASCII
[ "$(ls)" = "$(printf '%s\n' app0315.87 merivast-1987.txt)" ] || fault "files: $(ls | tr '\n' ' ')"
grep -q 'app.log renamed to app0315.87' "merivast-1987.txt" || fault "the record holds: $(cat merivast-1987.txt)"
mkdir DIR && cp merivast-1987.txt DIR/
for line in "$loop" $'\n'"$finds"; do
    while read -r one; do
        [ -n "$one" ] || continue
        run_example "$one"
    done <<< "$line"
done
[ -f merivast-1987.txt ] && [ -f DIR/merivast-1987.txt ] || fault "the record was renamed: $(ls -R)"
end

# Where the binary is not at the path the crontab line names, the shell's
# error goes into the record, not to cron's mail.
begin "the README's crontab line puts the shell's error in the record"
make_files app.log
run_example "${command/#\/usr\/local\/bin\/merivast/$work/nowhere/merivast}"
# shellcheck disable=SC2012 # the case's own names, plain ASCII
[ "$(ls)" = "$(printf '%s\n' app.log merivast-1987.txt)" ] || fault "files: $(ls | tr '\n' ' ')"
grep -q 'nowhere/merivast: not found' merivast-1987.txt || fault "the record holds: $(cat merivast-1987.txt)"
[ ! -s "$work/err" ] || fault "standard error: $(cat "$work/err")"
end

# What the README says of an application that keeps its log open: it
# writes on into the renamed file.
begin "a writer that keeps app.log open writes on into the renamed file"
make_files app.log
exec 3>> app.log
run_example "${command/#\/usr\/local\/bin\/merivast/$work/bin/merivast}"
echo later >&3
exec 3>&-
[ "$(cat app0315.87)" = "app.loglater" ] || fault "app0315.87 holds: $(cat app0315.87 2> /dev/null)"
[ ! -e app.log ] || fault "app.log was made again"
end

# What the README warns of: many names in one run rename the first alone, status 0.
for line in "find DIR -name '*.log' -exec merivast {} +" "find DIR -name '*.log' | xargs merivast"; do
    begin "'$line' renames only the first file and exits 0"
    make_files DIR/a.log DIR/b.log
    run_example "$line"
    first=$(sed -n 's|^DIR/\(.\)\.log renamed to .*|\1|p' "$out")
    case $first in
        a) expect_files DIR/a0315.87=DIR/a.log DIR/b.log ;;
        b) expect_files DIR/a.log DIR/b0315.87=DIR/b.log ;;
        *) fault "output: $(cat "$out")" ;;
    esac
    expect_status 0
    end
done

# What the README and the man page say of a run without an argument: the
# banner, then a usage screen of six lines.
begin "without an argument: the banner and the six-line usage screen the pages name"
run_example merivast
[ "$(head -n 2 "$out")" = "${banner%$'\n'}" ] || fault "output: $(cat "$out")"
[ "$(wc -l < "$out")" = $((2 + 6)) ] || fault "$(wc -l < "$out") lines: $(cat "$out")"
expect_status 0
for page in README.md doc/merivast.1; do
    grep -q 'six-line usage screen' "$source/$page" || fault "$page does not name the six-line usage screen"
done
end

finish
