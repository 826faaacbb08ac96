#!/usr/bin/env bash
# Times Brevolta's main paths on a generated log against grep over the same file.
#
#   bench/run_bench.sh BUILD_DIR [BIG] [CORES]
#
# BUILD_DIR holds brevolta, brevolta_bench, player_probe and generate_corpus (a Release
# build). BIG=1 uses a 1 GB log instead of the 100 MB one. Without CORES the benchmark runs
# twice: with every core the process may use, then pinned to two of them, as on a player's
# laptop; grep, the X server and the programs run pinned the same way in each run. CORES=N
# runs it once, pinned to N cores. Environment: RUNS (default 5), STAGES=1 to add the
# per-stage breakdown (default on for the 100 MB log, off for the big one), BENCH_CPUS to pin
# to other cores than the first.
#
# Each run has three parts: the harness (brevolta_bench) drives the main window inside its own
# process on Qt's offscreen platform, for the warm figures and the memory; then the player's
# side: the real executable, a new process for every sample, on an X server of its own, clicked
# and typed at with real X events and timed by what the server shows (bench/player_probe.cpp);
# then the folder search over 365 daily logs of 1 GB (bench/folder_bench.sh).
set -euo pipefail
export LC_ALL=C

build=${1:?usage: run_bench.sh BUILD_DIR [BIG] [CORES]}
big=${2:-0}
cores=${3:-}
runs=${RUNS:-5}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

if [ "$big" = 1 ]; then
    size=1000000000
    name=brevolta-1GB.log
    stages=${STAGES:-0}
else
    size=100000000
    name=brevolta-100MB.log
    stages=${STAGES:-1}
fi
if [ "$runs" -lt 5 ]; then
    runs=5
fi

# The CPUs this process may run on, one number a line.
allowed_cpus() {
    taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | awk -F- '
        NF == 1 { print $1 }
        NF == 2 { for (c = $1; c <= $2; c++) print c }'
}
# The first N of them, as a list for taskset -c; BENCH_CPUS (a taskset list of N CPUs) picks
# others, on a machine whose first cores are busy with other work.
first_cpus() {
    if [ -n "${BENCH_CPUS:-}" ]; then
        echo "$BENCH_CPUS"
        return
    fi
    local list
    list=$(allowed_cpus | head -n "$1" | paste -sd, -)
    if [ "$(echo "$list" | tr ',' '\n' | wc -l)" -lt "$1" ]; then
        echo "run_bench.sh: only $(allowed_cpus | wc -l) cores available, $1 asked for" >&2
        exit 2
    fi
    echo "$list"
}
case "$cores" in
    '') passes="all 2" ;;
    *[!0-9]* | 0) echo "run_bench.sh: CORES must be a positive number" >&2; exit 2 ;;
    *) passes=$cores ;;
esac
# Checked before the long part starts.
for pass in $passes; do
    [ "$pass" = all ] || first_cpus "$pass" > /dev/null
done

corpus_dir=$build/bench-corpus
corpus=$corpus_dir/$name
stamp=$corpus.stamp
mkdir -p "$corpus_dir"

# The corpus is made again only when it is missing or the generator's source changed.
want_stamp="$(sha256sum "$here/generate_corpus.cpp" | cut -d' ' -f1) $size"
if [ ! -f "$corpus" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want_stamp" ]; then
    echo "Generating $corpus ..."
    rm -f "$stamp"
    "$build/generate_corpus" "$corpus" "$size"
    echo "$want_stamp" > "$stamp"
fi
file_size=$(stat -c %s "$corpus")
lines=$(wc -l < "$corpus")

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d)
fi
scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- The player's side ----------------------------------------------------------------------
# The real executable in a program folder of its own, with a config.ini that names the log
# folder, on an X server of its own (Xvfb without a window manager, whose work would be part
# of every figure); glogg, another log viewer, started the same way for the cold start.
# Where the controls are in the default layout, in the window's own coordinates (as the
# end-to-end tests click them): the second row of the file tree, the message view's text.
readonly kFirstRow=60,350
readonly kSecondRow=60,364
readonly kViewText=400,300
readonly kViewArea=133,41,742,607

