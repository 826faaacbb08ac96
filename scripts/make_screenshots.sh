#!/usr/bin/env bash
# Takes the README's screenshots of the real viewer on a virtual display with a window
# manager, from logs written as the game writes them (the tag at the start of each line,
# skill and magic lines starting with the time) and a config.ini with some colours set.
#
#   scripts/make_screenshots.sh [BUILD_DIR]        # writes docs/screenshots/*.png
#   SCENES="settings" scripts/make_screenshots.sh  # only some of them
#
# Each screenshot is a scene: a function scene_<name> below that brings the window to what it
# shows and calls `shoot <name> <window>`. A new screenshot is a new scene_ function and its
# name in SCENES; a scene that needs logs of its own writes them in prepare_<name>, before the
# viewer starts, and they are gone again after it. Look at every picture before you commit it.
#
# The status bar shows the log folder, so the viewer runs with a home of a player's own,
# /home/player, logs in /home/player/Valmora/logs: a /home seen by the viewer alone, in a
# mount namespace of its own (unshare; as a user other than root, in a user namespace too),
# gone with it. Nothing of the machine's own /home is touched or shown.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
# The caption carries the version of CMakeLists.txt.
version=$(sed -n 's/^project(Brevolta VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
build=$(cd "${1:-$repo/build}" && pwd)
out="$repo/docs/screenshots"
SCENES=${SCENES:-"main-window settings find-bar folder-search"}

if [ "${BREVOLTA_ON_DISPLAY:-}" != 1 ]; then
    [ -x "$build/brevolta" ] || { echo "no $build/brevolta: build first (make build)" >&2; exit 1; }
    export BREVOLTA_ON_DISPLAY=1 SCENES
    exec "$repo/tests/e2e/run_under_xvfb.sh" "$0" "$build"
fi

# On the display: the scenes run in the namespace, the pictures come back through a folder
# of the run (the repository itself may be under /home).
if [ "${BREVOLTA_OWN_HOME:-}" != 1 ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/shots"
    if [ "$(id -u)" -eq 0 ]; then
        namespace=(unshare --mount --propagation private)
    else
        namespace=(unshare --user --map-root-user --mount --propagation private)
    fi
    if ! "${namespace[@]}" true 2>/dev/null; then
        echo "make_screenshots.sh: cannot make a mount namespace (${namespace[*]})" >&2
        exit 1
    fi
    BREVOLTA_OWN_HOME=1 BREVOLTA_WORK=$work "${namespace[@]}" "$0" "$build"
    mkdir -p "$out"
    for shot in "$work"/shots/*.png; do
        cp "$shot" "$out/"
        echo "wrote docs/screenshots/$(basename "$shot")"
    done
    exit 0
fi

work=$BREVOLTA_WORK
viewer=
cleanup() {
    if [ -n "$viewer" ]; then
        kill "$viewer" 2>/dev/null || true
        wait "$viewer" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# --- The program folder and the logs ---------------------------------------------------------

# The program folder is copied out first: the build folder may be under /home.
mkdir -p "$work/program" "$work/run"
chmod 700 "$work/run"
cp "$build/brevolta" "$work/program/"
cp -r "$build/base" "$work/program/" 2>/dev/null || true

# The player's home, and the logs where the game keeps them.
mount -t tmpfs -o mode=0755 brevolta-screenshots /home
home=/home/player
logs="$home/Valmora/logs"
mkdir -p "$logs"

# A log in the game's code page.
write_log() {
    iconv -f UTF-8 -t CP1251 >"$logs/$1"
}

write_log arena.log <<'EOF'
<system> Вы вошли в игру.
<say> Странник: Кто-нибудь видел торговца эльфов?
<info> Вы получили 120 опыта
EOF

write_log 2026-12-21.log <<'EOF'
<system> Вы вошли в игру.
<system> Внимание! Начинается осада замка.
<clan> Ратибор: Собираемся у ворот через пять минут
<clan> Светозара: Иду, только зелья куплю
<say> Горыня: Продам меч дёшево, пишите в личку
<privat> Милана: Возьмёшь меня в группу на босса?
<auto> Добрыня: Ушёл в поход, буду вечером.
<group> Велимир: Танк впереди, хил держится сзади
<group> Ярослава: Поняла, держу всех
21:02 Вы применили умение «Щит веры»
21:02 На вас наложено «Благословение»
<war> Огнеслав: Отступаем к мосту, их слишком много!
<war> Мстислав: Держите строй на мосту
21:03 Вы произнесли заклинание «Огненный шар»
<info> Вы получили 250 опыта
<info> Золото: 48
<say> Любава: Поздравляю с победой!
<clan> Ратибор: Спасибо всем за помощь, замок наш
<privat> Милана: Спасибо за группу, до завтра
21:10 Действие закончилось: «Щит веры»
<system> Сервер будет перезагружен через 10 минут.
EOF

write_log 'Клан Север.log' <<'EOF'
<clan> Всеволод: Не забудьте про налог в сокровищницу
<clan> Забава: Клан набирает лучников
EOF

# The window at a fixed place and size; colours as a player sets them (0x00BBGGRR in decimal),
# the say lines left black.
{
    printf '[Form]\r\n'
    printf 'WinState=wsNormal\r\nWinLeft=0\r\nWinTop=0\r\nWinHeight=640\r\nWinWidth=940\r\n'
    printf 'Pan_logs_percent=20\r\nPan_edit_logs_percent=49\r\n'
    printf 'PathDir_log=%s/\r\n' "$logs"
    printf '[txt]\r\n'
    printf 'color_clan=32768\r\n'      # green
    printf 'color_privat=8388736\r\n'  # purple
    printf 'color_group=8421376\r\n'   # teal
    printf 'color_say=0\r\n'
    printf 'color_info=10485760\r\n'   # dark blue
    printf 'color_system=6316128\r\n'  # grey
    printf 'color_war=192\r\n'         # red
    printf 'color_magic=26316\r\n'     # orange
    printf 'font_name=Liberation Sans\r\n'
} >"$work/program/config.ini"

# --- Driving the window ------------------------------------------------------------------------

# The viewer's shown window with exactly this title.
wait_window() {
    local title=$1 id
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --pid "$viewer" --name . 2>/dev/null); do
            if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.05
    done
    echo "make_screenshots.sh: no window \"$title\"" >&2
    return 1
}

# A left click at x, y of the window's client area.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Lets the window repaint after a step: the viewer has no animation, so the picture is still
# once two grabs in a row are the same.
settle() {
    local previous= current
    for _ in $(seq 40); do
        current=$(import -window "$1" rgb:- 2>/dev/null | md5sum)
        [ "$current" = "$previous" ] && return 0
        previous=$current
        sleep 0.1
    done
}

# Takes the window, with the window manager's frame, for docs/screenshots/<name>.png.
shoot() {
    settle "$2"
    import -window "$2" -frame "$work/shots/$1.png"
}

# Types text into the focused field; false when a key was lost on the way: xdotool maps each
# letter it has no key for onto a spare key first, and a busy viewer can miss a key while its
# keyboard map changes. The field's text is read back through the clipboard.
type_into_field() {
    local text=$1 typed=
    xdotool type --delay 40 "$text"
    printf '(nothing copied)' | xclip -selection clipboard
    xdotool key ctrl+a ctrl+c
    for _ in $(seq 40); do
        typed=$(xclip -o -selection clipboard 2>/dev/null || true)
        [ "$typed" != '(nothing copied)' ] && break
        sleep 0.05
    done
    xdotool key End
    if [ "$typed" != "$text" ]; then
        echo "make_screenshots.sh: \"$text\" arrived as \"$typed\"; the scene again" >&2
        return 1
    fi
}

start_viewer() {
    env -u QT_QPA_PLATFORM HOME="$home" XDG_RUNTIME_DIR="$work/run" "$work/program/brevolta" &
    viewer=$!
    main=$(wait_window "Brevolta ver. $version")
    xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
}

stop_viewer() {
    kill "$viewer" 2>/dev/null || true
    wait "$viewer" 2>/dev/null || true
    viewer=
}

# --- The scenes --------------------------------------------------------------------------------

# The main window with the longest log shown and the filter group open.
scene_main-window() {
    # The file column: the filter group's caption at the top, the tree below it. A key
    # typed into the tree selects the first file whose name starts with it, which shows it.
    click "$main" 60 62
    click "$main" 60 560
    xdotool type --window "$main" 2
    shoot main-window "$main"
}

# The find bar under the same log: a word typed in lower case, found in any case, the second
# match current.
scene_find-bar() {
    click "$main" 60 560
    xdotool type --window "$main" 2
    xdotool key ctrl+f
    type_into_field 'спасибо' || return 1
    xdotool key Return
    shoot find-bar "$main"
}

# The settings dialog over the main window.
scene_settings() {
    click "$main" 40 10           # Программа
    click "$main" 60 32           # Настройки
    local dialog
    dialog=$(wait_window 'Настройки')
    shoot settings "$dialog"
}

# Two more days of logs, for the folder search to find a word in.
prepare_folder-search() {
    write_log 2026-12-19.log <<'EOF'
<system> Вы вошли в игру.
<say> Горыня: Кто видел дракона у северной пещеры?
<clan> Ратибор: Дракон опять сжёг мост
<say> Любава: Продам зелья лечения
EOF
    write_log 2026-12-20.log <<'EOF'
<clan> Светозара: Собираемся на ДРАКОНА в восемь
<group> Велимир: Хил нужен, идём к дракону
21:15 Вы применили умение «Щит от пламени дракона»
<war> Огнеслав: Отступаем к мосту!
EOF
}
unprepare_folder-search() {
    rm -f "$logs/2026-12-19.log" "$logs/2026-12-20.log"
}

# The folder search: a word typed in lower case, found in two days' logs in any case, the
# second result opened with Enter, its match selected in the view.
scene_folder-search() {
    xdotool key ctrl+shift+f
    type_into_field 'дракон' || return 1
    sleep 0.5
    xdotool key Down Down Return
    shoot folder-search "$main"
}

# A scene that fails (returns false) runs again in a viewer started anew, up to three times.
for scene in $SCENES; do
    if declare -F "prepare_$scene" >/dev/null; then
        "prepare_$scene"
    fi
    for attempt in 1 2 3; do
        start_viewer
        if "scene_$scene"; then
            stop_viewer
            break
        fi
        stop_viewer
        if [ "$attempt" = 3 ]; then
            echo "make_screenshots.sh: scene $scene failed" >&2
            exit 1
        fi
    done
    if declare -F "unprepare_$scene" >/dev/null; then
        "unprepare_$scene"
    fi
done
