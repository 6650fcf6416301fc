#!/bin/bash
# SPDX-License-Identifier: MIT
# Every release file dist makes, checked with its own ecosystem's tools.
#
# The release files tools/dist makes, each checked with its own ecosystem's
# tools: the sums; the source tarball, built and tested without git; each
# static tarball's binary run on its machine (qemu-user), with the licences;
# the RPMs by rpmlint and installed by rpm into an empty root; the Windows
# zip and the FreeDOS package by unzip, the latter run in DOSBox.
# dist runs once (its last line names the folder of the files). The source
# tarball holds exactly the commit's files, and unpacked away from any git
# repository it configures, builds and passes its unit and e2e tests, while
# the tests that need the repository (setup, reproducible_dist,
# release_files, man_date) say why they do not run there (skipped). Each
# static tarball holds the binary for its machine (readelf), of the size
# doc/install.md gives, with the man page, the page for users (the README's
# shared sections; `man -l share/man/man1/merivast.1` shows the page and
# MANPATH=share/man: lets `man -w merivast` find it; no build steps, no
# download table), the users' pages, every link resolving inside the
# tarball, LICENSE and musl's notice. Each RPM holds the page for users
# (with `man merivast`) and the users' pages as %doc, their links resolving
# in the installed root, both licences as %license; it needs nothing but
# rpm itself, has the build host `reproducible` and the commit's time as its
# build time, and rpmlint reports no error but statically-linked-binary and
# no-signature (its warnings are printed; packaging/merivast.spec says why each stands); it
# owns its three directories; installed by rpm --root into an empty root,
# its binary renames a file there (aarch64 under qemu), and rpm -e leaves
# nothing of the package behind.
# merivast.exe and MERIVAST.COM are of the sizes doc/windows.md and
# doc/dos.md give. The Windows zip's text files are its own README
# (packaging/windows/README.txt: CR LF, plain ASCII, at most 80 columns, no
# build steps, and the PATH, %errorlevel%, both statuses and both licences
# named) and the licences in CR LF. The FreeDOS package has 8.3 names only
# (while SOURCES.ZIP holds long ones), an LSM Begin3 entry with every field
# (its Entered-date the commit's), ASCII text in CR LF and the source tree
# in SOURCES.ZIP; in DOSBox, its BIN\MERIVAST.COM renames a file and TYPE
# shows the page's first line.
# Usage: release_files_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$(realpath "$1") source=$(realpath "$2")
# A git checkout of its own (git's ownership check aside), not a directory inside one.
prefix=$(git -c safe.directory='*' -C "$source" rev-parse --show-prefix 2> /dev/null) && [ -z "$prefix" ] ||
    { echo "not run: $source is not a git checkout, and dist makes the source tarball with git archive"; exit 77; }
MERIVAST=$build/merivast
. "$source/tests/e2e/lib.sh"
. "$source/tests/package/user_page_lib.sh"
for tool in readelf:binutils rpm:rpm rpmlint:rpmlint unzip:unzip dosbox:dosbox qemu-aarch64:qemu-user \
            diff:diffutils; do
    command -v "${tool%%:*}" > /dev/null ||
        { echo "missing ${tool%%:*} (Debian package ${tool#*:}; tools/test-all installs it)"; exit 1; }
done
version=$release_version
dist=$work/dist

# The static binaries, by tarball: the ELF machine readelf names and what
# runs the binary here (as the toolchain files do).
static=("x86_64|Advanced Micro Devices X86-64|"
        "arm64|AArch64|qemu-aarch64"
        "armel|ARM|qemu-arm -cpu arm926"
        "i386|Intel 80386|"
        "ppc64el|PowerPC64|qemu-ppc64le"
        "s390x|IBM S/390|qemu-s390x"
        "mipsel|MIPS R3000|qemu-mipsel"
        "mips64el|MIPS R3000|qemu-mips64el"
        "riscv64|RISC-V|qemu-riscv64")
expected_names="SHA256SUMS merivast-$version-1.aarch64.rpm merivast-$version-1.x86_64.rpm"
expected_names+=" merivast-$version-freedos.zip merivast-$version-windows-x86_64.zip"
expected_names+=" merivast-$version.tar.gz merivast_${version}_amd64.deb"
for entry in "${static[@]}"; do expected_names+=" merivast-$version-linux-${entry%%|*}.tar.gz"; done
expected_names=$(tr ' ' '\n' <<< "$expected_names" | LC_ALL=C sort | tr '\n' ' ')

