#!/usr/bin/env bash
# Cross-builds the core and its tests for 64-bit Windows and runs the tests under Wine.
#
#   scripts/windows-core-tests.sh [build-dir] [gtest options...]
#
# build-dir is build-windows-core unless given. The Qt for Windows that
# scripts/build-qt-windows.sh made ($BREVOLTA_CACHE/qt-<version>-w64) must be there; GoogleTest
# is built from Debian's source (/usr/src/googletest) by the tests' own CMake file. Wine runs
# in a prefix of the build's own (<build-dir>/wine-prefix), made at the first run, so nothing
# of the caller's ~/.wine is touched; the DLLs the tests need come from Qt's prefix and the
# compiler's folders through WINEPATH. Exits with the tests' own status.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${1:-build-windows-core}
[ $# -gt 0 ] && shift
cache=${BREVOLTA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevolta}
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//; s/^[0-9]*://')
qt=$cache/qt-$host_version-w64
jobs=${JOBS:-6}
mingw_runtime=/usr/lib/gcc/x86_64-w64-mingw32/12-posix
mingw_threads=/usr/x86_64-w64-mingw32/lib

if [ ! -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "windows-core-tests: no Qt for Windows in $qt (run scripts/build-qt-windows.sh)" >&2
    exit 1
fi

cd "$root"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVOLTA_CORE_ONLY=ON ${CI:+-DBREVOLTA_WERROR=ON} \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$build" -j "$jobs" --target core_tests

export WINEPREFIX="$root/$build/wine-prefix"
export WINEDEBUG=-all
export WINEPATH="$qt/bin;$mingw_runtime;$mingw_threads"
# No window of Wine's own: the tests need no display.
export DISPLAY=
cd "$build"
status=0
wine ./core_tests.exe "$@" || status=$?
wineserver -w || true
exit "$status"
