#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each for a bounded time: fuzz_datamodel from the seed corpus in fuzz/corpus, fuzz_device_replies
# (arbitrary replies of a device) from scratch. New inputs go to build-fuzz/corpus*; a finding
# leaves its input in build-fuzz/ and fails the run.
#   scripts/fuzz.sh [SECONDS]   (default: 60, for each target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER="${FUZZ_CXX:-clang++}" >/dev/null
cmake --build build-fuzz -j"$jobs"
mkdir -p build-fuzz/corpus build-fuzz/corpus-device
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -timeout: one input taking longer than 10 s counts as a hang.
build-fuzz/fuzz_datamodel -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ build-fuzz/corpus fuzz/corpus
build-fuzz/fuzz_device_replies -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/device- build-fuzz/corpus-device
