#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own with a window manager (openbox), so
# tests of the real executable need no desktop, yet their windows are framed, focused,
# iconified and restored as on a player's.
set -euo pipefail

if [ "${1:-}" != "--display-ready" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --display-ready "$@"
fi
shift

# The window manager's own files in a folder of the run, so no user's openbox set-up applies.
wm_home=$(mktemp -d)
XDG_CONFIG_HOME="$wm_home" XDG_CACHE_HOME="$wm_home" openbox --sm-disable >"$wm_home/log" 2>&1 &
wm=$!
stop_wm() {
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
    rm -rf "$wm_home"
}
trap stop_wm EXIT

# A window manager is up once it has named its check window on the root window.
ready=0
for _ in $(seq 200); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        ready=1
        break
    fi
    if ! kill -0 "$wm" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
if [ "$ready" -ne 1 ]; then
    echo "run_under_xvfb.sh: the window manager did not start" >&2
    cat "$wm_home/log" >&2 || true
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