program=$scratch/program
mkdir -p "$program"
cp "$build/brevolta" "$program/"
# The log's folder for the first click: a small log in the first row, the corpus in the
# second; for follow, a copy of the corpus alone, which the probe appends to.
first_logs=$scratch/first-logs
follow_logs=$scratch/follow-logs
mkdir -p "$first_logs" "$follow_logs"
printf '<say> a short log\r\n' > "$first_logs/a-short.log"
ln "$corpus" "$first_logs/$name" 2>/dev/null || cp "$corpus" "$first_logs/$name"
cp "$corpus" "$follow_logs/$name"
have_glogg=0
if command -v glogg > /dev/null; then
    have_glogg=1
fi

# Starts the X server under the given prefix (empty, or taskset); sets display. The server
# chooses its display itself (-displayfd) and writes the number once it accepts connections.
start_x_server() {
    "$@" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$scratch/display" \
        > "$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=""
    local i
    for ((i = 0; i < 400; i++)); do
        if grep -qx '[0-9][0-9]*' "$scratch/display" 2> /dev/null; then
            display=:$(cat "$scratch/display")
            return
        fi
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.05
    done
    cat "$scratch/xvfb.log" >&2
    echo "run_bench.sh: the X server did not start" >&2
    exit 1
}
stop_x_server() {
    kill "$xvfb_pid" 2> /dev/null || true
    wait "$xvfb_pid" 2> /dev/null || true
    xvfb_pid=""
}

# A fresh start of the viewer: config.ini naming the log folder (and more lines for [txt]),
# an empty runtime folder, no session bus; then the probe runs it with the given arguments.
# Its records go to stdout, each after the given word.
run_probe() {
    local prefix=$1 logs=$2 txt=$3
    shift 3
    rm -rf "$program/run" "$program/config.ini"
    mkdir -m 700 "$program/run"
    printf '[Form]\r\nPathDir_log=%s/\r\n[txt]\r\n%b' "$logs" "$txt" > "$program/config.ini"
    if ! "${pin[@]}" env -u QT_QPA_PLATFORM -u SESSION_MANAGER LC_ALL=C.UTF-8 DISPLAY="$display" \
        XDG_RUNTIME_DIR="$program/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$program/no-bus" \
        "$build/player_probe" "$@" > "$scratch/probe.out" 2> "$scratch/probe.log"; then
        cat "$scratch/probe.log" >&2
        echo "run_bench.sh: player_probe $1 failed" >&2
        exit 1
    fi
    sed "s/^/$prefix /" "$scratch/probe.out"
}

# glogg's cold start, with a home of its own so that no earlier session is restored.
run_glogg() {
    rm -rf "$scratch/glogg-home"
    mkdir -p "$scratch/glogg-home"
    if ! "${pin[@]}" env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 DISPLAY="$display" \
        HOME="$scratch/glogg-home" XDG_CONFIG_HOME="$scratch/glogg-home/.config" \
        XDG_RUNTIME_DIR="$scratch/glogg-home" \
        "$build/player_probe" start -- glogg > "$scratch/probe.out" 2> "$scratch/probe.log"; then
        cat "$scratch/probe.log" >&2
        echo "run_bench.sh: glogg did not start" >&2
        exit 1
    fi
    sed "s/^/glogg_start /" "$scratch/probe.out"
}

# The player's figures, as records for the report: a new process per sample.
run_player() {
    local i
    start_x_server "${pin[@]}"
    for ((i = 0; i < runs; i++)); do
        run_probe player_first "$first_logs" "" first --at "$kSecondRow" --view "$kViewArea" \
            -- "$program/brevolta"
    done
    run_probe player_follow "$follow_logs" 'follow_log=1\r\n' follow --at "$kFirstRow" \
        --view "$kViewArea" --focus "$kViewText" --append "$follow_logs/$name" \
        --appends $((4 * runs)) -- "$program/brevolta"
    for ((i = 0; i < runs; i++)); do
        run_probe player_start "$first_logs" "" start -- "$program/brevolta"
        if [ "$have_glogg" = 1 ]; then
            run_glogg
        fi
    done
    stop_x_server
}

