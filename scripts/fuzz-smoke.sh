#!/usr/bin/env bash
# Short fuzzing run of the scene file reader: builds the libFuzzer target with
# clang in build-fuzz and runs it for a fixed number of inputs (at most 60 s),
# seeded with the scene file fixtures. Fails on any crash, hang (10 s per
# input) or sanitizer report. The random seed is fixed so that a red run can be
# repeated; FUZZ_SEED=0 picks a new one, FUZZ_RUNS and FUZZ_SECONDS change the
# length of the run, FUZZ_BUILD the build folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
runs="${FUZZ_RUNS:-100000}"
seed="${FUZZ_SEED:-1}"

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DORBILOOM_FUZZ=ON -DORBILOOM_TESTS=OFF -DORBILOOM_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_scenefile

corpus="$(mktemp -d)"
log="$build/fuzz-smoke.log"
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/data/scenefile/* "$corpus"/

# The program's own log lines are closed off (close_fd_mask); libFuzzer and
# the sanitizers still report on their own descriptor.
if ! "$build/fuzz/fuzz_scenefile" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-smoke: the scene file reader failed; see $log and the crash file in $build" >&2
    exit 1
fi
grep -E "^(Done|stat::number_of_executed_units)" "$log" || true
echo "fuzz-smoke: no crash, hang or sanitizer report (seed $seed)"
