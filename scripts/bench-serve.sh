#!/usr/bin/env bash
# Load on stockloc serve, as root: builds (Release), starts a private PostgreSQL with the
# sample data set, starts the service on it, and measures /v1/check-order with wrk at 1, 8, 64
# and 256 concurrent clients (throughput, p50 and p99 latency, errors, every answer compared
# with the one the same order gives alone); checks the same orders with the CLI's list for
# comparison; then restarts PostgreSQL under load and counts what was answered before, while
# it was down and after. Writes bench/results/serve.md and serve.csv (a row per run:
# clients, requests per second, p50 and p99 in ms, errors, answers unlike the serial one).
#
# Settings (environment): STOCKLOC_BENCH_PG_PORT (25474), STOCKLOC_BENCH_SERVE_PORT (28080),
# STOCKLOC_BENCH_SECONDS (seconds per wrk run, 10), STOCKLOC_BENCH_CONNECTIONS (the pool, 16),
# STOCKLOC_BENCH_CLIENTS (the concurrent clients of the runs, "1 8 64 256"),
# STOCKLOC_BENCH_WORK (/tmp/stockloc-bench-serve), STOCKLOC_BENCH_RESULTS (bench/results),
# STOCKLOC_BENCH_SERVE_CLI_ORDERS (orders of the CLI's list, 20000; 0: not run),
# STOCKLOC_BENCH_BUILD (0: use the build scripts/bench.sh made).
#
# scripts/bench.sh runs it on its own data sets: STOCKLOC_BENCH_SERVE_CONNECT (the database;
# no private server, no restart), STOCKLOC_BENCH_SERVE_ORDERS (a file of the order numbers to
# ask, in turn), STOCKLOC_BENCH_SERVE_EMPLOYEE (the employee registration of the requests,
# MAT-A on the sample data set, none on another), STOCKLOC_BENCH_SERVE_TITLE (what the data
# is, for the report).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${STOCKLOC_BENCH_WORK:-/tmp/stockloc-bench-serve}
pg_port=${STOCKLOC_BENCH_PG_PORT:-25474}
serve_port=${STOCKLOC_BENCH_SERVE_PORT:-28080}
seconds=${STOCKLOC_BENCH_SECONDS:-10}
pool=${STOCKLOC_BENCH_CONNECTIONS:-16}
results=${STOCKLOC_BENCH_RESULTS:-$root/bench/results}
clients_list=${STOCKLOC_BENCH_CLIENTS:-"1 8 64 256"}
cli_orders=${STOCKLOC_BENCH_SERVE_CLI_ORDERS:-20000}
own_server=1
[[ -z ${STOCKLOC_BENCH_SERVE_CONNECT:-} ]] || own_server=0
# shellcheck source=scripts/postgres-bin.sh
source "$root/scripts/postgres-bin.sh"
pg_bin=$(postgres_bin)

log() { echo "bench-serve: $*" >&2; }

if [[ ${STOCKLOC_BENCH_BUILD:-1} != 0 ]]; then
    scripts/install-deps.sh
    log "building into $build"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCKLOC_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(($(nproc) < 8 ? $(nproc) : 8))" --target stockloc STKAVAIL LOCOCCUP \
        RSVCHECK NUMPARSE SQLNOTE AUXPROGA AUXPROGB AUXPROGC >/dev/null 2>&1
fi
stockloc=$build/stockloc

rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
service_pid=
cleanup() {
    [[ -n $service_pid ]] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    [[ $own_server == 0 ]] || "$root/scripts/pg-server.sh" stop "$work/pg" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [[ $own_server == 1 ]]; then
    scripts/pg-server.sh start "$work/pg" "$pg_port" >/dev/null
    connect="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=postgres"
    "$stockloc" db init --sample --connect "$connect" >/dev/null
    seq 1 16 >"$work/orders.txt"
    employee=${STOCKLOC_BENCH_SERVE_EMPLOYEE-MAT-A}
    title="PostgreSQL $("$pg_bin/postgres" --version | awk '{print $3}') on 127.0.0.1, the sample data set"
else
    connect=$STOCKLOC_BENCH_SERVE_CONNECT
    cp "$STOCKLOC_BENCH_SERVE_ORDERS" "$work/orders.txt"
    employee=${STOCKLOC_BENCH_SERVE_EMPLOYEE-}
    title=${STOCKLOC_BENCH_SERVE_TITLE:-the database given}
fi
employee_option=()
[[ -z $employee ]] || employee_option=(--employee-registration "$employee")

# The answer of every order asked alone, with the request the load sends.
expected=$({ "$stockloc" check-order --orders "$work/orders.txt" "${employee_option[@]}" \
    --json --connect "$connect" || true; } | sed -n 's/.*"order_number":"\([0-9]*\)".*"return_code":"\([0-9]*\)".*/\1=\2/p' |
    sort -u | paste -sd, -)
log "serial answers: $expected"

"$stockloc" serve --listen "127.0.0.1:$serve_port" --connections "$pool" --max-requests 512 \
    --connect "$connect" >"$work/serve.log" 2>&1 &
service_pid=$!
for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$serve_port/readyz" >/dev/null && break
    sleep 0.1
done

report=$work/serve.md
{
    echo "# stockloc serve under load"
    echo
    echo "$title; a pool of"
    echo "$pool connections; wrk for $seconds s per run, every answer compared with the same order asked alone."
    echo "$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))') cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'); $(date -u +%Y-%m-%d)."
    echo
    echo "| clients | requests/s | p50 | p99 | errors (socket, non-200, timeouts) | answers unlike the serial answer |"
    echo "|---|---|---|---|---|---|"
} >"$report"
echo "clients,requests_per_s,p50_ms,p99_ms,errors,mismatches,answers" >"$work/serve.csv"

# wrk's latency in ms (it prints us, ms or s).
ms() { awk -v t="$1" 'BEGIN { u = t; sub(/[a-z]+$/, "", u); f = t ~ /us$/ ? 0.001 : t ~ /ms$/ ? 1 : 1000; printf "%.3f", u * f }'; }

for clients in $clients_list; do
    threads=$((clients < 8 ? clients : 8))
    log "wrk: $clients clients"
    EXPECTED=$expected EMPLOYEE=$employee wrk -t"$threads" -c"$clients" -d"${seconds}s" --timeout 10s --latency \
        -s bench/serve/check_order.lua "http://127.0.0.1:$serve_port" >"$work/wrk-$clients.txt" 2>&1
    rate=$(awk '/^Requests\/sec/ {print $2}' "$work/wrk-$clients.txt")
    p50=$(awk '$1 == "50%" {print $2}' "$work/wrk-$clients.txt")
    p99=$(awk '$1 == "99%" {print $2}' "$work/wrk-$clients.txt")
    socket=$(awk '/Socket errors/ {gsub(",", ""); print $4 + $6 + $8 + $10}' "$work/wrk-$clients.txt")
    timeouts=$(awk '/Socket errors/ {gsub(",", ""); print $10}' "$work/wrk-$clients.txt")
    read -r _ answers _ mismatches _ non200 < <(grep '^answers' "$work/wrk-$clients.txt")
    echo "| $clients | ${rate%.*} | $p50 | $p99 | ${socket:-0}, $non200, ${timeouts:-0} | $mismatches of $answers |" >>"$report"
    echo "$clients,$rate,$(ms "$p50"),$(ms "$p99"),$((${socket:-0} + non200)),$mismatches,$answers" >>"$work/serve.csv"
done

# The same orders through the CLI's list, in one process.
count=$cli_orders
if [[ $count -gt 0 ]]; then
    awk -v n="$count" '{ o[m++] = $1 } END { for (i = 0; i < n; i++) print o[i % m] }' "$work/orders.txt" >"$work/many.txt"
    jobs_option=()
    if "$stockloc" check-order --help | grep -q -- '--jobs'; then jobs_option=(--jobs 64); fi
    start=$(date +%s.%N)
    "$stockloc" check-order --orders "$work/many.txt" "${employee_option[@]}" "${jobs_option[@]}" \
        --connect "$connect" >/dev/null || true
    finish=$(date +%s.%N)
    cli_rate=$(echo "$count / ($finish - $start)" | bc -l)
    {
        echo
        printf 'The CLI, %d orders in one list (%s): %.0f orders/s.\n' "$count" \
            "${jobs_option[*]:-one at a time}" "$cli_rate"
    } >>"$report"
fi

if [[ $own_server == 1 ]]; then
    log "PostgreSQL restart under load"
    {
        echo
        echo "## PostgreSQL restarted under load (8 clients, 20 s; stopped at 5 s, started 3 s later)"
        echo
        echo '```'
        bench/serve/restart_load.py "$serve_port" 8 20 5 3 \
            "$root/scripts/pg-server.sh stop $work/pg" "$root/scripts/pg-server.sh start $work/pg $pg_port"
        echo '```'
        echo
        echo "After the restart: $(curl -s "http://127.0.0.1:$serve_port/metrics" | grep '^stockloc_pool_reconnects_total')"
    } >>"$report"
fi

mkdir -p "$results"
cp "$report" "$results/serve.md"
cp "$work/serve.csv" "$results/serve.csv"
cat "$report"