# One run of the whole benchmark, with every command under the given prefix (empty, or
# taskset); its figures go to stdout, its summary values to the file named last.
run_pass() {
    local title=$1 summary=$2
    shift 2
    local pin=("$@")

    # Warm the page cache, so every timing reads the file from memory.
    cat "$corpus" > /dev/null
    cat "$corpus" > /dev/null

    # grep with its output on /dev/null stops at the first match (GNU grep treats that as
    # -q), so that form alone says nothing about a pass over the file. It is shown, and the
    # reference is the same search counting every matching line, which reads the whole file.
    time_grep() {
        local i t0 t1
        for ((i = 0; i < 5; i++)); do
            t0=$(now)
            "${pin[@]}" "$@"
            t1=$(now)
            awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
        done | median
    }
    local grep_devnull grep_full matching
    grep_devnull=$(time_grep sh -c 'LC_ALL=C grep -F -e "<clan>" -e "<say>" "$0" > /dev/null' "$corpus")
    grep_full=$(time_grep sh -c 'LC_ALL=C grep -c -F -e "<clan>" -e "<say>" "$0" > "$1"' "$corpus" "$scratch/count")
    matching=$(cat "$scratch/count")

    local results=$scratch/results
    : > "$results"
    # The harness's own messages (Qt's platform notes) are shown only when it fails.
    run_harness() {
        if ! QT_QPA_PLATFORM=offscreen "${pin[@]}" "$build/brevolta_bench" --file "$corpus" \
            --runs "$runs" --mode "$1" >> "$results" 2> "$scratch/harness.log"; then
            cat "$scratch/harness.log" >&2
            echo "run_bench.sh: brevolta_bench --mode $1 failed" >&2
            exit 1
        fi
    }
    run_harness window
    run_harness follow
    if [ "$stages" = 1 ]; then
        run_harness stages
    fi
    run_player >> "$results"

    awk -v size="$file_size" -v lines="$lines" -v grep_full="$grep_full" -v grep_devnull="$grep_devnull" \
        -v matching="$matching" -v name="$name" -v runs="$runs" -v title="$title" \
        -v loadavg="$(cut -d' ' -f1-3 /proc/loadavg)" -v summary="$summary" '
    function ratio(t) { return t / grep_full }
    # The median and the largest of v[1..n] (mawk has no sort of its own).
    function sortList(v, n,    i, j, x) {
        for (i = 2; i <= n; i++) {
            x = v[i]
            for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]
            v[j + 1] = x
        }
    }
    function med(v, n) { sortList(v, n); return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    function row(label, t, peakName) {
        printf "  %-44s %9.1f ms %9.0f MB/s %7.2f x grep", label, t * 1000, size / 1e6 / t, ratio(t)
        if (peakName in m && "baseline" in m) {
            printf "   peak +%4.0f MB (%.2f x)", (m[peakName] - m["baseline"]) / 1e6, (m[peakName] - m["baseline"]) / size
        } else if (peakName in m) {
            printf "   peak +%4.0f MB", m[peakName] / 1e6
        }
        printf "\n"
    }
    $1 == "time" { t[$2] = $3 }
    $1 == "scroll" { s[$2] = $3 }
    $1 == "memory" { m[$2] = $3 }
    $1 == "info" { for (i = 2; i < NF; i += 2) info[$i] = $(i + 1) }
    $1 == "player_first" && $2 == "first" { nf++; first[nf] = $3; firstUser[nf] = $4; firstSys[nf] = $5; firstList = firstList sprintf(" %.0f", $3 * 1000) }
    $1 == "player_follow" && $2 == "follow" { nw++; follow[nw] = $3 }
    $1 == "player_start" && $2 == "mapped" { ns++; start[ns] = $3 }
    $1 == "glogg_start" && $2 == "mapped" { ng++; glogg[ng] = $3 }
    END {
        printf "== %s (load average %s)\n", title, loadavg
        printf "Log: %s, %.1f MB, %d lines; medians of %d runs\n", name, size / 1e6, lines, runs
        printf "grep -F -e <clan> -e <say> FILE > /dev/null: %.1f ms (stops at the first match)\n", grep_devnull * 1000
        printf "grep -c -F -e <clan> -e <say> FILE (reference): %.1f ms, %d matching lines, %.0f MB/s\n",
               grep_full * 1000, matching, size / 1e6 / grep_full
        print ""
        print "Paths (call to the view painted):"
        split("file_chosen:a file chosen in the tree (TV_logsChange),f2_whole:F2 on the whole file,category_two_on:a category action, two categories on,f2_filtered:F2 on a filtered view,filter_clear:Filter_clear on a filtered view", paths, ",")
        load = 0; filter = 0
        for (i = 1; i in paths; i++) {
            split(paths[i], kv, ":")
            if (kv[1] in t) {
                row(kv[2], t[kv[1]], "peak_" kv[1])
                if (kv[1] == "category_two_on") {
                    filter = ratio(t[kv[1]])
                } else if (ratio(t[kv[1]]) > load) {
                    load = ratio(t[kv[1]])
                }
            }
        }
        print ""
        print "Scrolling (key event and repaint; the median of the runs at each place, worst place):"
        for (k in s) {
            if (k ~ /_worst$/) {
                printf "  %-44s %9.2f ms %s\n", k, s[k] * 1000, (s[k] < 0.016 ? "(one frame)" : "(OVER one frame)")
            }
        }
        if ("find" in t) {
            print ""
            printf "find: %.1f ms (every match of a word counted in the view, %d matches; longest wait of the window %.1f ms)\n", t["find"] * 1000, info["find_matches"], info["find_slice_max"] * 1000
            if ("find_letter_peak" in m) {
                printf "find, one letter: %d matches, peak +%.1f MB (%.3f x the file), kept +%.1f MB (%.3f x) while the bar is open\n", info["find_letter_matches"], m["find_letter_peak"] / 1e6, m["find_letter_peak"] / size, m["find_letter_kept"] / 1e6, m["find_letter_kept"] / size
            }
        }
        memory = 0; rest = 0
        if ("peak" in m && "baseline" in m) {
            memory = (m["peak"] - m["baseline"]) / size
            print ""
            printf "Memory: baseline %.1f MB, peak %.1f MB, beyond the empty program %.1f MB = %.2f x the file\n",
                   m["baseline"] / 1e6, m["peak"] / 1e6, (m["peak"] - m["baseline"]) / 1e6, memory
        }
        if ("rest" in m && "baseline" in m) {
            rest = (m["rest"] - m["baseline"]) / size
            printf "Resident while the whole file is shown and nothing runs: %.1f MB beyond the empty program = %.2f x the file\n",
                   (m["rest"] - m["baseline"]) / 1e6, rest
        }
        staged = 0
        for (k in t) {
            if (k ~ /^stage_/) {
                staged = 1
            }
        }
        if (staged) {
            print ""
            print "Stages of Load_log and ApplyFilters (core and view called directly, in the order"
            print "and with the buffers of the main window; peaks beyond the view alone):"
            split("read filtered render view_load paint total", ls, " ")
            for (i = 1; i in ls; i++) {
                k = "stage_load_" ls[i]
                if (k in t) row("load: " ls[i], t[k], k)
            }
            split("read filter render view_load paint total", fs, " ")
            for (i = 1; i in fs; i++) {
                k = "stage_filter_" fs[i]
                if (k in t) row("filter: " fs[i], t[k], k)
            }
        }
        print ""
        print "The player'"'"'s side (the real executable, a new process for every sample, on an X server"
        print "of its own: real clicks and keys, timed by what the server shows):"
        firstWorst = 0
        if (nf > 0) {
            firstMedian = med(first, nf)
            firstWorst = first[nf] / grep_full
            printf "first: %.1f ms (%.2f x grep)", firstMedian * 1000, firstMedian / grep_full
            if ("file_chosen" in t) {
                printf "   warm, a file chosen again inside one process: %.1f ms (%.2f x grep)", t["file_chosen"] * 1000, ratio(t["file_chosen"])
            }
            printf "\n"
            printf "  a file clicked in the tree right after start, to the view painted and the program idle;\n"
            printf "  samples%s ms, the slowest %.2f x grep; processor time %.0f ms user, %.0f ms kernel (medians)\n",
                   firstList, firstWorst, med(firstUser, nf) * 1000, med(firstSys, nf) * 1000
        }
        followMedian = 0
        if (nw > 0) {
            followMedian = med(follow, nw)
            printf "follow: %.1f ms\n", followMedian * 1000
            printf "  a line appended by another process to the shown log (Follow on, the view at its end),\n"
            printf "  from its write(2) returning to the line'"'"'s pixels on the server; median of %d, the slowest %.1f ms\n",
                   nw, follow[nw] * 1000
        }
        if ("follow_offscreen" in t) {
            printf "  offscreen, inside one process: %.2f ms from the write to the view painted (the program'"'"'s own work %.2f ms)\n",
                   t["follow_offscreen"] * 1000, t["follow_work"] * 1000
        }
        startRatio = 0
        if (ns > 0) {
            startMedian = med(start, ns)
            if (ng > 0) {
                gloggMedian = med(glogg, ng)
                startRatio = startMedian / gloggMedian
                printf "start: %.1f ms (glogg %.1f ms, %.2f x)\n", startMedian * 1000, gloggMedian * 1000, startRatio
            } else {
                printf "start: %.1f ms (glogg is not installed)\n", startMedian * 1000
            }
            printf "  exec to the main window mapped, median of %d\n", ns
        }
        print ""
        printf "load %.2f\nfilter %.2f\nmemory %.2f\nrest %.2f\n", load, filter, memory, rest > summary
        printf "first %.2f\nfollow %.1f\nstart %.2f\n", firstWorst, followMedian * 1000, startRatio > summary
    }' "$results"

    # The folder search, over a folder of daily logs of its own, pinned the same way.
    "$here/folder_bench.sh" "$build" "$runs" "${pin[@]}"
}

