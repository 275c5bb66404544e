#!/usr/bin/env bash
# Runs ddhost under valgrind's memcheck: registration, a dump of every item and method runs,
# normal and aborted. Any leak (definite, indirect or possible) or memory error fails the check.
#   scripts/leak-check.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QBX_REGISTRY=$scratch/registry.txt

check() {
    echo "== valgrind ddhost $*"
    valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=97 \
        "$build/ddhost" "$@" >"$scratch/out" 2>"$scratch/err" || {
        status=$?
        cat "$scratch/err" >&2
        echo "leak-check: ddhost $* ended with $status" >&2
        exit 1
    }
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
check run post_edit_V2H2 --code 145=16 --abort-after-send 1 --abort-methods post_edit_V7H0,__QBX__ResetCCFMethod
check menu root_menu
check unregister "$build/QBXORV_Z110a0201.so"
echo "leak-check: no leak, no error"
