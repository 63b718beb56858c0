#!/usr/bin/env bash
# Builds the state load's fuzz target with clang and runs it under AddressSanitizer, seeded with
# the eight factory programs saved plain, with a locked level and with a held report.
#   tests/fuzz/run.sh [seconds, default 600] [more libFuzzer flags]
# NOLQ_FUZZ_BUILD_DIR: build folder (default build-fuzz); NOLQ_DEPS: the set-up's dependency
# folder (default build/deps, made by scripts/setup.sh).
set -euo pipefail

cd "$(dirname "$0")/../.."
root=$(pwd)
build_dir="${NOLQ_FUZZ_BUILD_DIR:-$root/build-fuzz}"
deps="${NOLQ_DEPS:-$root/build/deps}"
seconds="${1:-600}"
shift || true

command -v clang++ >/dev/null || { echo "clang++ is needed for libFuzzer"; exit 1; }
cmake -S "$root/tests/fuzz" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNOLQ_DEPS="$deps"
cmake --build "$build_dir" --target NOLQStateFuzz

corpus="$build_dir/corpus"
seeds="$build_dir/seeds"
mkdir -p "$corpus"
fuzzer="$build_dir/NOLQStateFuzz"
NOLQ_STATE_FUZZ_SEEDS="$seeds" "$fuzzer" -runs=0 "$seeds" >/dev/null 2>&1

# Blocks up to 8 KiB, several times the largest state; the text bound has its own unit tests.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" "$fuzzer" -max_total_time="$seconds" -max_len=8192 \
    -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build_dir/" "$@" "$corpus" "$seeds"
