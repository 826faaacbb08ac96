#!/usr/bin/env bash
# Times the folder search ("Найти во всех логах") against grep over the same folder: 365 daily
# logs of 1 GB in all, a text typed in lower case that the logs write with a capital.
#
#   bench/folder_bench.sh BUILD_DIR RUNS [PIN...]
#
# BUILD_DIR holds brevolta_folder_bench and generate_corpus (a Release build); PIN is the
# prefix every command runs under (empty, or taskset -c ...), grep and the program alike.
# Each run is a fresh process: the keys go into its window and the time runs until the
# first result is in the window's pixels, and until every match is counted and shown.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: folder_bench.sh BUILD_DIR RUNS [PIN...]}
runs=${2:?usage: folder_bench.sh BUILD_DIR RUNS [PIN...]}
shift 2
pin=("$@")
here=$(cd "$(dirname "$0")" && pwd)

days=365
total=1000000000
typed="ледяная стрела"
written="Ледяная стрела"

folder=$build/bench-corpus/folder-$days
stamp=$folder.stamp
want_stamp="$(sha256sum "$here/generate_corpus.cpp" | cut -d' ' -f1) $days $total"
if [ ! -d "$folder" ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want_stamp" ]; then
    echo "Generating $folder ..."
    rm -rf "$folder" "$stamp"
    mkdir -p "$folder"
    # A log a day of a year, each with its own seed.
    for ((i = 0; i < days; i++)); do
        printf '%s %s\n' "$(date -u -d "2025-01-01 +$i day" +%F)" "$((1000 + i))"
    done | xargs -P 4 -n 2 sh -c '"$0" "$1/$3.log" "$2" "$4" > /dev/null' \
        "$build/generate_corpus" "$folder" "$((total / days))"
    echo "$want_stamp" > "$stamp"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '%s' "$written" | iconv -f UTF-8 -t CP1251 > "$scratch/pattern"
bytes=$(du -cb "$folder"/*.log | tail -n 1 | cut -f1)

# Every timing reads the logs from memory.
cat "$folder"/*.log > /dev/null
cat "$folder"/*.log > /dev/null

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# grep counts the matching lines of each file; its output goes to a file, since with it on
# /dev/null GNU grep stops at the first match.
for ((i = 0; i < 5; i++)); do
    t0=$(now)
    "${pin[@]}" grep -c -F -r -f "$scratch/pattern" "$folder" > "$scratch/counts"
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
done | median > "$scratch/grep"
grep_lines=$(awk -F: '{ s += $NF } END { print s }' "$scratch/counts")

: > "$scratch/runs"
for ((i = 0; i < runs; i++)); do
    if ! QT_QPA_PLATFORM=offscreen "${pin[@]}" "$build/brevolta_folder_bench" --folder "$folder" \
        --text "$typed" >> "$scratch/runs" 2> "$scratch/harness.log"; then
        cat "$scratch/harness.log" >&2
        echo "folder_bench.sh: brevolta_folder_bench failed" >&2
        exit 1
    fi
done

awk -v grep_time="$(cat "$scratch/grep")" -v grep_lines="$grep_lines" -v bytes="$bytes" \
    -v days="$days" -v typed="$typed" -v runs="$runs" '
    function median(name,   n, i, j, t, v) {
        n = count[name]
        for (i = 1; i <= n; i++) v[i] = values[name, i]
        for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    function most(name,   i, m) {
        m = 0
        for (i = 1; i <= count[name]; i++) if (values[name, i] > m) m = values[name, i]
        return m
    }
    $1 == "time" || $1 == "info" { values[$2, ++count[$2]] = $3 }
    END {
        find = median("folder_find")
        printf "Folder: %d daily logs, %.1f MB; \"%s\" typed, %d matches (grep: %d lines); medians of %d fresh processes\n",
               days, bytes / 1e6, typed, median("folder_matches"), grep_lines, runs
        printf "grep -c -F -r (reference): %.1f ms\n", grep_time * 1000
        printf "folder-find: %.1f ms (%.2f × grep); first result on screen %.1f ms; the window waited at most %.1f ms (its own work %.1f ms); memory +%.0f MB\n",
               find * 1000, find / grep_time, median("folder_first") * 1000, most("folder_wait_max") * 1000,
               most("folder_work_max") * 1000, most("folder_peak") / 1e6
        if (median("folder_matches") != grep_lines) {
            print "folder_bench.sh: the search and grep disagree on the count" > "/dev/stderr"
            exit 1
        }
    }' "$scratch/runs"
