#!/bin/bash
# SPDX-License-Identifier: MIT
# merivast.exe carries the manifest the build configured, as Windows reads it.
#
# manifest_test.sh EXE MANIFEST: the manifest Windows reads at start-up
# (resource type 24, id 1, found through the PE header's resource directory)
# is MANIFEST, the one the build configured, well-formed, carrying the
# banner's version, asking for long paths and no elevation.
set -u
exe=$1 manifest=$2
. "$(dirname "$0")/../e2e/banner.sh"
objdump=x86_64-w64-mingw32-objdump
command -v $objdump > /dev/null || { echo "missing $objdump (Debian package binutils-mingw-w64-x86-64)"; exit 1; }
command -v xmllint > /dev/null || { echo "missing xmllint (Debian package libxml2-utils)"; exit 1; }
failed=0
fail() { echo "FAIL $1"; failed=1; }

# The resource directory's RVA, and where the section holding it lies in the file.
read -r rva size < <($objdump -p "$exe" | awk '/Resource Directory/ && /^Entry 2/ { print $3, $4; exit }')
[ -n "${rva:-}" ] && [ $((16#$size)) -gt 0 ] || { echo "FAIL no resource directory in $exe"; exit 1; }
base=$((16#$($objdump -p "$exe" | awk '/^ImageBase/ { print $2 }')))
root=
while read -r _ _ length vma _ offset _; do
    start=$((16#$vma - base))
    if [ $((16#$rva)) -ge $start ] && [ $((16#$rva)) -lt $((start + 16#$length)) ]; then
        section_rva=$start section_offset=$((16#$offset)) root=$((16#$offset + 16#$rva - start))
    fi
done < <($objdump -h "$exe" | awk '$1 ~ /^[0-9]+$/')
[ -n "$root" ] || { echo "FAIL the resource directory lies in no section"; exit 1; }

u16() { od -An -tu2 -j "$1" -N2 "$exe" | tr -d ' '; }
u32() { od -An -tu4 -j "$1" -N4 "$exe" | tr -d ' '; }
# entry DIR ID: the offset field of the entry with ID in the directory at
# file offset DIR (ID "any" takes the first), or nothing.
entry()
{
    local count i at
    count=$(($(u16 $(($1 + 12))) + $(u16 $(($1 + 14)))))
    for ((i = 0; i < count; i++)); do
        at=$(($1 + 16 + 8 * i))
        if [ "$2" = any ] || [ "$(u32 $at)" = "$2" ]; then u32 $((at + 4)); return; fi
    done
}
subdir() { local e; e=$(entry "$1" "$2"); [ -n "$e" ] && [ $((e & 0x80000000)) -ne 0 ] && echo $((root + (e & 0x7fffffff))); }

types=$(subdir $root 24) || { echo "FAIL no RT_MANIFEST resource"; exit 1; }
names=$(subdir "$types" 1) || { echo "FAIL no manifest with id 1"; exit 1; }
data=$(entry "$names" any)
[ -n "$data" ] && [ $((data & 0x80000000)) -eq 0 ] || { echo "FAIL no manifest data"; exit 1; }
data=$((root + data))
at=$(($(u32 $data) - section_rva + section_offset)) # the data's RVA, in the same section
length=$(u32 $((data + 4)))

extracted=$(mktemp)
trap 'rm -f "$extracted"' EXIT
tail -c +$((at + 1)) "$exe" | head -c "$length" > "$extracted"
cmp -s "$extracted" "$manifest" || fail "the embedded manifest differs from $manifest"
xmllint --noout "$extracted" || fail "the manifest is not well-formed"

# query XPATH EXPECTED: the text XPATH selects in the embedded manifest.
query()
{
    local got
    got=$(xmllint --xpath "$1" "$extracted" 2> /dev/null)
    [ "$got" = "$2" ] || fail "$1 gives '$got', expected '$2'"
}
query 'string(//*[local-name()="assemblyIdentity"]/@version)' "$release_version.0.0"
query 'string(//*[local-name()="longPathAware" and namespace-uri()="http://schemas.microsoft.com/SMI/2016/WindowsSettings"])' true
query 'string(//*[local-name()="requestedExecutionLevel"]/@level)' asInvoker
query 'string(//*[local-name()="supportedOS" and namespace-uri()="urn:schemas-microsoft-com:compatibility.v1"]/@Id)' \
    '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'

[ $failed -eq 0 ] && echo "manifest: $length bytes, version $release_version.0.0, long paths, asInvoker, Windows 10"
exit $failed
