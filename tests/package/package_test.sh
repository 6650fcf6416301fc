#!/bin/bash
# SPDX-License-Identifier: MIT
# The Debian package, the man page, cmake --install and the release files,
# each checked the way a user would meet them.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1") source=$(realpath "$2")
MERIVAST=$build/merivast
. "$source/tests/e2e/lib.sh"
for tool in dpkg-deb dpkg-shlibdeps lintian mandoc man readelf; do
    command -v "$tool" > /dev/null || { echo "missing $tool (tools/test-all installs it)"; exit 1; }
done
stage=$work/stage

# run_installed BINARY DATE ARG...: like run_tool, for another copy of the binary.
run_installed() { local binary=$1; shift; MERIVAST=$binary run_tool "$@"; }

begin "the Debian package holds the binary, the man page and the Debian docs"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage" > "$work/cpack.log" 2>&1 ||
    { fault "cpack failed"; cat "$work/cpack.log"; }
deb=$(ls "$stage"/merivast_1.1_amd64.deb 2> /dev/null)
contents=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)
expected=$(printf '%s\n' ./usr/bin/merivast ./usr/share/doc/merivast/README.md.gz \
    ./usr/share/doc/merivast/changelog.gz ./usr/share/doc/merivast/copyright \
    ./usr/share/man/man1/merivast.1.gz)
[ "$contents" = "$expected" ] || fault "contents: $(echo $contents)"
[ "$(dpkg-deb -f "$deb" Package)" = merivast ] || fault "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.1 ] || fault "version"
dpkg-deb -f "$deb" Depends | grep -qE '^libc6 \(>= [0-9.]+\)$' || fault "depends: $(dpkg-deb -f "$deb" Depends)"
end

begin "the packaged binary renames a real file"
dpkg-deb -x "$deb" "$work/root"
zcat "$work/root/usr/share/doc/merivast/README.md.gz" 2> /dev/null | cmp -s - "$source/README.md" ||
    fault "the packaged README differs"
make_files REPORT.TXT
run_installed "$work/root/usr/bin/merivast" 1987-03-15 REPORT.TXT
expect_result "REPORT.TXT renamed to REPO0315.87" 0
expect_files REPO0315.87=REPORT.TXT
end

begin "lintian reports no errors, warnings or notes"
lintian --display-info --fail-on error,warning,info "$deb" > "$work/lintian.log" 2>&1 ||
    { fault "lintian:"; grep -v 'root privileges' "$work/lintian.log"; }
end

begin "the man page is clean and renders"
lint=$(mandoc -Tlint "$source/doc/merivast.1" 2>&1)
[ -z "$lint" ] || fault "mandoc: $lint"
rendered=$(MANWIDTH=80 man -l "$source/doc/merivast.1" 2> "$work/man.err")
[ -s "$work/man.err" ] && fault "man: $(cat "$work/man.err")"
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES NOTES "SEE ALSO"; do
    grep -qx "$section" <<< "$rendered" || fault "no section $section"
done
zcat "$work/root/usr/share/man/man1/merivast.1.gz" | cmp -s - "$source/doc/merivast.1" ||
    fault "the packaged man page differs"
end

begin "cmake --install puts the binary, the man page and the docs under the prefix"
cmake --install "$build" --prefix "$work/prefix" > /dev/null
installed=$(cd "$work/prefix" && find . -type f | sort)
expected=$(printf './%s\n' bin/merivast share/doc/merivast/README.md share/doc/merivast/changelog \
    share/doc/merivast/copyright share/man/man1/merivast.1)
[ "$installed" = "$expected" ] || fault "installed: $(echo $installed)"
cmp -s "$work/prefix/share/man/man1/merivast.1" "$source/doc/merivast.1" || fault "the installed man page differs"
run_installed "$work/prefix/bin/merivast" 1987-03-15
grep -q '^Usage: MERIVAST ' "$out" || fault "no usage screen"
expect_status 0
make_files LETTERS.DOC
run_installed "$work/prefix/bin/merivast" 1999-12-01 LETTERS.DOC
expect_result "LETTERS.DOC renamed to LETT1201.99" 0
expect_files LETT1201.99=LETTERS.DOC
end

begin "the release files come with checksums"
"$source/tools/dist" "$build" "$work/dist" > "$work/dist.log" 2>&1 || { fault "dist failed:"; cat "$work/dist.log"; }
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS) || fault "checksums"
names=$(cd "$work/dist" && ls -A | tr '\n' ' ')
[ "$names" = "MERIVAST.COM SHA256SUMS merivast-1.1-linux-arm64.tar.gz merivast-1.1-linux-x86_64.tar.gz merivast.exe merivast_1.1_amd64.deb " ] ||
    fault "dist holds: $names"
[ "$(cut -d' ' -f3 "$work/dist/SHA256SUMS" | tr '\n' ' ')" = "${names/SHA256SUMS /}" ] || fault "SHA256SUMS lists: $(cut -d' ' -f3 "$work/dist/SHA256SUMS")"
cmp -s "$work/dist/MERIVAST.COM" "$build/MERIVAST.COM" || fault "MERIVAST.COM is not the build's"
file -b "$work/dist/merivast.exe" | grep -q '^PE32+ executable (console) x86-64' || fault "merivast.exe: $(file -b "$work/dist/merivast.exe")"
end

# Each tarball: the static binary for its machine, the man page and README, owned by root.
for arch in x86_64:X86-64 arm64:AArch64; do
    tree=merivast-1.1-linux-${arch%%:*}
    begin "the ${arch%%:*} tarball holds a static binary, the man page and README"
    listing=$(tar -tvzf "$work/dist/$tree.tar.gz" 2>&1)
    [ "$(awk '$1 !~ /^d/ { print $1, $2, $NF }' <<< "$listing")" = "-rw-r--r-- 0/0 $tree/README.md
-rwxr-xr-x 0/0 $tree/bin/merivast
-rw-r--r-- 0/0 $tree/share/man/man1/merivast.1" ] || fault "contents: $listing"
    mkdir "$work/$tree" && tar -C "$work/$tree" -xzf "$work/dist/$tree.tar.gz"
    binary=$work/$tree/$tree/bin/merivast
    header=$(readelf -h "$binary" 2>&1)
    grep -q "Machine: *${arch#*:}" <<< "$(sed 's/Advanced Micro Devices //' <<< "$header")" || fault "machine: $header"
    readelf -l "$binary" | grep -q INTERP && fault "the binary has a program interpreter"
    cmp -s "$work/$tree/$tree/share/man/man1/merivast.1" "$source/doc/merivast.1" || fault "the man page differs"
    cmp -s "$work/$tree/$tree/README.md" "$source/README.md" || fault "the README differs"
    end
done

# A preloaded libfaketime cannot reach a static binary: it runs on the real date.
stamp() { date -u +'%m%d %Y' | { read -r md y; printf '%s.%d' "$md" $((y - 1900)); }; }
begin "the x86_64 static binary renames a real file"
make_files REPORT.TXT
before=$(stamp)
TZ=UTC "$work/merivast-1.1-linux-x86_64/merivast-1.1-linux-x86_64/bin/merivast" REPORT.TXT > "$out" 2>&1
status=$?
today=$before; [ "$(stamp)" = "$before" ] || [ -e "REPO$before" ] || today=$(stamp)
expect_result "REPORT.TXT renamed to REPO$today" 0
expect_files "REPO$today=REPORT.TXT"
end

finish
