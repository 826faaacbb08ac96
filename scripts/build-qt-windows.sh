#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own source of qt6-base, with the mingw-w64
# compiler and Debian's host Qt tools of the same version (moc, rcc, uic run on this machine).
#
#   scripts/build-qt-windows.sh          prints the prefix it built (or found) on its last line
#
# The result lives in a cache outside the tree, $BREVOLTA_CACHE (~/.cache/brevolta unless set),
# as qt-<version>-w64/, and is reused for as long as this recipe is unchanged: the recipe's hash
# is written into the prefix once the install is complete, so a build broken off part-way is
# made again. The first build takes minutes (about 10 on 10 cores); it prints its progress.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache=${BREVOLTA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevolta}
jobs=${JOBS:-$(nproc)}
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake

# The host's Qt: the cross-built one must be the very same version, or its tools do not fit.
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//; s/^[0-9]*://')
if [ -z "$host_version" ]; then
    echo "build-qt-windows: qt6-base-dev is not installed (scripts/install-deps.sh windows)" >&2
    exit 1
fi
prefix=$cache/qt-$host_version-w64

# What Qt is built with. Only the modules and plugins the viewer and its tests load: no D-Bus,
# SQL, network or printing; the image, font and regular-expression libraries are Qt's own copies,
# since none is packaged for Windows. Debian's source lacks the Wintab headers, hence no tablet
# events; the Windows platform plugin of 6.4 does not build without OpenGL, which stays
# dynamic (loaded at run time, so no OpenGL driver is needed to start).
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DQT_GENERATE_SBOM=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
    -DINPUT_opengl=dynamic
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_jpeg=ON
)
recipe=$( {
    echo "qt6-base $host_version"
    printf '%s\n' "${qt_options[@]}"
    cat "$toolchain" "$0"
} | sha256sum | cut -c1-16)

if [ -f "$prefix/.recipe" ] && [ "$(cat "$prefix/.recipe")" = "$recipe" ]; then
    echo "build-qt-windows: Qt $host_version for Windows is built ($prefix)"
    echo "$prefix"
    exit 0
fi

for tool in x86_64-w64-mingw32-g++-posix cmake ninja dpkg-source; do
    if ! command -v "$tool" >/dev/null; then
        echo "build-qt-windows: $tool is missing (scripts/install-deps.sh windows)" >&2
        exit 1
    fi
done

work=$cache/qt-$host_version-w64-build
mkdir -p "$cache"
source_dir=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' 2>/dev/null | head -n 1 || true)
if [ -z "$source_dir" ] || [ ! -f "$source_dir/CMakeLists.txt" ]; then
    echo "build-qt-windows: fetching Debian's source of qt6-base $host_version"
    rm -rf "$work/src"
    mkdir -p "$work/src"
    "$here/enable-deb-src.sh"
    (cd "$work/src" && apt-get source -q "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev)")
    source_dir=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
fi

echo "build-qt-windows: configuring Qt $host_version for Windows in $work/build"
rm -rf "$work/build" "$prefix"
cmake -S "$source_dir" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${qt_options[@]}" >"$work/configure.log" 2>&1 || {
    tail -n 40 "$work/configure.log" >&2
    echo "build-qt-windows: configure failed; the whole output is in $work/configure.log" >&2
    exit 1
}

echo "build-qt-windows: building with $jobs jobs (a few minutes on many cores, more on two)"
# Ninja's own progress, one line every few percent instead of a line a file.
cmake --build "$work/build" -j "$jobs" 2>&1 | awk '
    /^\[[0-9]+\/[0-9]+\]/ {
        split(substr($1, 2), n, "/"); p = int(100 * n[1] / n[2])
        if (p >= shown + 5) { shown = p; printf "build-qt-windows: %d%% (%s)\n", p, substr($1, 2, length($1) - 2); fflush() }
        next
    }
    { print; fflush() }'
[ "${PIPESTATUS[0]}" -eq 0 ]

cmake --install "$work/build" >"$work/install.log"
echo "$recipe" >"$prefix/.recipe"
echo "build-qt-windows: installed in $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
