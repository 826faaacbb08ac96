#!/usr/bin/env bash
# Lets apt fetch Debian's source packages: where the machine's apt sources have no deb-src entry,
# one is added for each archive they already use (the same addresses, suites and keys), so no
# host is named here. Does nothing where source entries exist.
set -euo pipefail

if apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -q '^Sources$'; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
target=/etc/apt/sources.list.d/brevolta-deb-src.sources
entries=$(
    # deb822 files: each stanza whose types include "deb", again as "deb-src".
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$target" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
             {
                 if (match($0, /(^|\n)Types:[^\n]*/) == 0) next
                 types = substr($0, RSTART, RLENGTH)
                 if (types !~ /[: ]deb( |$)/ || types ~ /deb-src/) next
                 sub(/(^|\n)Types:[^\n]*/, (substr(types, 1, 1) == "\n" ? "\n" : "") "Types: deb-src")
                 if ($0 ~ /(^|\n)Enabled:[ \t]*no/) next
                 print
             }' "$f"
    done
    # One-line lists: "deb [options] uri suite components".
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f"
    done
)
if [ -z "$entries" ]; then
    echo "enable-deb-src: the machine's apt sources name no archive to take sources from" >&2
    exit 1
fi
case "$entries" in
    deb-src\ *) target=/etc/apt/sources.list.d/brevolta-deb-src.list ;;
esac
echo "enable-deb-src: adding source entries for the machine's own archives ($target)"
printf '%s\n' "$entries" | "${sudo_cmd[@]}" tee "$target" >/dev/null
"${sudo_cmd[@]}" apt-get update -q
