#!/usr/bin/env bash
# A private PostgreSQL cluster for the fleet's tests and benchmarks, on loopback only.
#   postgres-cluster.sh start DIR   initdb in DIR (an empty folder), start the server on a free port,
#                                   print its URL (postgresql://fleet@127.0.0.1:PORT/postgres)
#   postgres-cluster.sh kill DIR    stop the server at once (as a crash would), keeping the cluster
#   postgres-cluster.sh restart DIR start it again on its port
#   postgres-cluster.sh stop DIR    stop it (immediately) and remove DIR
# PostgreSQL refuses to run as root: run as root, the cluster runs as the user nobody.
set -euo pipefail
command=${1:?start or stop}
dir=${2:?the cluster folder}
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$bin/initdb" ] || { echo "postgres-cluster.sh: no PostgreSQL server found (apt-get install postgresql)" >&2; exit 1; }
as=()
if [ "$(id -u)" = 0 ]; then as=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi

start_server() {
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start \
        -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 ${PG_SERVER_OPTIONS:-}" > /dev/null 2>&1
}

case $command in
start)
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -U fleet --auth=trust --no-locale -E UTF8 > "$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    for attempt in $(seq 20); do
        port=$((20000 + RANDOM % 40000))
        if start_server "$port"; then
            echo "$port" > "$dir/port"
            echo "postgresql://fleet@127.0.0.1:$port/postgres"
            exit 0
        fi
    done
    cat "$dir/server.log" >&2
    exit 1
    ;;
kill)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop > /dev/null
    ;;
restart)
    start_server "$(cat "$dir/port")" || { cat "$dir/server.log" >&2; exit 1; }
    ;;
stop)
    if [ -d "$dir/data" ]; then "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop > /dev/null 2>&1 || true; fi
    rm -rf "$dir"
    ;;
*)
    echo "postgres-cluster.sh: start, kill, restart or stop" >&2
    exit 2
    ;;
esac
