#!/usr/bin/env bash
# The benchmark, from a clean clone, as root: installs what it needs, builds (Release), starts
# a private PostgreSQL, makes the data sets (10k, 100k and 1M stock rows from one seed) on
# SQLite and PostgreSQL, times every function of every entry and RSVCHECK per order size in
# one run, counts instructions under callgrind, and writes bench/results/: latency.csv,
# summary.md, callgrind.csv, callgrind-objects.txt, machine.txt and latency.png.
#
# Settings (environment): STOCKLOC_BENCH_SCALES ("10000 100000 1000000"),
# STOCKLOC_BENCH_SEED (1), STOCKLOC_BENCH_SECONDS (seconds per call kind and data set, 2),
# STOCKLOC_BENCH_PG_PORT (25473), STOCKLOC_BENCH_WORK (/tmp/stockloc-bench: data and server),
# STOCKLOC_BENCH_RESULTS (bench/results).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${STOCKLOC_BENCH_WORK:-/tmp/stockloc-bench}
port=${STOCKLOC_BENCH_PG_PORT:-25473}
scales=${STOCKLOC_BENCH_SCALES:-"10000 100000 1000000"}
seed=${STOCKLOC_BENCH_SEED:-1}
seconds=${STOCKLOC_BENCH_SECONDS:-2}
results=${STOCKLOC_BENCH_RESULTS:-$root/bench/results}
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

log() { echo "bench: $*" >&2; }

scripts/install-deps.sh
log "building into $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCKLOC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target stockloc_bench stockloc_generate >/dev/null

mkdir -p "$work" "$results"
pg=$(scripts/pg-server.sh start "$work/pg" "$port")
trap 'scripts/pg-server.sh stop "$work/pg"' EXIT
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h /tmp -p "$port" -U postgres -d postgres)

datasets=()
smallest=()
for rows in $scales; do
    sqlite_file=$work/stock-$rows.sqlite
    rm -f "$sqlite_file"
    log "SQLite, $rows stock rows"
    "$build/bench/stockloc_generate" --seed "$seed" --stock-rows "$rows" \
        --connection "Driver=SQLite3;Database=$sqlite_file" 2>&1 | tail -n 1 >&2
    "${psql[@]}" -c "DROP DATABASE IF EXISTS bench_$rows" -c "CREATE DATABASE bench_$rows"
    pg_rows="${pg/Database=stockloc/Database=bench_$rows}"
    log "PostgreSQL, $rows stock rows"
    "$build/bench/stockloc_generate" --seed "$seed" --stock-rows "$rows" --connection "$pg_rows" \
        2>&1 | tail -n 1 >&2
    datasets+=(--dataset "$rows=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows=$pg_rows")
    [[ ${#smallest[@]} -gt 0 ]] ||
        smallest=(--dataset "$rows=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows=$pg_rows")
done

log "timing (about $seconds s per call kind and data set)"
"$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --seconds "$seconds" \
    --csv "$results/latency.csv" --summary "$results/summary.md" "${datasets[@]}" || true

log "counting instructions (callgrind, smallest data set)"
cg=$work/callgrind
rm -rf "$cg" && mkdir -p "$cg"
valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$cg/cg.out" \
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --callgrind --calls 20 \
    "${smallest[@]}" 2>"$cg/valgrind.log" >"$cg/labels.txt"
scripts/bench-callgrind.sh "$cg" "$results/callgrind.csv" "$results/callgrind-objects.txt"

{
    echo "nproc: $(nproc)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    echo "memory: $(free -g | awk '/^Mem:/ {print $2 " GiB"}')"
    echo "kernel: $(uname -r)"
    echo "clocksource: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource 2>/dev/null || echo unknown)"
    echo "sqlite odbc: $(dpkg-query -W -f='${Version}' libsqliteodbc 2>/dev/null)"
    echo "psqlodbc: $(dpkg-query -W -f='${Version}' odbc-postgresql 2>/dev/null)"
    echo "postgresql: $("$pg_bin/postgres" --version)"
    echo "date: $(date -u +%Y-%m-%dT%H:%MZ)"
} >"$results/machine.txt"

# The plot's data: per engine, one block per function (median against stock rows) and one
# block per data size (RSVCHECK median against order rows).
plot_data=$work/plot
rm -rf "$plot_data" && mkdir -p "$plot_data"
for engine in sqlite postgresql; do
    awk -F, -v e="$engine" 'NR > 1 && $1 == e && $3 != "RSVCHECK" && $8 > 0 {
            f = $4; gsub("\"", "", f); k = $3 " " f
            if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $2 " " $10 "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-functions.dat"
    awk -F, -v e="$engine" 'NR > 1 && $1 == e && $3 == "RSVCHECK" {
            k = $2; if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $5 " " $10 "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s stock rows\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-orders.dat"
done
gnuplot -e "results='$results'; data='$plot_data'" bench/plot.gp
log "results in $results (summary.md, latency.csv, callgrind.csv, latency.png)"
cat "$results/summary.md"