for pass in $passes; do
    if [ "$pass" = all ]; then
        run_pass "every core ($(allowed_cpus | wc -l))" "$scratch/summary-all"
    else
        cpus=$(first_cpus "$pass")
        run_pass "pinned to $pass cores (taskset -c $cpus)" "$scratch/summary-$pass" taskset -c "$cpus"
    fi
    echo
done

# The last line sums the runs up from their summaries ("name value" lines): every core first,
# then two cores (the names ending in 2); memory, rest and follow are the larger of the runs,
# start the run with every core.
if [ -z "$cores" ]; then
    awk 'FNR == 1 { run++ } { v[run, $1] = $2 }
    function larger(k) { return v[1, k] > v[2, k] ? v[1, k] : v[2, k] }
    END {
        printf "ratio: load %.2f, filter %.2f, memory %.2f, rest %.2f, load2 %.2f, filter2 %.2f, ",
               v[1, "load"], v[1, "filter"], larger("memory"), larger("rest"), v[2, "load"], v[2, "filter"]
        printf "first %.2f, first2 %.2f, follow %.1f, start %.2f\n",
               v[1, "first"], v[2, "first"], larger("follow"), v[1, "start"]
    }' "$scratch/summary-all" "$scratch/summary-2"
else
    awk -v cores="$cores" '{ v[$1] = $2 } END {
        printf "ratio on %s cores: load %.2f, filter %.2f, memory %.2f, rest %.2f, ", cores, v["load"], v["filter"], v["memory"], v["rest"]
        printf "first %.2f, follow %.1f, start %.2f\n", v["first"], v["follow"], v["start"]
    }' "$scratch/summary-$cores"
fi
