#!/bin/bash
# SPDX-License-Identifier: MIT
# The real binary on real files: every outcome, its bytes, its status and
# what the directory holds afterwards.
. "$(dirname "$0")/lib.sh"

begin "no argument shows the usage screen and touches nothing"
make_files REPORT.TXT
run_tool 1987-03-15
expect_result "$usage_screen" 0
expect_files REPORT.TXT=REPORT.TXT
end

#          date       argument               line                                                       status before                      after
table_case 1987-03-15 REPORT.TXT             "REPORT.TXT renamed to REPO0315.87"                        0 "REPORT.TXT"                "REPO0315.87=REPORT.TXT"
table_case 1987-03-15 'C:\WORK\LETTERS.DOC'  'C:\WORK\LETTERS.DOC renamed to C:\WORK\LETT0315.87'       0 'C:\WORK\LETTERS.DOC'       'C:\WORK\LETT0315.87=C:\WORK\LETTERS.DOC'
table_case 1987-03-15 C:/WORK/LETTERS.DOC    "C:/WORK/LETTERS.DOC renamed to C:/WORK/LETT0315.87"       0 "C:/WORK/LETTERS.DOC"       "C:/WORK/LETT0315.87=C:/WORK/LETTERS.DOC"
table_case 1987-03-15 REPORT.TXT             "Filename REPO0315.87 exists"                              1 "REPORT.TXT REPO0315.87"    "REPORT.TXT=REPORT.TXT REPO0315.87=REPO0315.87"
table_case 1987-03-15 REPO0315.87            "Filename REPO0315.87 exists"                              1 "REPO0315.87"               "REPO0315.87=REPO0315.87"
table_case 1987-03-15 MISSING.TXT            "MISSING.TXT not found"                                    1 ""                          ""
table_case 1987-03-15 MISSING.TXT            "Filename MISS0315.87 exists"                              1 "MISS0315.87"               "MISS0315.87=MISS0315.87"
table_case 1999-12-01 C:/WORK/LETTERS.DOC    "C:/WORK/LETTERS.DOC renamed to C:/WORK/LETT1201.99"       0 "C:/WORK/LETTERS.DOC"       "C:/WORK/LETT1201.99=C:/WORK/LETTERS.DOC"
table_case 2000-01-09 REPORT.TXT             "REPORT.TXT renamed to REPO0109.100"                       0 "REPORT.TXT"                "REPO0109.100=REPORT.TXT"
table_case 2024-03-15 REPORT.TXT             "REPORT.TXT renamed to REPO0315.124"                       0 "REPORT.TXT"                "REPO0315.124=REPORT.TXT"
table_case 2900-01-01 REPORT.TXT             "REPORT.TXT renamed to REPO0101.1000"                      0 "REPORT.TXT"                "REPO0101.1000=REPORT.TXT"
table_case 1987-03-15 AB.C                   "AB.C renamed to AB0315.87"                                0 "AB.C"                      "AB0315.87=AB.C"
table_case 1987-03-15 .PROFILE               ".PROFILE renamed to 0315.87"                              0 ".PROFILE"                  "0315.87=.PROFILE"
table_case 1987-03-15 DIR/SUB/A.B.C          "DIR/SUB/A.B.C renamed to DIR/SUB/A.B0315.87"              0 "DIR/SUB/A.B.C"             "DIR/SUB/A.B0315.87=DIR/SUB/A.B.C"
table_case 1987-03-15 report.txt             "report.txt renamed to repo0315.87"                        0 "report.txt"                "repo0315.87=report.txt"
table_case 1987-03-15 'a\b.txt'              'a\b.txt renamed to a\b0315.87'                            0 'a\b.txt'                   'a\b0315.87=a\b.txt'
table_case 1987-03-15 Café.txt               "Café.txt renamed to Caf0315.87"                           0 "Café.txt"                  "Caf0315.87=Café.txt"
table_case 1987-03-15 日本語.txt             "日本語.txt renamed to 日0315.87"                          0 "日本語.txt"                "日0315.87=日本語.txt"
table_case 1987-03-15 $'abc\xff.txt'         $'abc\xff.txt renamed to abc\xff0315.87'                   0 $'abc\xff.txt'              $'abc\xff0315.87=abc\xff.txt'
table_case 1987-03-15 photos                 "photos renamed to phot0315.87"                            0 "photos/A.JPG photos/B.JPG" "phot0315.87/A.JPG=photos/A.JPG phot0315.87/B.JPG=photos/B.JPG"

