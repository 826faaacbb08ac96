#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own with a window manager (openbox), so
# tests of the real executable need no desktop, yet their windows are framed, focused,
# iconified and restored as on a player's.
set -euo pipefail

run_dir=$(mktemp -d)
xvfb=""
wm=""
program=""
stop() {
    for pid in $program $wm $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$run_dir"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The server chooses its display itself (-displayfd): it takes the first one whose lock file
# it manages to create, so runs started at the same moment never share a display, as they
# can when each looks for a free number first and starts its server after (xvfb-run -a).
# It writes the number once it accepts connections.
# XVFB_SCREEN: the screen's size and depth, 1280x1024x24 unless set.
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$run_dir/display" \
    >"$run_dir/xvfb.log" 2>&1 &
xvfb=$!
display=""
for _ in $(seq 400); do
    if grep -qx '[0-9][0-9]*' "$run_dir/display" 2>/dev/null; then
        display=$(cat "$run_dir/display")
        break
    fi
    if ! kill -0 "$xvfb" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "run_under_xvfb.sh: the X server did not start" >&2
    cat "$run_dir/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=":$display"

# The window manager's own files in a folder of the run, so no user's openbox set-up applies.
XDG_CONFIG_HOME="$run_dir" XDG_CACHE_HOME="$run_dir" openbox --sm-disable >"$run_dir/openbox.log" 2>&1 &
wm=$!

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
    cat "$run_dir/openbox.log" >&2 || true
    exit 1
fi

# In the background, so that a stop asked of this script (ctest's timeout, Ctrl+C) is taken
# at once and ends the program, the window manager and the server with it. A background
# command would start with SIGINT and SIGQUIT ignored: the program gets them as a command
# in the foreground does.
(
    trap - INT QUIT
    exec "$@"
) &
program=$!
status=0
wait "$program" || status=$?
program=""
exit "$status"
