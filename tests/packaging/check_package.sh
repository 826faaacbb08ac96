#!/usr/bin/env bash
# Builds the Debian package of a built tree into a folder of its own and checks what a player
# would install: the files and their modes, the control fields, and the desktop entry, the
# metainfo and the icons as they land on the system.
#   check_package.sh BUILD_DIR VERSION EXPECTED_FILE_LIST
set -euo pipefail

build=$1
version=$2
expected=$3
app_id=example.valmora.Brevolta

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
fi
deb="$work/brevolta_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work")"

# Exactly these files, root's, the executable 755 and everything else 644.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | LC_ALL=C sort >"$work/files"
diff -u "$expected" "$work/files" || fail "the package's files differ from $(basename "$expected")"
while read -r mode owner _ _ _ path _; do
    [ "${mode:0:1}" = d ] && continue
    want=-rw-r--r--
    [ "$path" = ./usr/bin/brevolta ] && want=-rwxr-xr-x
    [ "$mode" = "$want" ] || fail "$path has mode $mode, not $want"
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
done < <(dpkg-deb --contents "$deb")

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = brevolta ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
depends=$(field Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6; do
    [[ ", $depends," == *", $lib "* ]] || fail "Depends lacks $lib: $depends"
done
recommends=$(field Recommends)
for package in qt6-translations-l10n fonts-liberation2; do
    [[ ", $recommends," == *", $package,"* ]] || fail "Recommends lacks $package: $recommends"
done
# Only the browser module links Qt WebEngine: an install may leave it out.
[[ "$depends" != *webengine* ]] || fail "Depends names Qt WebEngine: $depends"
if grep -q brevolta_web_engine "$expected"; then
    [[ ", $recommends" == *", libqt6webenginewidgets6 "* ]] ||
        fail "Recommends lacks Qt WebEngine: $recommends"
fi

dpkg-deb --extract "$deb" "$work/root"
share="$work/root/usr/share"
desktop-file-validate "$share/applications/$app_id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/$app_id.metainfo.xml" >"$work/appstream.log" ||
    { cat "$work/appstream.log" >&2; fail "metainfo"; }
grep -q "<release version=\"$version\"" "$share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo has no release $version"
for png in "$share"/icons/hicolor/*/apps/$app_id.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    [ "$(identify -format '%wx%h' "$png")" = "$size" ] || fail "$png is not $size"
done
# The executable is stripped: its debugging information does not ship.
if readelf -S "$work/root/usr/bin/brevolta" | grep -q '\.debug_info'; then
    fail "the executable carries debugging information"
fi
echo "package $(basename "$deb"): $(wc -l <"$work/files") files, Depends: $depends"
