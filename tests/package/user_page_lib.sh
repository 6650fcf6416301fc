# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034 # its variables are for the scripts that source it
# Checks of what a binary package carries for its users, for the package
# tests (after tests/e2e/lib.sh, whose fault they report with).

# The users' pages every package carries under doc/ (not the builders':
# install, testing, benchmark, layout).
user_pages="dos.md file-systems.md names.md windows.md"

# check_user_page FILE KIND SOURCE_DIR: FILE is the page for users of a
# package of KIND (tarball, deb, rpm): the README's shared sections word for
# word, where the man page is, and nothing about building.
check_user_page()
{
    local page=$1 kind=$2 source=$3 text section name topic
    text=$(cat "$page" 2> /dev/null) || { fault "no page for users: $page"; return; }
    # Each section the README marks as shared, as the README has it.
    for name in intro use guarantees; do
        section=$(sed -n "/^<!-- shared: $name -->\$/,/^<!-- end shared -->\$/p" "$source/README.md" | sed '1d;$d')
        [ -n "$section" ] || { fault "the README has no shared section $name"; continue; }
        [[ $text == *"$section"* ]] ||
            fault "the page for users does not hold the README's section $name as it is"
    done
    for topic in "renames one file so that its name carries today's date" "-exec merivast {} +" \
                 "xargs -n 1 merivast" "Status 0" "Status 1" "It never overwrites a file" \
                 "for f in *.log"; do
        grep -qF -- "$topic" <<< "$text" || fault "the page for users does not say: $topic"
    done
    # shellcheck disable=SC2016 # the backticks are the page's own text
    case $kind in
        tarball) for topic in "man -l share/man/man1/merivast.1" "MANPATH" "LICENSE.musl"; do
                     grep -qF -- "$topic" <<< "$text" || fault "the tarball's page does not say: $topic"
                 done ;;
        *) grep -qF 'The manual page: `man merivast`' <<< "$text" || fault "the $kind page does not say man merivast" ;;
    esac
    local building
    building=$(grep -niE 'cmake|tools/|build/|build-|apt-get|git clone|SHA256SUMS|^\| system|<!--' <<< "$text")
    [ -z "$building" ] || fault "the page for users has build steps, a download table or markers: $building"
}

# check_package_links DIR: every relative link of the pages under DIR (.md,
# or .md.gz as the .deb has them) names a file inside DIR.
check_package_links()
{
    local top file target resolved
    top=$(realpath "$1")
    while read -r file; do
        case $file in *.gz) text=$(zcat "$file") ;; *) text=$(cat "$file") ;; esac
        while read -r target; do
            [ -n "$target" ] || continue
            case $target in http://* | https://* | mailto:* | '#'*) continue ;; esac
            resolved=$(realpath -m "$(dirname "$file")/${target%%#*}")
            [ -e "$resolved" ] && [ "${resolved#"$top"/}" != "$resolved" ] ||
                fault "${file#"$top"/}: a link that does not resolve inside the package: $target"
        done <<< "$(grep -o '](\([^)]*\))' <<< "$text" | sed 's/^](\(.*\))$/\1/')"
    done <<< "$(find "$top" -type f \( -name '*.md' -o -name '*.md.gz' \))"
}