# The users' pages, by their names in doc/.
pages=$user_pages

# with_commas BYTES: 28744 as 28,744, as the pages write sizes.
with_commas() { rev <<< "$1" | sed 's/[0-9]\{3\}/&,/g; s/,$//' | rev; }

# crlf_of FILE: FILE as DOS and Windows get it.
crlf_of() { sed 's/$/\r/' "$1"; }

# renames_today BINARY [RUNNER...]: the static binary, which reads the real
# clock, renames REPORT.TXT in the current directory; the date is UTC's,
# read before and after the run.
stamp() { date -u +'%m%d %Y' | { read -r md y; printf '%s.%d' "$md" $((y - 1900)); }; }
renames_today()
{
    local before today
    make_files REPORT.TXT
    before=$(stamp)
    TZ=UTC "${@:2}" "$1" REPORT.TXT > "$out" 2> "$work/err"
    status=$?
    today=$before; [ "$(stamp)" = "$before" ] || [ -e "REPO$before" ] || today=$(stamp)
    expect_result "REPORT.TXT renamed to REPO$today" 0
    expect_files "REPO$today=REPORT.TXT"
    [ -s "$work/err" ] && fault "wrote to standard error: $(cat "$work/err")"
}

begin "dist makes every release file, with its sum"
# A file of the user's own in OUT is left as it is, its time too.
mkdir -p "$dist" && echo mine > "$dist/notes.txt" && touch -d @1000000000 "$dist/notes.txt"
"$source/tools/dist" "$build" "$dist" > "$work/dist.log" 2>&1 || { fault "dist failed:"; cat "$work/dist.log"; }
[ "$(cat "$dist/notes.txt" 2> /dev/null)" = mine ] && [ "$(stat -c %Y "$dist/notes.txt")" = 1000000000 ] ||
    fault "dist changed a file of the user's own in its folder: $(stat -c '%n %Y' "$dist/notes.txt" 2>&1)"
rm -f "$dist/notes.txt"
[ "$(tail -n 1 "$work/dist.log")" = "dist: the release files are in $dist" ] ||
    fault "dist does not end by naming the folder of the files: $(tail -n 1 "$work/dist.log")"
# shellcheck disable=SC2012 # the release files' own names, plain ASCII
names=$(cd "$dist" && LC_ALL=C ls -A | tr '\n' ' ')
[ "$names" = "$expected_names" ] || fault "dist holds: $names"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | tr '\n' ' ')" = "${names/SHA256SUMS /}" ] ||
    fault "SHA256SUMS lists: $(cut -d' ' -f3 "$dist/SHA256SUMS" | tr '\n' ' ')"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fault "checksums"
end

begin "the source tarball is the commit's tree"
listing=$(tar -tzf "$dist/merivast-$version.tar.gz" | grep -v '/$' | sort)
tracked=$(git -C "$source" ls-tree -r --name-only HEAD | sed "s|^|merivast-$version/|" | sort)
[ "$listing" = "$tracked" ] || { fault "the tarball's files differ from HEAD's:"; diff <(echo "$tracked") <(echo "$listing") | head; }
mkdir "$work/src" && tar -C "$work/src" -xzf "$dist/merivast-$version.tar.gz"
for f in README.md LICENSE tools/dist src/platform/posix/posix_system.cpp; do
    git -C "$source" show "HEAD:$f" | cmp -s - "$work/src/merivast-$version/$f" || fault "$f differs from HEAD's"
done
end

# Unpacked away from any git repository: it builds and passes its unit and
# e2e tests, and the tests that need the repository say why they do not run.
begin "the source tarball builds and passes its unit and e2e tests without git"
tree=$work/src/merivast-$version
[ ! -e "$tree/.git" ] || fault "the tarball holds .git"
(cmake -S "$tree" -B "$tree/build" -DMERIVAST_TESTS=ON && cmake --build "$tree/build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-4}") \
    > "$work/tarball-build.log" 2>&1 || { fault "the build failed:"; tail -n 30 "$work/tarball-build.log"; }
ctest --test-dir "$tree/build" -j 4 -L '^(unit|e2e)$' > "$work/tarball-ctest.log" 2>&1 ||
    { fault "unit or e2e tests failed:"; grep -E 'Failed|\*\*\*' "$work/tarball-ctest.log" | head -n 20; }
