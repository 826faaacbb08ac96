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
# Wine's heap checks on, its messages off: a block freed twice, or freed from memory already
# given back, shows as a "warn:heap" line, and the test fails on it (as under a sanitizer).
export WINEDEBUG=-all,warn+heap
# Wine names files on the Unix side in the locale's character set: with none set (plain
# ASCII), no name beyond ASCII could be made. C.UTF-8 is on every Debian system.
export LC_ALL=C.UTF-8
# No Mono or Gecko: nothing here runs .NET or web pages, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# wineboot writes system.reg early, long before the prefix is ready: a mark of our own, made
# once it is, tells the tests that start meanwhile to wait.
ready=$prefix.ready
if [ ! -f "$ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$ready" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
            touch "$ready"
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

# The output (and the errors) go through a file: the session's own programs, which the first
# program under a new server starts, keep what it writes into open for as long as they run.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
# A program that ran has written something (GoogleTest always does). One that ended with
# nothing written never started: its wine met the server as that was ending, which happens
# when many tests start at once. Such a start is made again, a few times at most.
status=0
for attempt in 1 2 3; do
    status=0
    wine "$@" >"$output" 2>&1 || status=$?
    if [ "$status" -eq 0 ] || [ -s "$output" ]; then
        break
    fi
    echo "run_under_wine.sh: wine ended with status $status before the program wrote anything (start $attempt)" >&2
done
tr -d '\r' <"$output"
if grep -q ':warn:heap:' "$output"; then
    echo "run_under_wine.sh: Wine's heap checks found a misused block (the warn:heap lines above)" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
