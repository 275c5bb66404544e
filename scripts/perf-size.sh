#!/bin/sh
# Size of the component library as shipped: a stripped copy, with its largest sections.
# usage: perf-size.sh [BUILD_DIR]
set -eu
build=${1:-$(dirname "$0")/../build-bench}
lib="$build/QBXORV_Z110a0201.so"
[ -f "$lib" ] || { echo "perf-size: $lib not found (build it first, e.g. make bench)" >&2; exit 1; }
copy=$(mktemp /tmp/qbx-size-XXXXXX.so)
trap 'rm -f "$copy"' EXIT
cp "$lib" "$copy"
strip "$copy"
built=$(stat -c %s "$lib")
stripped=$(stat -c %s "$copy")
echo "component library as built: $built bytes (debug info included)"
echo "largest sections of the stripped copy:"
size -A "$copy" | awk 'NR > 2 && $2 > 0 && $1 != "Total" { print }' | sort -k2 -n -r | head -6 | awk '{ printf "  %-16s %9d\n", $1, $2 }'
echo "exported dynamic symbols: $(nm -D --defined-only "$copy" | wc -l)"
awk -v s="$stripped" 'BEGIN { printf "component library stripped: %d bytes (%.1f KiB, limit 1024 KiB): %s\n", s, s / 1024, s < 1048576 ? "under" : "OVER" }'
