#!/bin/bash
# SPDX-License-Identifier: MIT
# The dated name carries the date of the zone the run is in.
#
# The local date in a zone far east and one far west of UTC, 26 hours apart,
# so that they never share a date: the dated name carries that zone's date as
# the host's own `date` gives it, read before and after the run.
#
# The local date in Pacific/Kiritimati (UTC+14) and Etc/GMT+12 (UTC-12), 26
# hours apart, so never the same date: the dated name carries each zone's date
# as the host's TZ=... date gives it, read before and after the run. On every
# Linux build.
. "$(dirname "$0")/lib.sh"

stamps=()
# shellcheck disable=SC2178,SC2128 # strings here; lib.sh's arrays of these names are a function's locals
for zone in Pacific/Kiritimati Etc/GMT+12; do
    [ -r "/usr/share/zoneinfo/$zone" ] || { echo "missing /usr/share/zoneinfo/$zone (Debian package tzdata)"; exit 1; }
    begin "the local date in $zone"
    make_files REPORT.TXT
    before=$(tz=$zone today_stamp)
    env -u LD_PRELOAD TZ="$zone" "${runner[@]}" "$MERIVAST" REPORT.TXT > "$out" 2> "$work/err"
    status=$?
    after=$(tz=$zone today_stamp)
    stamp=$before
    grep -qF "REPO$after" "$out" && stamp=$after
    stamps+=("$stamp")
    expect_result "REPORT.TXT renamed to REPO$stamp" 0
    expect_files "REPO$stamp=REPORT.TXT"
    [ -s "$work/err" ] && fault "wrote to standard error"
    end
done

begin "the two zones give two dates"
[ "${stamps[0]}" != "${stamps[1]}" ] || fault "both zones gave ${stamps[0]}"
end
finish
