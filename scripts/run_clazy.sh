#!/usr/bin/env bash
# Runs clazy over the C++ files of src/ that BUILD_DIR compiles (its compile commands), with
# the checks below; any finding fails the run.
#
#   scripts/run_clazy.sh BUILD_DIR [JOBS]
#
# The checks: clazy's levels 0 and 1 (misuse of Qt's API that is almost never meant), and
# from the higher levels those that hold a convention of the code or catch a fault:
#   old-style-connect       connects name functions, never SIGNAL()/SLOT() strings
#   qt-keywords             no signals/slots/emit keywords (QT_NO_KEYWORDS)
#   virtual-call-ctor       no virtual call from a constructor or destructor
#   assert-with-side-effects  nothing in a Q_ASSERT that a release build would miss
#   base-class-event        an event handler hands on to its own base class
#   returning-void-expression, signal-with-return-value, thread-with-slots,
#   qhash-with-char-pointer-key, container-inside-loop
# Left out: function-args-by-value/by-ref and reserve-candidates (hints on speed the
# benchmark decides), copyable-polymorphic (interfaces and the exception type),
# missing-qobject-macro and ctor-missing-parent-argument (small helpers inside one file
# that need no meta-object), detaching-member (writes into buffers nobody shares).
set -euo pipefail

build=${1:?usage: run_clazy.sh BUILD_DIR [JOBS]}
jobs=${2:-$(nproc)}
root=$(cd "$(dirname "$0")/.." && pwd)
checks=(
    level0 level1
    old-style-connect qt-keywords virtual-call-ctor assert-with-side-effects base-class-event
    returning-void-expression signal-with-return-value thread-with-slots
    qhash-with-char-pointer-key container-inside-loop
)

if [ ! -f "$build/compile_commands.json" ]; then
    echo "run_clazy.sh: no $build/compile_commands.json; configure $build first" >&2
    exit 2
fi
files=$(grep -o '"file": *"[^"]*"' "$build/compile_commands.json" | sed 's/.*"\([^"]*\)"$/\1/' |
    grep "^$root/src/" | sort -u)
list=$(IFS=,; echo "${checks[*]}")
if ! printf '%s\n' $files | xargs -P "$jobs" -n 4 clazy-standalone -p "$build" --checks="$list" \
    --extra-arg=-Werror --ignore-dirs='^/usr/'; then
    echo "run_clazy.sh: clazy found the problems above" >&2
    exit 1
fi
echo "run_clazy.sh: $(printf '%s\n' $files | wc -l) files, no finding of: $list"
