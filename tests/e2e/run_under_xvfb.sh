#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own, so tests of the real executable
# need no desktop.
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
