#!/usr/bin/env bash
# The benchmark, from a clean clone, as root: installs what it needs, builds (Release), starts
# a private PostgreSQL (with pg_stat_statements loaded), makes the data sets (10k, 100k and 1M
# stock rows, uniform and skewed, from one seed) on SQLite and PostgreSQL, and writes
# bench/results/:
#   plan-costs.csv/.md  PostgreSQL planning and execution per call, with the default
#                       statistics and with the schema's settings
#   options.csv/.md     psqlODBC connection options against each other (1M stock rows)
#   latency.csv, summary.md  every function of every entry and RSVCHECK per order size
#   floor.csv/.md       each call against a replay of its own statements without our code
#                       (largest size; SQLite also the smallest), and through prepared statements
#   throughput.csv/.md  orders per second of `stockloc check-order --orders --jobs N`
#   callgrind.csv, callgrind-objects.txt  instructions per call (10k, uniform)
#   machine.txt, latency.png
#
# Settings (environment): STOCKLOC_BENCH_SCALES ("10000 100000 1000000"),
# STOCKLOC_BENCH_SHAPES ("uniform skewed"), STOCKLOC_BENCH_SEED (1), STOCKLOC_BENCH_SECONDS
# (seconds per call kind and data set, 2), STOCKLOC_BENCH_PG_PORT (25473),
# STOCKLOC_BENCH_WORK (/tmp/stockloc-bench: data and server), STOCKLOC_BENCH_RESULTS
# (bench/results), STOCKLOC_BENCH_STEPS ("plans options latency floor throughput callgrind":
# the steps to run), STOCKLOC_BENCH_ORDERS (orders per throughput run, 600), STOCKLOC_BENCH_REUSE
# (1: keep the data sets a previous run of the same settings left in the work folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${STOCKLOC_BENCH_WORK:-/tmp/stockloc-bench}
port=${STOCKLOC_BENCH_PG_PORT:-25473}
scales=${STOCKLOC_BENCH_SCALES:-"10000 100000 1000000"}
shapes=${STOCKLOC_BENCH_SHAPES:-"uniform skewed"}
steps=${STOCKLOC_BENCH_STEPS:-"plans options latency floor throughput callgrind"}
seed=${STOCKLOC_BENCH_SEED:-1}
seconds=${STOCKLOC_BENCH_SECONDS:-2}
results=${STOCKLOC_BENCH_RESULTS:-$root/bench/results}
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

log() { echo "bench: $*" >&2; }
step() { [[ " $steps " == *" $1 "* ]]; }

scripts/install-deps.sh
log "building into $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCKLOC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target stockloc_bench stockloc_generate stockloc >/dev/null

mkdir -p "$work" "$results"
# pg_stat_statements loaded, tracking nothing until a session asks (the plan costs' sessions).
export STOCKLOC_PG_SERVER_OPTIONS="-c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track=none"
pg=$(scripts/pg-server.sh start "$work/pg" "$port")
trap 'scripts/pg-server.sh stop "$work/pg"' EXIT
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h /tmp -p "$port" -U postgres -d postgres)

