#!/usr/bin/env bash
# Takes the README's screenshot of the Windows program: the portable folder that `make windows`
# built, run under Wine on a virtual display with a window manager, over logs in the game's
# code page in C:\Games\Valmora\logs and a config.ini with colours set.
#
#   scripts/make_windows_screenshot.sh [WINDOWS_BUILD_DIR]   # docs/screenshots/windows-wine.png
#
# Wine runs in a prefix of the script's own, gone with it; the Windows fonts the program names
# are mapped to the installed ones of their kind, as the tests under Wine do. Look at the
# picture before you commit it.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(Brevolta VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
build=$(cd "${1:-$repo/build-windows}" && pwd)
out="$repo/docs/screenshots/windows-wine.png"

if [ "${BREVOLTA_ON_DISPLAY:-}" != 1 ]; then
    [ -f "$build/Brevolta/brevolta.exe" ] || {
        echo "no $build/Brevolta/brevolta.exe: build it first (make windows)" >&2
        exit 1
    }
    export BREVOLTA_ON_DISPLAY=1
    exec "$repo/tests/e2e/run_under_xvfb.sh" "$0" "$build"
fi

work=$(mktemp -d)
viewer=
# Wine names files on the Unix side in the locale's character set: UTF-8 whatever the caller's.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
cleanup() {
    if [ -n "$viewer" ]; then
        kill "$viewer" 2>/dev/null || true
        wait "$viewer" 2>/dev/null || true
    fi
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

wineboot -i >/dev/null 2>&1
cat >"$work/fonts.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Verdana"="DejaVu Sans"
"Tahoma"="DejaVu Sans"
"Segoe UI"="DejaVu Sans"
"MS Sans Serif"="Liberation Sans"
"Arial"="Liberation Sans"
EOF
wine regedit /S "$work/fonts.reg" >/dev/null 2>&1
wineserver -w

games=$WINEPREFIX/drive_c/Games
mkdir -p "$games/Valmora/logs"
cp -r "$build/Brevolta" "$games/"

write_log() {
    iconv -f UTF-8 -t CP1251 | sed 's/$/\r/' >"$games/Valmora/logs/$1"
}
write_log arena.log <<'EOF'
<system> Вы вошли в игру.
<say> Странник: Кто-нибудь видел торговца эльфов?
EOF
write_log 2026-12-21.log <<'EOF'
<system> Вы вошли в игру.
<system> Внимание! Начинается осада замка.
<clan> Ратибор: Собираемся у ворот через пять минут
<clan> Светозара: Иду, только зелья куплю
<say> Горыня: Продам меч дёшево, пишите в личку
<privat> Милана: Возьмёшь меня в группу на босса?
<group> Велимир: Танк впереди, хил держится сзади
21:02 Вы применили умение «Щит веры»
<war> Огнеслав: Отступаем к мосту, их слишком много!
21:03 Вы произнесли заклинание «Огненный шар»
<info> Вы получили 250 опыта
<clan> Ратибор: Спасибо всем за помощь, замок наш
<system> Сервер будет перезагружен через 10 минут.
EOF
{
    printf '[Form]\r\n'
    printf 'WinState=wsNormal\r\nWinLeft=0\r\nWinTop=0\r\nWinHeight=560\r\nWinWidth=900\r\n'
    printf 'Pan_logs_percent=20\r\nPan_edit_logs_percent=49\r\n'
    printf 'PathDir_log=C:\\Games\\Valmora\\logs\\\r\n'
    printf '[txt]\r\n'
    printf 'color_clan=32768\r\ncolor_privat=8388736\r\ncolor_group=8421376\r\ncolor_say=0\r\n'
    printf 'color_info=10485760\r\ncolor_system=6316128\r\ncolor_war=192\r\ncolor_magic=26316\r\n'
    printf 'font_name=Arial\r\n'
} >"$games/Brevolta/config.ini"

(cd "$games/Brevolta" && exec wine brevolta.exe) &
viewer=$!
main=
for _ in $(seq 600); do
    main=$(xdotool search --onlyvisible --name "^Brevolta ver\\. $version\$" 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || { echo "make_windows_screenshot.sh: the window did not appear" >&2; exit 1; }
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true

# The filter group open, and the dated log shown: a key typed into the tree selects the first
# file whose name starts with it.
xdotool mousemove --window "$main" 60 60 click 1
xdotool mousemove --window "$main" 60 460 click 1
xdotool type --window "$main" 2

previous=
for _ in $(seq 40); do
    current=$(import -window "$main" rgb:- 2>/dev/null | md5sum)
    [ "$current" = "$previous" ] && break
    previous=$current
    sleep 0.2
done
mkdir -p "$(dirname "$out")"
import -window "$main" -frame "$out"
echo "wrote docs/screenshots/windows-wine.png"
