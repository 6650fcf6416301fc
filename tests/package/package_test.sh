#!/bin/bash
# SPDX-License-Identifier: MIT
# The Debian package, the man page and cmake --install, as a user meets them.
#
# The Debian package, the man page and cmake --install, each checked the
# way a user would meet them (the release files: release_files_test.sh).
# The .deb: its contents (the page for users and the users' pages, not the
# builders') and dependencies; its README.md.gz is packaging/user-page.sh's
# page: the README's shared sections word for word, `man merivast`, no
# build steps, no download table; the users' pages hold no build steps
# either and name no file of the source tree's own folders; every link of
# its pages names a file in the package (the .gz names). The extracted
# binary renames a real file; lintian shows not even a note; mandoc -Tlint is clean; the man page
# renders with its sections NAME, SYNOPSIS, DESCRIPTION, EXIT STATUS,
# ENVIRONMENT, FILES, NOTES, EXAMPLES and SEE ALSO. cmake --install into a
# temporary prefix gives the same page and pages, their links resolving
# there, and that copy runs.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1") source=$(realpath "$2")
MERIVAST=$build/merivast
. "$source/tests/e2e/lib.sh"
. "$source/tests/package/user_page_lib.sh"
for tool in dpkg-deb dpkg-shlibdeps lintian mandoc man readelf; do
    command -v "$tool" > /dev/null || { echo "missing $tool (tools/test-all installs it)"; exit 1; }
done
stage=$work/stage
# The users' pages, by their names in doc/.
pages=$user_pages

# run_installed BINARY DATE ARG...: like run_tool, for another copy of the binary.
run_installed() { local binary=$1; shift; MERIVAST=$binary run_tool "$@"; }

begin "the Debian package holds the binary, the man page, the Debian docs, the page for users and the users' pages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage" > "$work/cpack.log" 2>&1 ||
    { fault "cpack failed"; cat "$work/cpack.log"; }
deb=$(ls "$stage/merivast_${release_version}_amd64.deb" 2> /dev/null)
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
# shellcheck disable=SC2086 # the pages' names, split on purpose
expected=$( (printf '%s\n' ./usr/bin/merivast ./usr/share/doc/merivast/README.md.gz \
    ./usr/share/doc/merivast/changelog.gz ./usr/share/doc/merivast/copyright \
    ./usr/share/man/man1/merivast.1.gz; printf './usr/share/doc/merivast/doc/%s.gz\n' $pages) | sort)
# shellcheck disable=SC2086,SC2116 # echo folds the names onto one line
[ "$contents" = "$expected" ] || fault "contents: $(echo $contents)"
[ "$(dpkg-deb -f "$deb" Package)" = merivast ] || fault "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$release_version" ] || fault "version"
dpkg-deb -f "$deb" Depends | grep -qE '^libc6 \(>= [0-9.]+\)$' || fault "depends: $(dpkg-deb -f "$deb" Depends)"
end

# The .deb's pages are compressed, and their links name the compressed files.
# unlink_gz: the text with those links as the source has them.
unlink_gz() { sed 's/\](\([^)#]*\.md\)\.gz\([)#]\)/](\1\2/g'; }
begin "the Debian package's README is the page for users, its links resolving in the package"
dpkg-deb -x "$deb" "$work/root"
docs=$work/root/usr/share/doc/merivast
zcat "$docs/README.md.gz" 2> /dev/null | unlink_gz > "$work/deb-readme.md"
check_user_page "$work/deb-readme.md" deb "$source"
bash "$source/packaging/user-page.sh" deb | cmp -s - "$work/deb-readme.md" ||
    fault "the packaged README is not packaging/user-page.sh's page"
for page in $pages; do
    zcat "$docs/doc/$page.gz" 2> /dev/null | unlink_gz | cmp -s - "$source/doc/$page" ||
        fault "the packaged doc/$page differs"
done
check_package_links "$work/root"
zcat "$docs/README.md.gz" | grep -qF '](doc/file-systems.md.gz)' || fault "the README's links do not name the .gz files"
end

