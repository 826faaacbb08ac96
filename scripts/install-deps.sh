#!/usr/bin/env bash
# Installs the Debian 12 packages Brevolta needs to build, test and run.
# Only what is missing is installed; a machine that has everything is left alone.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
    qt6-webengine-dev
    qt6-translations-l10n
    libgtest-dev libgmock-dev
    clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
    libx11-dev xvfb xauth x11-utils xdotool xclip imagemagick
    dbus-daemon trayer openbox
    pandoc
    fonts-dejavu-core fonts-liberation2
    desktop-file-utils appstream dpkg-dev fakeroot
)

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
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
