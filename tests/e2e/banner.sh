# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# The banner as the program must write it, spelled out here alone for the
# shell tests (tests/unit/banner.h has it for the C++ ones), apart from the
# version the build gives it; and the version it carries, which the release
# files' names carry too.
banner_line='MERIVAST -- Version 1.1'
banner=$'\n'"$banner_line"$'\n'
release_version=${banner_line##* }