begin "the packaged binary renames a real file"
make_files REPORT.TXT
run_installed "$work/root/usr/bin/merivast" 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "lintian reports no errors, warnings or notes"
lintian --display-info --fail-on error,warning,info "$deb" > "$work/lintian.log" 2>&1 ||
    { fault "lintian:"; grep -v 'root privileges' "$work/lintian.log"; }
end

begin "the man page the build fills in is clean, renders and carries the banner's version"
page=$build/merivast.1
lint=$(mandoc -Tlint "$page" 2>&1)
[ -z "$lint" ] || fault "mandoc: $lint"
rendered=$(MANWIDTH=80 man -l "$page" 2> "$work/man.err")
[ -s "$work/man.err" ] && fault "man: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT FILES NOTES EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<< "$rendered" || fault "no section $section"
done
grep -q '@[A-Z_]*@' "$page" && fault "a placeholder is left: $(grep '@[A-Z_]*@' "$page")"
title=$(sed -n 's/^\.TH MERIVAST 1 [0-9-]* "\([^"]*\)".*/\1/p' "$page")
[ "$title" = "merivast $release_version" ] ||
    fault "the .TH line names '$title', not merivast $release_version"
[ "$(grep -cxF "MERIVAST \\-\\- Version $release_version" "$page")" = 2 ] ||
    fault "the examples do not show the banner"
zcat "$work/root/usr/share/man/man1/merivast.1.gz" | cmp -s - "$page" ||
    fault "the packaged man page differs"
end

begin "cmake --install puts the binary, the man page, the page for users and the users' pages under the prefix"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
installed=$(cd "$work/prefix" && find . -type f | sort)
# shellcheck disable=SC2086 # the pages' names, split on purpose
expected=$( (printf './%s\n' bin/merivast share/doc/merivast/README.md share/doc/merivast/changelog \
    share/doc/merivast/copyright share/man/man1/merivast.1; printf './share/doc/merivast/doc/%s\n' $pages) | sort)
# shellcheck disable=SC2086,SC2116 # echo folds the names onto one line
[ "$installed" = "$expected" ] || fault "installed: $(echo $installed)"
check_user_page "$work/prefix/share/doc/merivast/README.md" deb "$source"
check_package_links "$work/prefix"
cmp -s "$work/prefix/share/man/man1/merivast.1" "$build/merivast.1" || fault "the installed man page differs"
for page in $pages; do
    cmp -s "$work/prefix/share/doc/merivast/doc/$page" "$source/doc/$page" || fault "the installed doc/$page differs"
done
run_installed "$work/prefix/bin/merivast" 1987-03-15
grep -q '^Usage: MERIVAST ' "$out" || fault "no usage screen"
expect_status 0
make_files LETTERS.DOC
run_installed "$work/prefix/bin/merivast" 1999-12-01 LETTERS.DOC
expect_result "LETTERS.DOC renamed to LETT1201.99" 0
expect_files LETT1201.99=LETTERS.DOC
end

# The users' pages are whole for users: how to build is in doc/install.md,
# and how the figures were measured in doc/file-systems-measured.md, which no
# package carries. So they name no file of the source tree's own folders
# either (tests/, tools/, ...), which no package has.
begin "the users' pages the packages carry hold no build steps and name no file of the source tree"
for page in $pages; do
    steps=$(grep -niE 'cmake|apt-get|git clone|^#+ Build' "$source/doc/$page")
    [ -z "$steps" ] || fault "doc/$page: $steps"
    named=$(grep -noE '(^|[^/[:alnum:]_.-])(\.ci|\.github|bench|cmake|fuzz|packaging|src|tests|tools)/[[:alnum:]_./-]*' "$source/doc/$page")
    # shellcheck disable=SC2086,SC2116 # echo folds the names onto one line
    [ -z "$named" ] || fault "doc/$page names files no package has: $(echo $named)"
done
end

finish
