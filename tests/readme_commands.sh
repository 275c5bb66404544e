#!/bin/bash
# Runs the ddhost commands of README.md's examples, and of the pages in docs/ beside it, as written,
# as a new user does after `make run`:
# the component registered in the build's registry (as make run does), ddhost from the build folder
# on PATH, no QBX_REGISTRY and a fresh HOME, so ddhost must find the registry next to itself. The
# --device examples talk to ddsim on a free port in place of the port written in README.
# Usage: readme_commands.sh README.md BUILD_DIR
set -u
readme=$1 build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$work"' EXIT

QBX_REGISTRY=$build/registry.txt "$build/ddhost" register > /dev/null || { echo "make run's registration failed"; exit 1; }

"$build/ddsim" --port 0 > "$work/ddsim.log" & sim=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n '1s/^ddsim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/ddsim.log" 2> /dev/null)
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { echo "ddsim did not start"; exit 1; }

# The example lines of the code blocks: "ddhost ..." or "$ ddhost ...". Usage lines (options in
# brackets, placeholders in capitals, descriptions aligned after blanks) and the installed
# package's paths are not examples.
placeholders='\b(FILE|URL|NAME|VAR|VARIABLE|VALUE|METHOD|COMMAND|LIBRARY|OPTIONS|HOST|PORT)\b'
mapfile -t examples < <(for page in "$readme" "$(dirname "$readme")"/docs/*.md; do
        [ -f "$page" ] && awk '/^```/ { inside = !inside; next } inside' "$page"
    done |
    sed -n 's/^\(\$ \)\{0,1\}\(ddhost .*\)$/\2/p' | grep -v '\[' | grep -Ev "$placeholders" | grep -v '/usr/' | grep -v '   ')
if [ "${#examples[@]}" -lt 5 ]; then echo "only ${#examples[@]} examples found in $readme"; exit 1; fi

failed=0
cd "$work"
for example in "${examples[@]}"; do
    command=${example//127.0.0.1:5094/127.0.0.1:$port}
    # diff's exit code 1 says that it found differences, which is what its example shows.
    env -u QBX_REGISTRY -u XDG_CONFIG_HOME HOME="$work" PATH="$build:$PATH" bash -o pipefail -c "$command" > out.txt 2> err.txt
    status=$?
    if [ $status -eq 0 ] || { [ $status -eq 1 ] && [[ $example == *"| diff "* ]] && [ -s out.txt ]; }; then
        echo "ok: $example"
    else
        echo "FAILED (exit $status): $example"; sed 's/^/    /' err.txt | head -n 5
        failed=1
    fi
done
exit $failed
