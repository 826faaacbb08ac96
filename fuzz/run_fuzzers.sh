#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each one for a bounded time.
#
#   fuzz/run_fuzzers.sh [--short] [BUILD_DIR]      (BUILD_DIR defaults to build-fuzz)
#
# Normal run: each target fuzzes for FUZZ_SECONDS (default 60), keeping what it learns in
# BUILD_DIR/corpus/<target> for the next run. --short: each target first replays its seed
# corpus, then fuzzes for 10 seconds from the seeds alone. FUZZ_TARGETS picks some targets.
# Exits non-zero when any target crashes, leaks, hangs or breaks one of its properties; the
# input that did it is kept in BUILD_DIR/artifacts/<target>/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
short=0
if [[ ${1:-} == --short ]]; then
    short=1
    shift
fi
build=${1:-build-fuzz}
[[ $build == /* ]] || build=$root/$build
if ((short)); then
    seconds=10
else
    seconds=${FUZZ_SECONDS:-60}
fi
targets=${FUZZ_TARGETS:-fuzz_line_list fuzz_str_to_int fuzz_profile_ini fuzz_rtf_reader fuzz_render_roundtrip}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++-14}" -DBREVOLTA_FUZZ=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzz_all

# Inputs longer than a few pages find nothing new and only slow each run down.
max_len() {
    case $1 in
        fuzz_str_to_int) echo 64 ;;
        fuzz_profile_ini) echo 4096 ;;
        fuzz_rtf_reader) echo 16384 ;;
        *) echo 8192 ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in $targets; do
    binary=$build/$target
    seeds=$root/fuzz/corpus/$target
    artifacts=$build/artifacts/$target/
    mkdir -p "$artifacts" "$build/logs"
    log=$build/logs/$target.log
    options=(-max_len="$(max_len "$target")" -timeout=10 -rss_limit_mb=2048
        -artifact_prefix="$artifacts" -print_final_stats=1)
    if [[ -f $root/fuzz/$target.dict ]]; then
        options+=(-dict="$root/fuzz/$target.dict")
    fi

    echo "== $target: ${seconds}s"
    status=0
    if ((short)); then
        # Every seed once, unchanged, then fuzzing from the seeds in a corpus of this run only.
        if [[ -d $seeds ]] && compgen -G "$seeds/*" >/dev/null; then
            "$binary" "${options[@]}" "$seeds"/* >"$log" 2>&1 || status=$?
        fi
        if ((status == 0)); then
            work=$(mktemp -d)
            "$binary" "${options[@]}" -max_total_time="$seconds" "$work" "$seeds" \
                >>"$log" 2>&1 || status=$?
            rm -rf "$work"
        fi
    else
        work=$build/corpus/$target
        mkdir -p "$work" "$seeds"
        "$binary" "${options[@]}" -max_total_time="$seconds" "$work" "$seeds" \
            >"$log" 2>&1 || status=$?
    fi

    if ((status != 0)); then
        failed+=("$target")
        echo "!! $target failed (exit $status); log: $log; inputs: $artifacts"
        grep -E 'ERROR|property failed|runtime error|Test unit written|SUMMARY' "$log" | head -20 || true
    else
        grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -2 || true
    fi
done

count=$(wc -w <<<"$targets")
if ((${#failed[@]} > 0)); then
    echo "fuzz targets failing: ${failed[*]} (${#failed[@]} of $count)"
    exit 1
fi
echo "fuzz targets clean: $count of $count"
