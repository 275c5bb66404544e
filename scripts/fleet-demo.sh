#!/usr/bin/env bash
# A fleet of simulated devices watched by one worker on the default store: HART-IP devices and a
# loop of devices behind a pseudo-terminal (ddsim --serial --devices N), a plant file naming them,
# `ddhost fleet run` for a while, then the devices it found.
# The fleet knows a device by its long address; every ddsim has device id 0x01E240 plus its
# polling address, so the demo has one HART-IP device (at 0) and the loop's devices from address 1.
# Usage: fleet-demo.sh BUILD_DIR [SECONDS] [LOOP_DEVICES]
set -euo pipefail
build=$(cd "${1:?the build folder}" && pwd)
seconds=${2:-20} loop=${3:-4}
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
export QBX_REGISTRY=$build/registry.txt
"$build/ddhost" register > /dev/null

# The first line ddsim writes says where it is.
first_line() {
    for _ in $(seq 100); do
        [ -s "$1" ] && { head -n 1 "$1"; return; }
        sleep 0.1
    done
    echo "ddsim did not start: $(cat "$1")" >&2
    exit 1
}

lines=()
"$build/ddsim" --port 0 > "$work/hartip.log" 2>&1 & pids+=($!)
port=$(first_line "$work/hartip.log" | sed -n 's/^ddsim listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p')
lines+=("{\"name\": \"LT-1\", \"url\": \"hart-ip://127.0.0.1:$port\", \"area\": \"tank farm\"}")
if [ "$loop" -gt 0 ]; then
    "$build/ddsim" --serial --devices "$((loop + 1))" --line fast > "$work/loop.log" 2>&1 & pids+=($!)
    pty=$(first_line "$work/loop.log" | sed -n 's/^ddsim on the loop at //p')
    lines+=("{\"name\": \"T-101 loop\", \"url\": \"serial://$pty\", \"addresses\": \"1-$loop\", \"area\": \"pump house\"}")
fi
(IFS=,; echo "{\"lines\": [${lines[*]}]}") > "$work/plant.json"
echo "plant: $(cat "$work/plant.json")"
echo "ddhost fleet run --plant plant.json --seconds $seconds"
"$build/ddhost" fleet run --plant "$work/plant.json" --seconds "$seconds"
"$build/ddhost" fleet devices
