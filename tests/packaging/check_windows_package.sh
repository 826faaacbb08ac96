#!/usr/bin/env bash
# Checks what `make windows` gives a player: the zip holds the program folder and exactly the
# files of the list (the program, the DLLs and Qt plugins it loads and no others, the guild
# pages, Qt's Russian texts and its qt.conf), the folder holds the same, and the installer is
# a 64-bit Windows program.
#   check_windows_package.sh WINDOWS_FOLDER ZIP INSTALLER EXPECTED_FILE_LIST
set -euo pipefail

folder=$(realpath "$1")
zip=$(realpath "$2")
installer=$(realpath "$3")
expected=$(realpath "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -f "$zip" ] || fail "no $zip (make windows)"
cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/zip"
diff -u "$expected" "$work/zip" || fail "the zip's files differ from $(basename "$expected")"
(cd "$(dirname "$folder")" && find "$(basename "$folder")" -type f) | LC_ALL=C sort >"$work/folder"
diff -u "$expected" "$work/folder" || fail "the program folder's files differ from the zip's"

# The zip unpacks to the same bytes as the folder.
(cd "$work" && cmake -E tar xf "$zip")
diff -r "$folder" "$work/Brevolta" >/dev/null || fail "the zip's files differ from the folder's"

# A 16-bit little-endian number at an offset of a file.
u16() { od -An -tu2 -j "$2" -N 2 "$1" | tr -d ' '; }
u32() { od -An -tu4 -j "$2" -N 4 "$1" | tr -d ' '; }
# A 64-bit (machine 0x8664, PE32+) windowed (subsystem 2) Windows program.
is_windowed_64_bit() {
    local pe
    pe=$(u32 "$1" 60)
    [ "$(u32 "$1" "$pe")" = 17744 ] && [ "$(u16 "$1" $((pe + 4)))" = 34404 ] &&
        [ "$(u16 "$1" $((pe + 24)))" = 523 ] && [ "$(u16 "$1" $((pe + 24 + 68)))" = 2 ]
}
[ -f "$installer" ] || fail "no $installer (make windows)"
# NSIS makes 32-bit installers unless told otherwise; Wine here and today's Windows run 64-bit.
is_windowed_64_bit "$installer" || fail "the installer is not a windowed 64-bit program"
is_windowed_64_bit "$folder/brevolta.exe" || fail "brevolta.exe is not a windowed 64-bit program"
echo "check_windows_package: the zip, the folder and the installer are as listed"
