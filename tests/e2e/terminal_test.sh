#!/bin/bash
# SPDX-License-Identifier: MIT
# A terminal is shown '?' for what in a name it would act on or cannot show; a pipe gets every byte.
#
# Names on a real terminal: a pseudo-terminal whose bytes script(1) copies
# out, and tmux, whose pane shows what a terminal makes of them. There each
# control character in a name, and each byte of no UTF-8 character, is shown
# as '?', and under a locale that names no UTF-8 every byte from 80h up too;
# through a pipe or into a file every byte is as it was given.
#
# On every Linux build, the glibc one, the static ones under qemu-user and in
# the Debian 11 root: names with an OSC title sequence, a clear-screen
# sequence, a CR, an SGR sequence in both names of a taken-name line, the C1
# CSI (C2 9B), a byte of no UTF-8 and DEL, and printable UTF-8 with U+202E,
# run with standard output a pseudo-terminal (the bytes script copies out, CR
# LF from the terminal, byte for byte: each control and bad byte as ?), a pipe
# and a file (every byte as given); under sets of LC_ALL, LC_CTYPE and LANG
# (none, C, POSIX, en_US.ISO-8859-1, C.UTF-8, C.utf-8, en_US.utf8,
# en_US.UTF-8@euro, LC_CTYPE=UTF-8, LC_ALL=C over LANG=C.UTF-8,
# LC_CTYPE=C.UTF-8 over LANG=C, an empty LC_ALL or LC_CTYPE passed over) a
# name of Û (C3 9B) that forges a result line and a renamed accented one, on a
# pseudo-terminal with the bytes written out (UTF-8 as it is, or every byte
# from 80h up as ?) and through a pipe byte for byte; and in a pane of tmux, a
# terminal emulator: the pane keeps its title, its screen and the line its
# text.
. "$(dirname "$0")/lib.sh"

# The cases that do not name a locale run under a UTF-8 one.
unset LC_ALL LC_CTYPE
export LANG=C.UTF-8

command -v script > /dev/null || { echo "missing script (Debian package bsdutils)"; exit 1; }
command -v tmux > /dev/null || { echo "missing tmux (Debian package tmux)"; exit 1; }

# shown_case ARG SHOWN LINE STATUS "BEFORE..." "AFTER...": the result line
# LINE (written with ARG's own bytes) is SHOWN on a terminal; the files end as
# AFTER in every case.
shown_case()
{
    local how before after
    read -ra before <<< "$5"
    read -ra after <<< "$6"
    for how in terminal pipe file; do
        begin "$(printf '%q' "$1") with standard output a $how"
        make_files "${before[@]}"
        case $how in
            terminal) wrapper=(on_pty) line_end=$'\r\n' ;;
            pipe) wrapper=(through_pipe) line_end=$'\n' ;;
            file) wrapper=() line_end=$'\n' ;;
        esac
        run_tool 1987-03-15 "$1"
        if [ "$how" = terminal ]; then expect_result "$2" "$4"; else expect_result "$3" "$4"; fi
        expect_files "${after[@]}"
        end
    done
    wrapper=() line_end=$'\n'
}

e=$'\e' bel=$'\a' cr=$'\r'
#          argument                 on a terminal            the line's bytes elsewhere          status before after
shown_case "$e]0;pwned$bel.txt"     "?]0;pwned?.txt not found" "$e]0;pwned$bel.txt not found"   1 "" ""
shown_case "${e}[2J.txt"              "?[2J.txt not found"     "${e}[2J.txt not found"               1 "" ""
shown_case "ab${cr}XY.txt"          "ab?XY.txt renamed to ab?X0315.87" "ab${cr}XY.txt renamed to ab${cr}X0315.87" 0 "ab${cr}XY.txt" "ab${cr}X0315.87=ab${cr}XY.txt"
shown_case "${e}[1mREPORT.TXT"        "Filename ?[1m0315.87 exists" "Filename ${e}[1m0315.87 exists"  1 "${e}[1mREPORT.TXT ${e}[1m0315.87" "${e}[1mREPORT.TXT=${e}[1mREPORT.TXT ${e}[1m0315.87=${e}[1m0315.87"
# C2 9B is the one-byte CSI of C1; FF is no UTF-8 at all; DEL.
shown_case $'\xc2\x9b31m\xff\x7f.txt' "?31m??.txt not found"  $'\xc2\x9b31m\xff\x7f.txt not found' 1 "" ""
# Printable UTF-8 and format characters such as U+202E pass as they are.
shown_case $'Caf\xc3\xa9\xe2\x80\xae.txt' $'Caf\xc3\xa9\xe2\x80\xae.txt renamed to Caf\xc3\xa90315.87' \
           $'Caf\xc3\xa9\xe2\x80\xae.txt renamed to Caf\xc3\xa90315.87' 0 $'Caf\xc3\xa9\xe2\x80\xae.txt' \
           $'Caf\xc3\xa90315.87=Caf\xc3\xa9\xe2\x80\xae.txt'

