#!/bin/bash
# SPDX-License-Identifier: MIT
# MERIVAST.COM on each CPU DOSBox-X emulates from the 8086 up: Debian 13's
# DOSBox-X (Debian 12 has none), in a Debian 13 root made once by
# tools/debian-root at $OLD_CPU_ROOT and kept. Below the 386 it shows the
# banner and what it needs, status 1, and leaves the file; from the 386 up
# it renames it. The date is set by libfaketime, as for DOSBox in dos_test.sh.
# Needs root (tools/debian-root); where the root cannot be made the test
# fails under MERIVAST_REQUIRE_DOS (tools/test-all, CI) and is skipped
# (status 77) elsewhere, saying why.
. "$(dirname "$0")/../e2e/lib.sh"

: "${OLD_CPU_ROOT:?OLD_CPU_ROOT must name the Debian 13 root (made by tools/debian-root)}"
top=$(cd "$(dirname "$0")/../.." && pwd)
root=$(realpath -m "$OLD_CPU_ROOT")
# What the root is made of; tools/debian-root remakes it when this changes.
root_suite=trixie root_packages="dosbox-x faketime"

cannot()
{
    if [ -n "${MERIVAST_REQUIRE_DOS:-}" ]; then echo "FAIL: $1"; exit 1; fi
    echo "skipped: $1 (MERIVAST_REQUIRE_DOS makes that a failure)"
    exit 77
}
[ "$(id -u)" -eq 0 ] || cannot "needs root, to make and enter the Debian 13 root"
command -v debootstrap > /dev/null || cannot "missing debootstrap (Debian package debootstrap)"
in_root() { "$top/tools/debian-root" --suite "$root_suite" --packages "$root_packages" "$root" "$@"; }
in_root || cannot "the Debian 13 root $root cannot be made"
in_root test -x /usr/bin/dosbox-x || cannot "no dosbox-x in $root"

# The runs' directories are in the root, where DOSBox-X can reach them.
run=$(mktemp -d "$root/tmp/old-cpu.XXXXXX") || { echo "cannot make a directory in $root/tmp"; exit 1; }
trap 'cd /; rm -rf --one-file-system -- "$work" "$run"' EXIT
inside=${run#"$root"}
line_end=$'\r\n'

# run_cpu CPUTYPE: one DOSBox-X run with that CPU, in a fresh directory
# holding REPORT.TXT; sets out and status. The status is read from what
# one IF line wrote: DOS makes its file even where the condition fails,
# empty then.
run_cpu()
{
    local cpu=$1 drive=$run/$1
    mkdir "$drive" && cp "$MERIVAST" "$drive/MERIVAST.COM" && (cd "$drive" && make_files REPORT.TXT) ||
        { fault "cannot make $drive"; return; }
    cat > "$run/$cpu.conf" << EOF
[cpu]
cputype=$cpu
core=normal
[mixer]
nosound=true
[speaker]
pcspeaker=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[dos]
xms=false
ems=false
umb=false
[autoexec]
MOUNT C $inside/$cpu
C:
CONFIG -GET CPU CPUTYPE > CPU.TXT
CONFIG -GET CPU CORE > CORE.TXT
MERIVAST REPORT.TXT > OUT.TXT
IF ERRORLEVEL 1 ECHO ONE> ST1.TXT
IF ERRORLEVEL 2 ECHO TWO> ST2.TXT
ECHO DONE> DONE.TXT
EOF
    # A CPU made to run what it cannot may hang DOSBox-X, which then
    # asks on its standard input before it quits on SIGTERM; timeout itself
    # runs on the real clock.
    in_root timeout -s KILL 30 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 FAKETIME="@1987-03-15 12:00:00" \
        dosbox-x -silent -conf "$inside/$cpu.conf" > "$run/$cpu.log" 2>&1 ||
        { fault "dosbox-x failed:"; tail -n 20 "$run/$cpu.log"; }
    cd "$drive" || return
    status=unknown
    [ "$(cat DONE.TXT 2> /dev/null)" = $'DONE\r' ] || fault "the autoexec did not run to its end"
    # DOSBox-X's own answer: an unknown value would have left it at auto.
    [ "$(cat CPU.TXT CORE.TXT 2> /dev/null)" = "$cpu"$'\r\nnormal\r' ] ||
        fault "DOSBox-X ran with cputype and core: $(cat CPU.TXT CORE.TXT 2> /dev/null | tr -d '\r' | tr '\n' ' ')"
    [ ! -f DONE.TXT ] || status=0
    [ "$(cat ST1.TXT 2> /dev/null)" != $'ONE\r' ] || status=1
    [ "$(cat ST2.TXT 2> /dev/null)" != $'TWO\r' ] || status=2
    rm -f MERIVAST.COM CPU.TXT CORE.TXT ST1.TXT ST2.TXT DONE.TXT
    [ ! -f OUT.TXT ] || mv OUT.TXT "$work/out"
    out=$work/out
}

# cpu_case CPUTYPE LINE STATUS AFTER: LINE follows the banner; AFTER is the
# directory as expect_files reads it.
cpu_case()
{
    begin "MERIVAST REPORT.TXT on cputype=$1"
    rm -f "$work/out"
    run_cpu "$1"
    expect_result "$2" "$3"
    expect_files "$4"
    end
}

#        CPU type  line after the banner               status  the directory after
cpu_case 8086      "Needs an 80386 or later"           1       REPORT.TXT=REPORT.TXT
cpu_case 80186     "Needs an 80386 or later"           1       REPORT.TXT=REPORT.TXT
cpu_case 286       "Needs an 80386 or later"           1       REPORT.TXT=REPORT.TXT
cpu_case 386       "REPORT.TXT renamed to REPO0315.87" 0       REPO0315.87=REPORT.TXT
cpu_case 486       "REPORT.TXT renamed to REPO0315.87" 0       REPO0315.87=REPORT.TXT
cpu_case pentium   "REPORT.TXT renamed to REPO0315.87" 0       REPO0315.87=REPORT.TXT

finish
