#!/usr/bin/env bash
# Runs ddhost under valgrind's memcheck: registration, a dump of every item, method runs, normal
# and aborted, and sessions with the simulated device over HART-IP (upload, write, read, a method
# run, a device that does not answer). Any leak (definite, indirect or possible) or memory error
# fails the check.
#   scripts/leak-check.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
sim=""
trap '[ -n "$sim" ] && kill "$sim" 2>/dev/null; rm -rf "$scratch"' EXIT
export QBX_REGISTRY=$scratch/registry.txt

# check [--status N] ARGS...: ddhost ARGS under memcheck must end with status N (default 0).
check() {
    local expected=0
    if [ "$1" = --status ]; then expected=$2; shift 2; fi
    echo "== valgrind ddhost $*"
    local status=0
    valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=97 \
        "$build/ddhost" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
    if [ "$status" -ne "$expected" ]; then
        cat "$scratch/err" >&2
        echo "leak-check: ddhost $* ended with $status" >&2
        exit 1
    fi
    # memcheck writes nothing at all when it finds nothing.
    if grep -q '^==[0-9]*==' "$scratch/err"; then
        cat "$scratch/err" >&2
        exit 1
    fi
}

check register "$build/QBXORV_Z110a0201.so"
check info
check dump
check dump --set service_index=1 --set linearization_mode=242 --drop variable_array_unit[3]
check run post_edit_V2H2
check --status 9 run post_edit_V2H2 --json --code 145=16 --abort-after-send 1 --abort-methods post_edit_V7H0,__QBX__ResetCCFMethod
check menu root_menu

# start_device ARGS...: the simulated device on a free loopback port (its first line names the
# port); sets $device to its address.
start_device() {
    "$build/ddsim" --port 0 "$@" >"$scratch/ddsim" &
    sim=$!
    for _ in $(seq 100); do grep -q listening "$scratch/ddsim" && break; sleep 0.1; done
    device=hart-ip://127.0.0.1:$(sed -n '1s/.*:\([0-9]*\)$/\1/p' "$scratch/ddsim")
}
stop_device() {
    kill "$sim"
    wait "$sim" 2>/dev/null || true
    sim=""
}

start_device
check --device "$device" upload
check --device "$device" write z_distance 4.25
check --device "$device" read tag
check --device "$device" run post_edit_V2H2
stop_device
start_device --drop 12
check --status 6 --device "$device" --timeout 300 read message  # the device does not answer
stop_device
check unregister "$build/QBXORV_Z110a0201.so"
echo "leak-check: no leak, no error"