# locale_case "VARIABLE=VALUE..." SHOWN_A SHOWN_B: under exactly these locale
# variables (none for ""), a terminal is shown the name that forges a result
# line as SHOWN_A, and a renamed one as SHOWN_B; a pipe gets their bytes.
forged=$'\xc3\x9b2J\xc3\x9bHREPORT.TXT renamed to REPO1225.126\xc3\x9b8m'
accented=$'Caf\xc3\xa9\xc2\x9b\x7f.txt'
locale_case()
{
    local how assignments shown
    read -ra assignments <<< "$1"
    for how in terminal pipe; do
        case $how in
            terminal) wrapper=(on_pty) line_end=$'\r\n' ;;
            pipe) wrapper=(through_pipe) line_end=$'\n' ;;
        esac
        wrapper+=(env -u LC_ALL -u LC_CTYPE -u LANG "${assignments[@]}")
        begin "under [$1] the forged line with standard output a $how"
        run_tool 1987-03-15 "$forged"
        if [ "$how" = terminal ]; then shown=$2; else shown=$forged; fi
        expect_result "$shown not found" 1
        expect_files
        end
        begin "under [$1] a renamed accented name with standard output a $how"
        make_files "$accented"
        run_tool 1987-03-15 "$accented"
        if [ "$how" = terminal ]; then shown=$3; else shown="$accented renamed to "$'Caf\xc3\xa90315.87'; fi
        expect_result "$shown" 0
        expect_files $'Caf\xc3\xa90315.87='"$accented"
        end
    done
    wrapper=() line_end=$'\n'
}

as_utf8=("$forged" $'Caf\xc3\xa9??.txt renamed to Caf\xc3\xa90315.87')
as_ascii=('??2J??HREPORT.TXT renamed to REPO1225.126??8m' 'Caf?????.txt renamed to Caf??0315.87')
#           the locale variables set                   what a terminal is shown
locale_case ""                                         "${as_ascii[@]}"
locale_case "LANG=C"                                   "${as_ascii[@]}"
locale_case "LANG=POSIX"                               "${as_ascii[@]}"
locale_case "LANG=en_US.ISO-8859-1"                    "${as_ascii[@]}"
locale_case "LANG=C.UTF-8"                             "${as_utf8[@]}"
locale_case "LANG=C.utf-8"                             "${as_utf8[@]}"
locale_case "LANG=en_US.utf8"                          "${as_utf8[@]}"
locale_case "LANG=en_US.UTF-8@euro"                    "${as_utf8[@]}"
locale_case "LC_CTYPE=UTF-8"                           "${as_ascii[@]}"
locale_case "LC_ALL=C LANG=C.UTF-8"                    "${as_ascii[@]}"
locale_case "LC_CTYPE=C.UTF-8 LANG=C"                  "${as_utf8[@]}"
locale_case "LC_ALL= LANG=C.UTF-8"                     "${as_utf8[@]}"
locale_case "LC_ALL=C.UTF-8 LC_CTYPE=C LANG=C"         "${as_utf8[@]}"
locale_case "LC_CTYPE= LANG=en_US.ISO-8859-1"          "${as_ascii[@]}"

# What a terminal emulator makes of it: the pane keeps its title, its
# screen, and the line its text.
begin "a plain name in tmux"
on_screen 1987-03-15 MISSING.TXT
expect_screen "$banner_line" "MISSING.TXT not found"
plain_title=$title
end

begin "an OSC title sequence in tmux"
on_screen 1987-03-15 "$e]0;pwned$bel.txt"
expect_screen "$banner_line" "?]0;pwned?.txt not found"
[ "$title" = "$plain_title" ] || fault "the pane's title became '$title'"
end

begin "a clear-screen sequence in tmux"
on_screen 1987-03-15 "${e}[2J.txt"
expect_screen "$banner_line" "?[2J.txt not found"
end

begin "a carriage return in tmux"
make_files "ab${cr}XY.txt"
on_screen 1987-03-15 "ab${cr}XY.txt"
expect_screen "ab?XY.txt renamed to ab?X0315.87"
expect_files "ab${cr}X0315.87=ab${cr}XY.txt"
end

finish