datasets=() pg_datasets=() largest_pg=() smallest=()
largest=$(echo $scales | tr ' ' '\n' | sort -n | tail -n 1)
for shape in $shapes; do
    for rows in $scales; do
        sqlite_file=$work/stock-$shape-$rows-$seed.sqlite
        db=bench_${shape}_${rows}_$seed
        pg_rows="${pg/Database=stockloc/Database=$db}"
        if [[ ${STOCKLOC_BENCH_REUSE:-0} == 1 && -f $sqlite_file.done &&
            -n $("${psql[@]}" -tAc "SELECT 1 FROM pg_database WHERE datname = '$db'") ]]; then
            log "$rows stock rows, $shape: the data sets of a previous run"
        else
            rm -f "$sqlite_file" "$sqlite_file.done"
            log "SQLite, $rows stock rows, $shape"
            "$build/bench/stockloc_generate" --seed "$seed" --stock-rows "$rows" --shape "$shape" \
                --connection "Driver=SQLite3;Database=$sqlite_file" 2>&1 | tail -n 1 >&2
            "${psql[@]}" -c "DROP DATABASE IF EXISTS $db" -c "CREATE DATABASE $db"
            "${psql[@]}" -d "$db" -c "CREATE EXTENSION pg_stat_statements"
            log "PostgreSQL, $rows stock rows, $shape"
            "$build/bench/stockloc_generate" --seed "$seed" --stock-rows "$rows" --shape "$shape" \
                --connection "$pg_rows" 2>&1 | tail -n 1 >&2
            touch "$sqlite_file.done"
        fi
        datasets+=(--dataset "$rows/$shape=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows/$shape=$pg_rows")
        pg_datasets+=(--dataset "$rows/$shape=$pg_rows")
        [[ $rows != "$largest" ]] || largest_pg+=("$shape=$pg_rows")
        [[ $rows != "$largest" ]] || largest_datasets+=(--dataset "$rows/$shape=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows/$shape=$pg_rows")
        [[ $rows != "$(echo $scales | tr ' ' '\n' | sort -n | head -n 1)" ]] ||
            smallest_sqlite+=(--dataset "$rows/$shape=Driver=SQLite3;Database=$sqlite_file")
        [[ ${#smallest[@]} -gt 0 ]] ||
            smallest=(--dataset "$rows=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows=$pg_rows")
    done
done

# The statistics settings of the schema (db/schema/postgresql.sql), and the same columns put
# back to the server's default target.
shipped_statistics=$(grep -E '^ALTER TABLE .* SET STATISTICS [0-9]+;' db/schema/postgresql.sql)
default_statistics=$(sed -E 's/SET STATISTICS [0-9]+;/SET STATISTICS -1;/' <<<"$shipped_statistics")
set_statistics() {
    for rows in $scales; do
        for shape in $shapes; do
            "${psql[@]}" -d "bench_${shape}_${rows}_$seed" -c "$1" -c "ANALYZE"
        done
    done
}

if step plans; then
    log "PostgreSQL planning and execution per call, default statistics, then the schema's"
    rm -f "$results/plan-costs.csv"
    set_statistics "$default_statistics"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --plan-only \
        --plan-seconds 0.5 --plan-costs "$results/plan-costs.csv" --plan-label default "${pg_datasets[@]}"
    set_statistics "$shipped_statistics"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --plan-only \
        --plan-seconds 0.5 --plan-costs "$results/plan-costs.csv" --plan-label shipped "${pg_datasets[@]}"
    scripts/bench-tables.sh plan-costs "$results/plan-costs.csv" >"$results/plan-costs.md"
fi

if step options; then
    # psqlODBC's options that change how statements travel, each against the others in one
    # run (the calls alternate between them), at the largest size.
    log "psqlODBC connection options ($largest stock rows)"
    # name (no "=") : options, added to the connection string without its own.
    option_sets=("UseServerSidePrepare0(host):UseServerSidePrepare=0"
        "UseServerSidePrepare1(driver):UseServerSidePrepare=1"
        "UseServerSidePrepare1+UseDeclareFetch1:UseServerSidePrepare=1;UseDeclareFetch=1"
        "UseServerSidePrepare0+UseDeclareFetch1:UseServerSidePrepare=0;UseDeclareFetch=1"
        "UseServerSidePrepare0+Parse1:UseServerSidePrepare=0;Parse=1")
    option_datasets=()
    for set in "${option_sets[@]}"; do
        name=${set%%:*} options=${set#*:}
        for entry in "${largest_pg[@]}"; do
            base=${entry#*=}
            option_datasets+=(--dataset "$largest/${entry%%=*}@$name=${base%;UseServerSidePrepare=0};$options")
        done
    done
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --seconds 2 --rounds 8 --min-calls 16 \
        --only "STKAVAIL 3,LOCOCCUP 1,RSVCHECK 10,RSVCHECK 100" \
        --csv "$results/options.csv" --summary /dev/null "${option_datasets[@]}" || true
    scripts/bench-tables.sh options "$results/options.csv" >"$results/options.md"
fi

if step latency; then
    log "timing (about $seconds s per call kind and data set)"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --seconds "$seconds" \
        --min-calls 10 --csv "$results/latency.csv" --summary "$results/summary.md" "${datasets[@]}" || true
fi

if step floor; then
    # At the largest size, and on SQLite at the smallest too: how the bare statements grow.
    log "each call against a replay of its statements"
    floor_calls=$(printf '%s,' "STKAVAIL*" "LOCOCCUP 1" "LOCOCCUP 3" "LOCOCCUP 5" "LOCOCCUP 6" \
        "LOCOCCUP A" "LOCOCCUP B" "LOCOCCUP C" "LOCOCCUP D" "LOCOCCUP E" "LOCOCCUP F" \
        "LOCOCCUP G" "LOCOCCUP H" "LOCOCCUP I" "RSVCHECK 1" "RSVCHECK 10" "RSVCHECK 100")
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --plan-only \
        --floor "$results/floor.csv" --floor-seconds 1 --only "${floor_calls%,}" \
        "${smallest_sqlite[@]}" "${largest_datasets[@]}"
    scripts/bench-tables.sh floor "$results/floor.csv" >"$results/floor.md"
fi

if step throughput; then
    # The CLI's batch over the benchmark's eight orders of 10 rows (each passes every check,
    # so all three phases run), repeated, on the largest data sets, with 1, 2, 4, 8 and all
    # cores' worth of connections.
    orders=${STOCKLOC_BENCH_ORDERS:-600}
    echo "engine,shape,stock_rows,jobs,orders,seconds,orders_per_s" >"$results/throughput.csv"
    if "$build/stockloc" check-order --help 2>&1 | grep -q -- --jobs; then
        log "throughput ($orders orders of 10 rows, $largest stock rows)"
        for ((i = 0; i < orders; ++i)); do echo $((9000000100 + i % 8)); done >"$work/orders.txt"
        for shape in $shapes; do
            for engine in sqlite postgresql; do
                if [[ $engine == sqlite ]]; then
                    connection="Driver=SQLite3;Database=$work/stock-$shape-$largest-$seed.sqlite"
                else
                    connection="${pg/Database=stockloc/Database=bench_${shape}_${largest}_$seed}"
                fi
                for jobs in $(printf '%s\n' 1 2 4 8 "$(nproc)" | sort -nu); do
                    start=$(date +%s.%N)
                    "$build/stockloc" check-order --orders "$work/orders.txt" --jobs "$jobs" \
                        --connect "$connection" >/dev/null 2>&1 || true
                    end=$(date +%s.%N)
                    awk -v e="$engine" -v s="$shape" -v r="$largest" -v j="$jobs" -v n="$orders" \
                        -v a="$start" -v b="$end" \
                        'BEGIN { printf "%s,%s,%s,%s,%s,%.2f,%.1f\n", e, s, r, j, n, b - a, n / (b - a) }' \
                        >>"$results/throughput.csv"
                done
            done
        done
    else
        log "throughput: this stockloc has no --jobs; not measured"
    fi
    scripts/bench-tables.sh throughput "$results/throughput.csv" >"$results/throughput.md"
    [[ $(wc -l <"$results/throughput.csv") -le 1 ]] ||
        gnuplot -e "results='$results'" bench/throughput.gp
fi

if step callgrind; then
    log "counting instructions (callgrind, smallest data set)"
    cg=$work/callgrind
    rm -rf "$cg" && mkdir -p "$cg"
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$cg/cg.out" \
        "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --callgrind --calls 20 \
        "${smallest[@]}" 2>"$cg/valgrind.log" >"$cg/labels.txt"
    scripts/bench-callgrind.sh "$cg" "$results/callgrind.csv" "$results/callgrind-objects.txt"
fi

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

# The plot's data: per engine, one block per function (median against stock rows, uniform
# data) and one block per data set (RSVCHECK median against order rows, both shapes).
plot_data=$work/plot
rm -rf "$plot_data" && mkdir -p "$plot_data"
for engine in sqlite postgresql; do
    awk -F, -v e="$engine" 'NR > 1 && $1 == e && $NF == "uniform" && $3 != "RSVCHECK" && $8 > 0 {
            f = $4; gsub("\"", "", f); k = $3 " " f
            if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $2 " " $10 "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-functions.dat"
    awk -F, -v e="$engine" 'NR > 1 && $1 == e && $3 == "RSVCHECK" {
            k = $2 " " $NF; if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $5 " " $10 "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-orders.dat"
done
gnuplot -e "results='$results'; data='$plot_data'" bench/plot.gp
log "results in $results (summary.md, latency.csv, callgrind.csv, latency.png)"
cat "$results/summary.md"
