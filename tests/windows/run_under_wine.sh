#!/usr/bin/env bash
# Runs a Windows test program under Wine:
#
#   run_under_wine.sh <wine prefix> <DLL folders, ':' between them> <program.exe> [arguments]
#
# The prefix is made on first use (several tests starting at once wait for the one that makes
# it). The program finds its DLLs through WINEPATH, sees no X display (the core needs none)
# and its output has Unix line ends, as ctest and GoogleTest's listing expect.
set -euo pipefail

prefix=$1
dll_dirs=$2
shift 2

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# Wine names files on the Unix side in the locale's character set: with none set (plain
# ASCII), no name beyond ASCII could be made. C.UTF-8 is on every Debian system.
export LC_ALL=C.UTF-8
# No Mono or Gecko: nothing here runs .NET or web pages, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$prefix.lock"
fi

# Wine's search path holds Windows paths; the Unix root is drive Z:.
winepath=""
IFS=: read -r -a dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
    winepath+="${winepath:+;}Z:${dir//\//\\}"
done
export WINEPATH=$winepath

# The server lingers a little after the last program, so tests that follow each other do
# not start it anew every time.
wineserver -p 5 >/dev/null 2>&1 || true
# The output (and the errors) go through a file: the session's own programs, which the first
# program under a new server starts, keep what it writes into open for as long as they run.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
wine "$@" >"$output" 2>&1 || status=$?
tr -d '\r' <"$output"
exit "$status"