count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/tarball-ctest.log")
[ "${count:-0}" -gt 100 ] || fault "too few tests ran: ${count:-none}"
ctest --test-dir "$tree/build" -R '^(setup|reproducible_dist|release_files|man_date)$' -V > "$work/repo-tests.log" 2>&1
[ "$(grep -c 'is not a git checkout' "$work/repo-tests.log")" = 4 ] && [ "$(grep -c '\*\*\*Skipped' "$work/repo-tests.log")" = 4 ] ||
    { fault "the tests that need the repository do not say so:"; grep -E 'Test +#|not run' "$work/repo-tests.log"; }
end

for entry in "${static[@]}"; do
    IFS='|' read -r arch machine emulator <<< "$entry"
    read -ra emulator <<< "$emulator"
    tree=merivast-$version-linux-$arch
    begin "the $arch tarball: a static binary for $machine, the man page, the page for users, the users' pages and licences"
    listing=$(tar -tvzf "$dist/$tree.tar.gz" 2>&1)
    # shellcheck disable=SC2086 # the pages' names, split on purpose
    [ "$(awk '$1 !~ /^d/ { print $1, $2, $NF }' <<< "$listing")" = "-rw-r--r-- 0/0 $tree/LICENSE
-rw-r--r-- 0/0 $tree/LICENSE.musl
-rw-r--r-- 0/0 $tree/README.md
-rwxr-xr-x 0/0 $tree/bin/merivast
$(printf -- "-rw-r--r-- 0/0 $tree/doc/%s\n" $pages)
-rw-r--r-- 0/0 $tree/share/man/man1/merivast.1" ] || fault "contents: $listing"
    mkdir "$work/$tree" && tar -C "$work/$tree" -xzf "$dist/$tree.tar.gz"
    unpacked=$work/$tree/$tree
    [ "$(LC_ALL=C readelf -hW "$unpacked/bin/merivast" | sed -n 's/^ *Machine: *//p')" = "$machine" ] ||
        fault "machine: $(readelf -h "$unpacked/bin/merivast" 2>&1 | grep Machine)"
    readelf -l "$unpacked/bin/merivast" | grep -q INTERP && fault "the binary has a program interpreter"
    cmp -s "$unpacked/share/man/man1/merivast.1" "$build/merivast.1" || fault "the man page differs"
    check_user_page "$unpacked/README.md" tarball "$source"
    bash "$source/packaging/user-page.sh" tarball | cmp -s - "$unpacked/README.md" ||
        fault "the README is not packaging/user-page.sh's page"
    check_package_links "$unpacked"
    # What the page says of the man page: man -l from the folder, or MANPATH.
    (cd "$unpacked" && MANWIDTH=80 man -l share/man/man1/merivast.1 2> /dev/null | grep -qx NAME) ||
        fault "man -l share/man/man1/merivast.1 does not show the page"
    [ "$(MANPATH="$unpacked/share/man:" man -w merivast 2>&1)" = "$unpacked/share/man/man1/merivast.1" ] ||
        fault "MANPATH=share/man: does not find the page: $(MANPATH="$unpacked/share/man:" man -w merivast 2>&1)"
    for page in $pages; do
        cmp -s "$unpacked/doc/$page" "$source/doc/$page" || fault "doc/$page differs"
    done
    cmp -s "$unpacked/LICENSE" "$source/LICENSE" || fault "the LICENSE differs"
    # The size doc/install.md gives (the binaries are reproducible, so it is the same everywhere).
    size=$(with_commas "$(stat -c %s "$unpacked/bin/merivast")")
    grep -qE "^\| \`$tree\.tar\.gz\` \|.*\| $size bytes \|\$" "$source/doc/install.md" ||
        fault "doc/install.md does not give bin/merivast's $size bytes in the row of $tree.tar.gz"
    # musl's notice, as Debian's musl-dev carries it (the same on every architecture).
    cmp -s "$unpacked/LICENSE.musl" /usr/share/doc/musl-dev/copyright || fault "LICENSE.musl is not musl's notice"
    end
    begin "the $arch binary renames a real file${emulator[*]:+ under ${emulator[*]}}"
    renames_today "$unpacked/bin/merivast" "${emulator[@]}"
    end
done

for arch in x86_64:x86_64 aarch64:arm64; do
    rpm_file=$dist/merivast-$version-1.${arch%%:*}.rpm
    begin "the ${arch%%:*} RPM holds the static binary, the man page, the page for users, the users' pages and the licences"
    files=$(rpm -qp --qf '[%{FILEFLAGS:fflags} %{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' "$rpm_file" 2> "$work/rpm.err")
    # shellcheck disable=SC2086 # the pages' names, split on purpose
    [ "$files" = " -rwxr-xr-x root:root /usr/bin/merivast
 drwxr-xr-x root:root /usr/share/doc/merivast
d -rw-r--r-- root:root /usr/share/doc/merivast/README.md
 drwxr-xr-x root:root /usr/share/doc/merivast/doc
$(printf 'd -rw-r--r-- root:root /usr/share/doc/merivast/doc/%s\n' $pages)
 drwxr-xr-x root:root /usr/share/licenses/merivast
l -rw-r--r-- root:root /usr/share/licenses/merivast/LICENSE
l -rw-r--r-- root:root /usr/share/licenses/merivast/LICENSE.musl
d -rw-r--r-- root:root /usr/share/man/man1/merivast.1.gz" ] || fault "files: $files $(cat "$work/rpm.err")"
    header=$(rpm -qp --qf '%{NAME} %{VERSION} %{RELEASE} %{ARCH} %{LICENSE} %{BUILDHOST} %{BUILDTIME}' "$rpm_file" 2>&1)
    [ "$header" = "merivast $version 1 ${arch%%:*} MIT reproducible $(git -C "$source" log -1 --format=%ct)" ] ||
        fault "header: $header"
    rpm -qpR "$rpm_file" | grep -v '^rpmlib(' | grep -q . && fault "requires more than rpm itself: $(rpm -qpR "$rpm_file" | tr '\n' ' ')"
    # Only the two allowed errors: a static binary is the point, and signing is the publisher's step.
    rpmlint "$rpm_file" > "$work/rpmlint.log" 2>&1
    grep -q '1 packages and 0 specfiles checked' "$work/rpmlint.log" || { fault "rpmlint did not check the package:"; cat "$work/rpmlint.log"; }
    errors=$(grep ': E: ' "$work/rpmlint.log" | grep -vE ': E: (statically-linked-binary /usr/bin/merivast|no-signature)$')
    [ -z "$errors" ] || fault "rpmlint errors: $errors"
    grep ': W: ' "$work/rpmlint.log" | sed 's/^/  rpmlint: /'
    end

    begin "the ${arch%%:*} RPM installed by rpm into an empty root renames a file there"
    root=$work/rpm-root-${arch%%:*}
    mkdir "$root"
    rpm --root "$root" --dbpath /var/lib/rpm --ignorearch -i "$rpm_file" > "$work/rpm.log" 2>&1 ||
        { fault "rpm -i failed:"; cat "$work/rpm.log"; }
    rpm --root "$root" --dbpath /var/lib/rpm -q merivast > /dev/null 2>&1 || fault "rpm -q does not know merivast"
    installed=$(cd "$root" && find . -path ./var/lib/rpm -prune -o -type f -print | sort | tr '\n' ' ')
    # shellcheck disable=SC2086 # the pages' names, split on purpose
    [ "$installed" = "./usr/bin/merivast ./usr/share/doc/merivast/README.md $(printf './usr/share/doc/merivast/doc/%s ' $pages)./usr/share/licenses/merivast/LICENSE ./usr/share/licenses/merivast/LICENSE.musl ./usr/share/man/man1/merivast.1.gz " ] ||
        fault "installed: $installed"
    cmp -s "$root/usr/bin/merivast" "$work/merivast-$version-linux-${arch#*:}/merivast-$version-linux-${arch#*:}/bin/merivast" ||
        fault "the binary is not the tarball's"
    zcat "$root/usr/share/man/man1/merivast.1.gz" | cmp -s - "$build/merivast.1" || fault "the man page differs"
    check_user_page "$root/usr/share/doc/merivast/README.md" rpm "$source"
    bash "$source/packaging/user-page.sh" rpm | cmp -s - "$root/usr/share/doc/merivast/README.md" ||
        fault "the README is not packaging/user-page.sh's page"
    for page in $pages; do
        cmp -s "$root/usr/share/doc/merivast/doc/$page" "$source/doc/$page" || fault "doc/$page differs"
    done
    check_package_links "$root"
    mkdir "$root/tmp" && cd "$root/tmp" || fault "cd $root/tmp"
    if [ "${arch%%:*}" = x86_64 ]; then renames_today "$root/usr/bin/merivast"; else renames_today "$root/usr/bin/merivast" qemu-aarch64; fi
    # The package owns its directories: rpm -e leaves nothing of it behind.
    cd / && rpm --root "$root" --dbpath /var/lib/rpm -e merivast > "$work/rpm.log" 2>&1 ||
        { fault "rpm -e failed:"; cat "$work/rpm.log"; }
    left=$(cd "$root" && find . -path ./var/lib/rpm -prune -o -path ./tmp -prune -o -name '*merivast*' -print | sort | tr '\n' ' ')
    [ -z "$left" ] || fault "rpm -e left: $left"
    end
done

begin "the Windows zip: merivast.exe, its licences and its own README, the text in CR LF"
zip_file=$dist/merivast-$version-windows-x86_64.zip
unzip -tq "$zip_file" > "$work/unzip.log" 2>&1 || { fault "unzip -t:"; cat "$work/unzip.log"; }
[ "$(unzip -Z1 "$zip_file" | tr '\n' ' ')" = "LICENSE-mingw-w64.txt LICENSE.txt README.txt merivast.exe " ] ||
    fault "contents: $(unzip -Z1 "$zip_file" | tr '\n' ' ')"
mkdir "$work/windows" && unzip -q "$zip_file" -d "$work/windows"
crlf_of "$source/LICENSE" | cmp -s - "$work/windows/LICENSE.txt" || fault "LICENSE.txt is not LICENSE in CR LF"
sed "s/@VERSION@/$version/g" "$source/packaging/windows/README.txt" | crlf_of /dev/stdin |
    cmp -s - "$work/windows/README.txt" || fault "README.txt is not packaging/windows/README.txt in CR LF, with the version"
end

# The page a Windows user opens first: for a text editor or TYPE in a
# console, so CR LF, 80 columns at most, and nothing about building it.
begin "the Windows zip's README.txt: CR LF, at most 80 columns, no build steps"
readme=$work/windows/README.txt
[ -s "$readme" ] || fault "README.txt is empty"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l < "$readme")" ] && [ -z "$(tail -c 1 "$readme" | tr -d '\n')" ] ||
    fault "README.txt has lines without CR LF"
LC_ALL=C grep -q '[^ -~'$'\r'']' "$readme" && fault "README.txt is not plain ASCII"
long=$(tr -d '\r' < "$readme" | awk 'length > 80 { print NR ": " length " columns" }')
[ -z "$long" ] || fault "README.txt has lines over 80 columns: $long"
build_steps=$(grep -niE 'cmake|apt-get|apt install|g\+\+|tools/|build-|```|^#' "$readme")
[ -z "$build_steps" ] || fault "README.txt has build steps or Markdown: $build_steps"
for topic in 'PATH' 'errorlevel' 'status 0' 'status 1' 'LICENSE.txt' 'LICENSE-mingw-w64.txt' '@echo off'; do
    grep -qF "$topic" "$readme" || fault "README.txt does not mention $topic"
done
crlf_of /usr/share/doc/mingw-w64-x86-64-dev/copyright | cmp -s - "$work/windows/LICENSE-mingw-w64.txt" ||
    fault "LICENSE-mingw-w64.txt is not mingw-w64's notice in CR LF"
file -b "$work/windows/merivast.exe" | grep -q '^PE32+ executable (console) x86-64' ||
    fault "merivast.exe: $(file -b "$work/windows/merivast.exe")"
size=$(with_commas "$(stat -c %s "$work/windows/merivast.exe")")
grep -qF "\`merivast.exe\` is $size bytes" "$source/doc/windows.md" ||
    fault "doc/windows.md does not say merivast.exe is $size bytes"
end

freedos_zip=$dist/merivast-$version-freedos.zip
begin "the FreeDOS package: 8.3 names, the LSM entry, the DOS page and licence in ASCII with CR LF"
unzip -tq "$freedos_zip" > "$work/unzip.log" 2>&1 || { fault "unzip -t:"; cat "$work/unzip.log"; }
[ "$(unzip -Z1 "$freedos_zip" | tr '\n' ' ')" = "APPINFO/ APPINFO/MERIVAST.LSM BIN/ BIN/MERIVAST.COM DOC/ DOC/MERIVAST/ DOC/MERIVAST/LICENSE.TXT DOC/MERIVAST/MERIVAST.TXT SOURCE/ SOURCE/MERIVAST/ SOURCE/MERIVAST/SOURCES.ZIP " ] ||
    fault "contents: $(unzip -Z1 "$freedos_zip" | tr '\n' ' ')"
unzip -Z1 "$freedos_zip" | tr '/' '\n' | grep -v '^$' | grep -vxE '[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?' |
    while read -r name; do fault "not an 8.3 name: $name"; done
fos=$work/freedos
mkdir "$fos" && unzip -q "$freedos_zip" -d "$fos"
cmp -s "$fos/BIN/MERIVAST.COM" "$build/MERIVAST.COM" || fault "BIN/MERIVAST.COM is not the build's"
size=$(with_commas "$(stat -c %s "$fos/BIN/MERIVAST.COM")")
grep -qF "\`.COM\` file of $size bytes" "$source/doc/dos.md" || fault "doc/dos.md does not say MERIVAST.COM is $size bytes"
crlf_of "$source/LICENSE" | cmp -s - "$fos/DOC/MERIVAST/LICENSE.TXT" || fault "LICENSE.TXT is not LICENSE in CR LF"
for text in APPINFO/MERIVAST.LSM DOC/MERIVAST/MERIVAST.TXT DOC/MERIVAST/LICENSE.TXT; do
    LC_ALL=C grep -q '[^ -~'$'\r'']' "$fos/$text" && fault "$text is not plain ASCII"
    [ "$(grep -c $'\r$' "$fos/$text")" = "$(wc -l < "$fos/$text")" ] || fault "$text has lines without CR LF"
done
lsm=$(tr -d '\r' < "$fos/APPINFO/MERIVAST.LSM")
[ "$(head -n 1 <<< "$lsm")" = Begin3 ] && [ "$(tail -n 1 <<< "$lsm")" = End ] || fault "the LSM is not a Begin3 ... End entry"
for field in Title Version Entered-date Description Keywords Author Maintained-by Platforms Copying-policy; do
    grep -q "^$field: *[^ ]" <<< "$lsm" || fault "the LSM has no $field"
done
grep -qx "Version: *$version" <<< "$lsm" || fault "the LSM's version"
grep -qx "Entered-date: *$(date -u -d "@$(git -C "$source" log -1 --format=%ct)" +%Y-%m-%d)" <<< "$lsm" ||
    fault "the LSM's Entered-date is not the commit's: $(grep Entered-date <<< "$lsm")"
mkdir "$work/dos-source" && unzip -q "$fos/SOURCE/MERIVAST/SOURCES.ZIP" -d "$work/dos-source" ||
    fault "SOURCES.ZIP does not unzip"
# As doc/dos.md and doc/install.md say: the package's own names are 8.3, the sources' are not.
unzip -Z1 "$fos/SOURCE/MERIVAST/SOURCES.ZIP" | tr '/' '\n' | grep -v '^$' |
    grep -qvxE '[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?' || fault "SOURCES.ZIP holds only 8.3 names: the pages say otherwise"
diff -r "$work/dos-source/merivast-$version" "$work/src/merivast-$version" -x build > /dev/null ||
    fault "SOURCES.ZIP does not hold the source tarball's tree"
end

# DOSBox's own DOS, the package unpacked on drive C: as the package manager
# would lay it out; the date from libfaketime (DOSBox reads the host's).
begin "in DOSBox, BIN\\MERIVAST.COM renames a file and TYPE shows the page"
printf 'REPORT.TXT' > "$fos/REPORT.TXT"
printf '@ECHO OFF\r\nC:\\BIN\\MERIVAST.COM C:\\REPORT.TXT > C:\\OUT.TXT\r\nTYPE C:\\DOC\\MERIVAST\\MERIVAST.TXT > C:\\TYPE.TXT\r\nEXIT\r\n' \
    > "$fos/RUN.BAT"
printf '[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[sblaster]\nsbtype=none\n' > "$work/dosbox.conf"
TZ=UTC SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD="$FAKETIME_LIB" FAKETIME="@1987-03-15 12:00:00" \
    timeout 60 dosbox -conf "$work/dosbox.conf" -c "mount c $fos" -c "c:" -c "RUN.BAT" > "$work/dosbox.log" 2>&1 ||
    { fault "dosbox failed:"; cat "$work/dosbox.log"; }
out=$fos/OUT.TXT line_end=$'\r\n'
expect_output "${banner}C:\\REPORT.TXT renamed to C:\\REPO0315.87"$'\n'
line_end=$'\n'
[ -f "$fos/REPO0315.87" ] && [ ! -e "$fos/REPORT.TXT" ] || fault "REPORT.TXT was not renamed to REPO0315.87"
[ "$(head -n 1 "$fos/TYPE.TXT" 2> /dev/null)" = "$(sed "s/@VERSION@/$version/g; 1q" "$source/packaging/freedos/merivast.txt")"$'\r' ] ||
    fault "TYPE shows: $(head -n 1 "$fos/TYPE.TXT" 2> /dev/null | od -An -c | head -n 2)"
end

finish
