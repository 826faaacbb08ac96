#!/usr/bin/env bash
# Installs the Debian 12 packages Brevolta needs for one purpose:
#
#   scripts/install-deps.sh run       building and running the viewer (make run)
#   scripts/install-deps.sh package   that, and building its Debian package (make package)
#   scripts/install-deps.sh windows   that of `run`, and cross-building the Windows program, its
#                                     installer and its tests under Wine (make windows)
#   scripts/install-deps.sh test      everything: the tests, the sanitizer and fuzz builds,
#                                     formatting, linting, the benchmark, the Windows program
#                                     (make test; the default)
#
# Each purpose adds its own packages to those of the purposes before it. Only what is missing
# is installed; a machine that has everything is left alone.
set -euo pipefail

# The viewer: the compiler and build tools, Qt, Qt's Russian translations for its own dialogs,
# and the fonts the window is drawn in.
run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    qt6-webengine-dev
    qt6-translations-l10n
    fonts-dejavu-core fonts-liberation2
)
# The package: dpkg-shlibdeps finds the libraries' packages it depends on. It is called by
# cmake/DebianDependencies.cmake.in, not by CPack's own step, which would also need `file`.
package_packages=(
    dpkg-dev
)
# The Windows program: the mingw-w64 compiler with posix threads (std::thread), apt-get source
# for Debian's qt6-base that Qt for Windows is built from, GoogleTest's source for the core
# tests built for Windows, Wine to run them and the program, NSIS for the installer.
windows_packages=(
    gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev
    dpkg-dev
    googletest
    wine wine64
    nsis
)
# The tests and the developer's tools: GoogleTest, clang for the fuzz targets and the
# formatting and lint checks, clazy for the checks of Qt's use, a virtual display with a
# window manager, a tray, a session bus and the session manager's library for the end-to-end
# tests, the X clipboard and pandoc to read what is copied, the validators of the menu entry
# and the metainfo, and for the benchmark the X libraries its probe clicks and reads the
# screen with and glogg, the viewer its start is compared with.
test_packages=(
    libgtest-dev libgmock-dev
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14 clazy
    libx11-dev libsm-dev xvfb xauth x11-utils xdotool xclip imagemagick
    dbus-daemon trayer openbox
    pandoc
    desktop-file-utils appstream
    libxtst-dev libxdamage-dev glogg
)

purpose=${1:-test}
case "$purpose" in
    run) packages=("${run_packages[@]}") ;;
    package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
    windows) packages=("${run_packages[@]}" "${windows_packages[@]}") ;;
    test)
        packages=("${run_packages[@]}" "${package_packages[@]}" "${windows_packages[@]}"
            "${test_packages[@]}")
        ;;
    *)
        echo "usage: $0 [run|package|windows|test]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
# No questions from debconf: sudo resets the environment (env_reset), so the setting goes on
# its command line, where it reaches apt-get and the maintainer scripts it runs.
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo DEBIAN_FRONTEND=noninteractive)
fi
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
