# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the tools that fetch Debian packages or make Debian roots: the
# machine's own apt sources, so that no mirror is written into the project.
# APT_SOURCES_DIR (default /etc/apt) is where the sources are read from.

# apt_main_sources: a line "KEY URI SUITE" for each binary ("deb") source of
# the machine's apt configuration that has the main component, from
# sources.list, sources.list.d/*.list (one-line form) and
# sources.list.d/*.sources (deb822, "Enabled: no" left out); KEY is the
# Signed-By keyring's path, or "-".
apt_main_sources()
{
    local etc=${APT_SOURCES_DIR:-/etc/apt} file
    { cat "$etc/sources.list" "$etc"/sources.list.d/*.list 2> /dev/null || true; } |
        awk '$1 == "deb" {
            sub(/^[ \t]*deb[ \t]+/, ""); key = "-"
            if ($0 ~ /^\[/) {
                n = split(substr($0, 2, index($0, "]") - 2), options, /[ \t]+/)
                for (i = 1; i <= n; i++) if (options[i] ~ /^signed-by=\//) key = substr(options[i], 11)
                $0 = substr($0, index($0, "]") + 1)
            }
            for (i = 3; i <= NF; i++) if ($i == "main") print key, $1, $2
        }'
    for file in "$etc"/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'function stanza(  i, j, n, m, u, s) {
                if (types ~ /(^| )deb( |$)/ && enabled != "no" && components ~ /(^| )main( |$)/) {
                    n = split(uris, u, " "); m = split(suites, s, " ")
                    for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print key, u[i], s[j]
                }
                types = uris = suites = components = enabled = ""; key = "-"
            }
            BEGIN { key = "-" }
            /^#/ { next }
            /^[ \t]*$/ { stanza(); next }
            /^[ \t]/ { next }
            {
                name = tolower(substr($0, 1, index($0, ":") - 1))
                value = substr($0, index($0, ":") + 1); gsub(/^[ \t]+|[ \t]+$/, "", value)
                if (name == "types") types = value
                else if (name == "uris") uris = value
                else if (name == "suites") suites = value
                else if (name == "components") components = value
                else if (name == "enabled") enabled = tolower(value)
                else if (name == "signed-by" && value ~ /^\//) key = value
            }
            END { stanza() }' "$file"
    done
}

# apt_release_codename: the machine's Debian release (bookworm), from
# os-release.
# shellcheck source=/dev/null # the machine's os-release, not the project's
apt_release_codename() { (. "${APT_OS_RELEASE:-/etc/os-release}" && echo "${VERSION_CODENAME-}"); }

# apt_debian_archive: "KEY URI" of the archive that serves the machine's own
# release with main (its suite named plainly, not -updates or -security):
# a Debian mirror, which carries the other suites of Debian too. Nothing
# where the sources name none.
apt_debian_archive()
{
    local codename
    codename=$(apt_release_codename)
    [ -n "$codename" ] || return 0
    apt_main_sources | awk -v release="$codename" '$3 == release { print $1, $2; exit }'
}