begin "an absolute path keeps its directory"
make_files REPORT.TXT
run_tool 1987-03-15 "$PWD/REPORT.TXT"
expect_result "$PWD/REPORT.TXT renamed to $PWD/REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "only the first argument is used"
make_files REPORT.TXT OTHER.TXT
run_tool 1987-03-15 REPORT.TXT OTHER.TXT MORE.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT OTHER.TXT=OTHER.TXT
end

begin "leading spaces: the name comes from the text after them, the rename uses them"
make_files "   SPACED.TXT"
run_tool 1987-03-15 "   SPACED.TXT"
expect_result "   SPACED.TXT renamed to SPAC0315.87" 0
expect_files "SPAC0315.87=   SPACED.TXT"
end

begin "a path ending in a separator: the directory is not renamed into itself"
mkdir DIR && make_files DIR/KEEP.TXT
run_tool 1987-03-15 DIR/
expect_result "DIR/ not found" 1
expect_files DIR/KEEP.TXT=DIR/KEEP.TXT
end

begin "a FIFO at the dated name counts as taken and does not hang the run"
make_files REPORT.TXT && mkfifo REPO0315.87
wrapper=(timeout 10)
run_tool 1987-03-15 REPORT.TXT
wrapper=()
expect_result "Filename REPO0315.87 exists" 1
expect_files REPORT.TXT=REPORT.TXT
[ -p REPO0315.87 ] || fault "the FIFO is gone"
end

begin "a /dev/tty link at the dated name, without a controlling terminal, is refused and kept"
make_files REPORT.TXT && ln -s /dev/tty REPO0315.87
wrapper=(setsid -w timeout 10)
run_tool 1987-03-15 REPORT.TXT < /dev/null
wrapper=()
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(readlink REPO0315.87)" = /dev/tty ] || fault "the link changed"
end

begin "a dangling symlink at the dated name is never replaced"
make_files REPORT.TXT && ln -s nowhere REPO0315.87
run_tool 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT not found" 1
expect_files REPORT.TXT=REPORT.TXT
[ "$(readlink REPO0315.87)" = nowhere ] || fault "the symlink changed"
end

# Where the name rules would lead into another directory, the file's own
# name is dated and the file stays in its own directory.
long_dir=home/alice/Documents/projects/2026/quarterly-reports/finance/department-a
table_case 1987-03-15 "$long_dir/REPORT.TXT" "$long_dir/REPORT.TXT renamed to $long_dir/REPO0315.87" 0 "$long_dir/REPORT.TXT" "$long_dir/REPO0315.87=$long_dir/REPORT.TXT"
dir70=$(printf 'D%.0s' {1..70})
table_case 1987-03-15 "$dir70/x.txt" "$dir70/x.txt renamed to $dir70/x0315.87" 0 "$dir70/x.txt" "$dir70/x0315.87=$dir70/x.txt"
begin "spaces before a directory: the file is renamed in that directory"
make_files "  d/x.txt" d/KEEP
run_tool 1987-03-15 "  d/x.txt"
expect_result "  d/x.txt renamed to   d/x0315.87" 0
expect_files "  d/x0315.87=  d/x.txt" d/KEEP=d/KEEP
end

name90=$(printf 'A%.0s' {1..90}).TXT
begin "a long name in a short directory takes its prefix from the first 80 characters"
make_files "d/$name90"
run_tool 1987-03-15 "d/$name90"
expect_result "d/$name90 renamed to d/AAAA0315.87" 0
expect_files "d/AAAA0315.87=d/$name90"
end

finish
