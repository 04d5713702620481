#!/usr/bin/env bash
# Load on stockloc serve, as root: builds (Release), starts a private PostgreSQL with the
# sample data set, starts the service on it, and measures /v1/check-order with wrk at 1, 8, 64
# 256 and 1,024 concurrent clients (throughput, p50 and p99 latency, errors, every answer
# compared with the one the same order gives alone), then the same beside slow clients
# (bench/serve/slow_clients.py: connections that never finish their head, 100 from each
# address of 127.0.2.0/16); checks the same orders with the CLI's list for
# comparison; then restarts PostgreSQL under load and counts what was answered before, while
# it was down and after. Writes bench/results/serve.md and serve.csv (a row per run:
# clients, requests per second, p50 and p99 in ms, errors, answers unlike the serial one).
#
# Settings (environment): STOCKLOC_BENCH_PG_PORT (25474), STOCKLOC_BENCH_SERVE_PORT (28080),
# STOCKLOC_BENCH_SECONDS (seconds per wrk run, 10), STOCKLOC_BENCH_CONNECTIONS (the pool, 16),
# STOCKLOC_BENCH_CLIENTS (the concurrent clients of the runs, "1 8 64 256 1024"),
# STOCKLOC_BENCH_SLOW_CLIENTS (the slow clients beside the second round, 1000; 0: none),
# STOCKLOC_BENCH_WORK (/tmp/stockloc-bench-serve), STOCKLOC_BENCH_RESULTS (bench/results;
# serve-slow.csv holds the rows beside the slow clients),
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
clients_list=${STOCKLOC_BENCH_CLIENTS:-"1 8 64 256 1024"}
slow_clients=${STOCKLOC_BENCH_SLOW_CLIENTS:-1000}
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
cp "$work/serve.csv" "$work/serve-slow.csv"

# wrk's latency in ms (it prints us, ms or s).
ms() { awk -v t="$1" 'BEGIN { u = t; sub(/[a-z]+$/, "", u); f = t ~ /us$/ ? 0.001 : t ~ /ms$/ ? 1 : 1000; printf "%.3f", u * f }'; }

# One wrk run: a row of the report and of the CSV ($1 clients, $2 slow clients beside).
measure() {
    local clients=$1 slow=$2
    local threads=$((clients < 8 ? clients : 8))
    local out="$work/wrk-$clients-$slow.txt"
    local slow_pid=
    if [[ $slow -gt 0 ]]; then
        bench/serve/slow_clients.py "$serve_port" "$slow" $((seconds + 4)) >"$work/slow-$clients.txt" 2>&1 &
        slow_pid=$!
        sleep 2
    fi
    log "wrk: $clients clients, $slow slow clients beside"
    EXPECTED=$expected EMPLOYEE=$employee wrk -t"$threads" -c"$clients" -d"${seconds}s" --timeout 10s --latency \
        -s bench/serve/check_order.lua "http://127.0.0.1:$serve_port" >"$out" 2>&1 || true
    [[ -z $slow_pid ]] || wait "$slow_pid" || true
    rate=$(awk '/^Requests\/sec/ {print $2}' "$out")
    p50=$(awk '$1 == "50%" {print $2}' "$out")
    p99=$(awk '$1 == "99%" {print $2}' "$out")
    socket=$(awk '/Socket errors/ {gsub(",", ""); print $4 + $6 + $8 + $10}' "$out")
    timeouts=$(awk '/Socket errors/ {gsub(",", ""); print $10}' "$out")
    read -r _ answers _ mismatches _ non200 < <(grep '^answers' "$out" || echo "answers 0 mismatches 0 non200 0")
    echo "| $clients | ${rate%.*} | ${p50:--} | ${p99:--} | ${socket:-0}, $non200, ${timeouts:-0} | $mismatches of $answers |" >>"$report"
    local csv=$work/serve.csv
    [[ $slow -eq 0 ]] || csv=$work/serve-slow.csv
    echo "$clients,$rate,$(ms "${p50:-0ms}"),$(ms "${p99:-0ms}"),$((${socket:-0} + non200)),$mismatches,$answers" >>"$csv"
}

for clients in $clients_list; do measure "$clients" 0; done
if [[ $slow_clients -gt 0 ]]; then
    {
        echo
        echo "Beside $slow_clients slow clients (each sends the start of a head, then a byte a second):"
        echo
        echo "| clients | requests/s | p50 | p99 | errors (socket, non-200, timeouts) | answers unlike the serial answer |"
        echo "|---|---|---|---|---|---|"
    } >>"$report"
    for clients in $clients_list; do measure "$clients" "$slow_clients"; done
fi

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
[[ $slow_clients -eq 0 ]] || cp "$work/serve-slow.csv" "$results/serve-slow.csv"
cat "$report"
