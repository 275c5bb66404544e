#!/usr/bin/env bash
# Memory soak of `ddhost serve` with a device: ddsim (the tank moving), the server connected to it,
# and a client that does what the page does every second (trend, health, the open menu's dynamic
# values, all of them every 30 s) for DURATION seconds. The server's resident memory is sampled
# every 10 s; printed are the samples and the growth after the first minute.
#   scripts/serve-soak.sh [BUILD_DIR] [DURATION]   (defaults: build, 600)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
duration=${2:-600}
work=$(mktemp -d)
trap 'kill $serve $sim 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/ddsim" --port 0 >"$work/sim.out" 2>/dev/null &
sim=$!
until grep -q listening "$work/sim.out" 2>/dev/null; do sleep 0.1; done
device="hart-ip://$(sed -n 's/^ddsim listening on //p' "$work/sim.out")"
"$build/ddhost" --registry "$work/registry.txt" register >/dev/null
"$build/ddhost" --registry "$work/registry.txt" --device "$device" serve --port 0 >"$work/serve.out" 2>/dev/null &
serve=$!
until grep -q serving "$work/serve.out" 2>/dev/null; do sleep 0.1; done
url=$(sed -n 's/^serving on \(http:[^ ]*\).*/\1/p' "$work/serve.out" | head -1)
url=${url%/}
until [ "$(curl -s -o /dev/null -w '%{http_code}' "$url/api/menus/root_menu")" = 200 ]; do sleep 0.2; done

rss() { awk '/^VmRSS:/ {print $2}' "/proc/$serve/status"; }
echo "ddhost serve pid $serve on $url, device $device, $duration s"
echo "seconds rss_kib"
start=$SECONDS
minute=""
next=0
while (( SECONDS - start < duration )); do
    t=$(( SECONDS - start ))
    curl -s -o /dev/null "$url/api/trend"
    curl -s -o /dev/null "$url/api/health"
    if (( t % 30 == 0 )); then which=all; else which=dynamic; fi
    curl -s -o /dev/null "$url/api/menus/SERVICES?refresh=$which"
    if (( t >= next )); then
        r=$(rss)
        echo "$t $r"
        (( t >= 60 )) && [ -z "$minute" ] && minute=$r
        next=$(( next + 10 ))
    fi
    sleep 1
done
end=$(rss)
echo "after the first minute: ${minute:-?} KiB; at the end: $end KiB; growth $(( end - ${minute:-$end} )) KiB"
