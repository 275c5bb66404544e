#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on) and
# runs every one of them; then builds the concurrency tests with the component's layers, the
# in-memory host and serve's host under ThreadSanitizer and runs them.
#   scripts/sanitize.sh [asan|tsan|all]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Any report fails the run: UBSan stops at the first finding, LeakSanitizer checks at every exit
# (ddhost, run by the tests, included).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# GCC's maybe-uninitialized analysis gives false reports inside libstdc++ (std::function in
# std::regex) once the code is instrumented; every other warning stays an error. -O1 -g1 builds in
# less than half the time of -O2 -g and still gives file and line in every report.
sanitizer_flags=-Wno-maybe-uninitialized
optimize=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

asan() {
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
    cmake -S . -B build-asan "${optimize[@]}" -DQBX_SANITIZE=address,undefined -DQBX_WERROR=ON \
        -DCMAKE_CXX_FLAGS="$sanitizer_flags" >/dev/null
    cmake --build build-asan -j"$jobs" --target unit_tests
    # The one test that starts ddsim with only 16 file descriptors stays out: the sanitizer
    # runtimes need descriptors of their own, and once they are exhausted UBSan misreads a vptr
    # inside std::thread (a report about the runtime, not about ddsim).
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -E 'ConnectionsBeyondTheFileLimit'
}

# Only the libraries and the concurrency tests (threads_test: hosts on several threads, serve's
# host) are built with ThreadSanitizer: the other tests run on one thread and are covered by the
# run above.
tsan() {
    echo "== ThreadSanitizer: hosts on several threads"
    cmake -S . -B build-tsan "${optimize[@]}" -DQBX_SANITIZE=thread -DQBX_WERROR=ON \
        -DCMAKE_CXX_FLAGS="$sanitizer_flags" >/dev/null
    cmake --build build-tsan -j"$jobs" --target threads_test
    build-tsan/threads_test
}

case $what in
    asan) asan ;;
    tsan) tsan ;;
    all) asan && tsan ;;
    *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;;
esac
