#!/bin/bash
# SPDX-License-Identifier: MIT
# The static binary renames a file on another CPU of its family.
#
# One rename by the static binary on another CPU of its family, run by
# $MERIVAST_RUNNER (32-bit ARM: the ARMv5TE build on an ARMv7-A core).
# armel: qemu-arm -cpu cortex-a7.
. "$(dirname "$0")/../e2e/lib.sh"
begin "renamed under ${runner[*]}"
make_files REPORT.TXT
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end
finish
