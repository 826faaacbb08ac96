#!/usr/bin/env bash
# Runs scripts/install-deps.sh as a player without root does on a machine that lacks every
# package, with stand-ins for id, dpkg-query, sudo and apt-get on PATH, and checks that apt-get
# runs through sudo and without debconf's questions. The stand-in sudo resets the environment
# as sudo's env_reset does, keeping only what its command line sets.
#   install_deps_test.sh INSTALL_DEPS_SCRIPT
set -euo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bin="$work/bin"
mkdir "$bin"
cat >"$bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
# Nothing is installed.
cat >"$bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$bin/sudo" <<'STUB'
#!/bin/bash
keep=(PATH="$PATH" HOME="$HOME" LOG="$LOG" SUDO_USER=player)
while [[ $# -gt 0 && $1 == *=* ]]; do
    keep+=("$1")
    shift
done
exec env -i "${keep[@]}" ROOT=1 "$@"
STUB
cat >"$bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $1 root=${ROOT:-0} frontend=${DEBIAN_FRONTEND:-}" >>"$LOG"
STUB
chmod +x "$bin"/*

for purpose in run package test; do
    log="$work/$purpose.log"
    : >"$log"
    PATH="$bin:$PATH" LOG="$log" DEBIAN_FRONTEND=readline "$script" "$purpose" >/dev/null ||
        fail "install-deps.sh $purpose failed"
    for step in update install; do
        grep -qx "apt-get $step root=1 frontend=noninteractive" "$log" ||
            fail "$purpose: apt-get $step did not run through sudo without questions: $(cat "$log")"
    done
done
echo "install-deps.sh: apt-get runs through sudo with DEBIAN_FRONTEND=noninteractive"
