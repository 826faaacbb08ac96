#!/usr/bin/env bash
# Times Brevolta's main paths on a generated log against grep over the same file.
#
#   bench/run_bench.sh BUILD_DIR [BIG] [CORES]
#
# BUILD_DIR holds brevolta_bench and generate_corpus (a Release build). BIG=1 uses a 1 GB log
# instead of the 100 MB one. Without CORES the benchmark runs twice: with every core the
# process may use, then pinned to two of them, as on a player's laptop; grep runs pinned the
# same way in each run. CORES=N runs it once, pinned to N cores. Environment: RUNS (default
# 5), STAGES=1 to add the per-stage breakdown (default on for the 100 MB log, off for the big
# one), BENCH_CPUS to pin to other cores than the first. Each pass ends with the folder search
# over 365 daily logs of 1 GB (bench/folder_bench.sh).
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
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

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

    awk -v size="$file_size" -v lines="$lines" -v grep_full="$grep_full" -v grep_devnull="$grep_devnull" \
        -v matching="$matching" -v name="$name" -v runs="$runs" -v title="$title" \
        -v loadavg="$(cut -d' ' -f1-3 /proc/loadavg)" -v summary="$summary" '
    function ratio(t) { return t / grep_full }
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
            split("read filtered render rtf_read view_load paint total", ls, " ")
            for (i = 1; i in ls; i++) {
                k = "stage_load_" ls[i]
                if (k in t) row("load: " ls[i], t[k], k)
            }
            split("read filter render rtf_read view_load paint total", fs, " ")
            for (i = 1; i in fs; i++) {
                k = "stage_filter_" fs[i]
                if (k in t) row("filter: " fs[i], t[k], k)
            }
        }
        if ("follow" in t) {
            print ""
            printf "Follow (one line appended to the shown log, the view at its end; median of %d appends,\n", 4 * runs
            printf "the first %.2f ms; %.2f ms from the write through the file system notice):\n", t["follow_first"] * 1000, t["follow_noticed"] * 1000
            printf "follow: %.2f ms\n", t["follow"] * 1000
        }
        print ""
        printf "load %.2f filter %.2f memory %.2f rest %.2f\n", load, filter, memory, rest > summary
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

# The last line sums the runs up: every core first, then two; memory and rest are the
# larger of the runs.
if [ -z "$cores" ]; then
    read -r _ l1 _ f1 _ m1 _ r1 < "$scratch/summary-all"
    read -r _ l2 _ f2 _ m2 _ r2 < "$scratch/summary-2"
    awk -v l1="$l1" -v f1="$f1" -v m1="$m1" -v r1="$r1" -v l2="$l2" -v f2="$f2" -v m2="$m2" -v r2="$r2" 'BEGIN {
        printf "ratio: load %.2f, filter %.2f, memory %.2f, rest %.2f, load2 %.2f, filter2 %.2f\n",
               l1, f1, (m1 > m2 ? m1 : m2), (r1 > r2 ? r1 : r2), l2, f2 }'
else
    read -r _ l _ f _ m _ r < "$scratch/summary-$cores"
    printf "ratio on %s cores: load %.2f, filter %.2f, memory %.2f, rest %.2f\n" "$cores" "$l" "$f" "$m" "$r"
fi
