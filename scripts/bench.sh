#!/usr/bin/env bash
# The benchmark, from a clean clone, as root: installs what it needs, builds (Release), starts
# a private PostgreSQL (with pg_stat_statements loaded), makes the data sets (10k, 100k and 1M
# stock rows, uniform and skewed, from one seed) on SQLite and PostgreSQL, and writes
# bench/results/:
#   plan-costs.csv/.md  PostgreSQL planning and execution per call, with the default
#                       statistics and with the schema's settings
#   options.csv/.md     psqlODBC connection options against each other (1M stock rows)
#   latency.csv, summary.md  every function of every entry and RSVCHECK per order size, every
#                       statement afresh; latency-cached.csv the same with the statement cache
#                       (the harness declares its connections), latency-paths.md both medians
#   floor.csv/.md       each call against a replay of its own statements without our code
#                       (largest size; SQLite also the smallest), and through prepared statements;
#                       the same with the statement cache, and the engine limit (the statements
#                       through sqlite3 and libpq, prepared once per connection; their recording
#                       in the work folder, engine-recording.txt, for stockloc_engine_limit)
#   throughput.csv/.md  orders per second of `stockloc check-order --orders --jobs N`
#                       (N = 1, 2, 4, 8, 12 and the cores this process may use, as far as
#                       the cores go), with the statement cache and without it, both engines
#                       and shapes, largest size, each pair STOCKLOC_BENCH_REPEATS times (3);
#                       the medians and their ratio
#   serve-throughput.csv/.md  the same orders through `stockloc serve` under wrk
#                       (scripts/bench-serve.sh on these data sets): orders per second, p50
#                       and p99 against concurrent clients; throughput.png beside the CLI's
#                       figures and the per-call latency
#   callgrind.csv, callgrind-objects.txt  instructions per call (10k, uniform)
#   machine.txt, latency.png, and the tables of docs/performance.md and the README
#   (scaling.md, own-share.md, callgrind.md, targets.md, overview.md; see
#   scripts/bench-docs.sh, which copies them into the documents)
#
# Settings (environment): STOCKLOC_BENCH_SCALES ("10000 100000 1000000"),
# STOCKLOC_BENCH_SHAPES ("uniform skewed"), STOCKLOC_BENCH_SEED (1), STOCKLOC_BENCH_SECONDS
# (seconds per call kind and data set, 2), STOCKLOC_BENCH_PG_PORT (25473),
# STOCKLOC_BENCH_SERVE_PORT (28080; the service of the serve step),
# STOCKLOC_BENCH_WORK (/tmp/stockloc-bench: data and server), STOCKLOC_BENCH_RESULTS
# (bench/results), STOCKLOC_BENCH_STEPS ("plans options latency floor throughput serve
# callgrind": the steps to run), STOCKLOC_BENCH_ORDERS (orders per job of a throughput run,
# 400: N jobs check 400 N orders), STOCKLOC_BENCH_REPEATS (runs of each throughput pair, 3), STOCKLOC_BENCH_SERVE_SECONDS (seconds per wrk run, 5),
# STOCKLOC_BENCH_REUSE (1: keep the data sets a previous run of the same settings left in the
# work folder), STOCKLOC_BENCH_BEFORE (a latency.csv whose 10k->1M ratios scaling.md shows
# beside this run's; default: the one the results folder held before this run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${STOCKLOC_BENCH_WORK:-/tmp/stockloc-bench}
port=${STOCKLOC_BENCH_PG_PORT:-25473}
scales=${STOCKLOC_BENCH_SCALES:-"10000 100000 1000000"}
shapes=${STOCKLOC_BENCH_SHAPES:-"uniform skewed"}
steps=${STOCKLOC_BENCH_STEPS:-"plans options latency floor throughput serve callgrind"}
seed=${STOCKLOC_BENCH_SEED:-1}
seconds=${STOCKLOC_BENCH_SECONDS:-2}
results=${STOCKLOC_BENCH_RESULTS:-$root/bench/results}
# shellcheck source=scripts/postgres-bin.sh
source "$root/scripts/postgres-bin.sh"
pg_bin=$(postgres_bin)
# The cores this process may use (taskset narrows them), which `nproc` may not say.
cores=$(python3 -c 'import os; print(len(os.sched_getaffinity(0)))')
# The throughput step's counts of jobs: 1, 2, 4, 8, 12 and the cores, as far as the cores go.
job_counts=$(printf '%s\n' 1 2 4 8 12 "$cores" | awk -v c="$cores" '$1 <= c' | sort -nu | paste -sd' ')

log() { echo "bench: $(date -u +%T) $*" >&2; }
step() { [[ " $steps " == *" $1 "* ]]; }

scripts/install-deps.sh
log "building into $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCKLOC_BUILD_TESTS=OFF \
    -DSTOCKLOC_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target stockloc_bench stockloc_generate stockloc >/dev/null

mkdir -p "$work" "$results"
load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date -u +%H:%M)
before=${STOCKLOC_BENCH_BEFORE:-}
if [[ -z $before && -f $results/latency.csv ]] && step latency; then
    before=$work/latency-before.csv
    cp "$results/latency.csv" "$before"
    # A results folder without machine.txt (a step run alone into a folder of its own) names
    # no date.
    STOCKLOC_BENCH_BEFORE_LABEL="the run of $(sed -n 's/^date: //p' "$results/machine.txt" 2>/dev/null || true)"
    export STOCKLOC_BENCH_BEFORE_LABEL
fi
# pg_stat_statements loaded, tracking nothing until a session asks (the plan costs' sessions).
export STOCKLOC_PG_SERVER_OPTIONS="-c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track=none"
pg=$(scripts/pg-server.sh start "$work/pg" "$port")
trap 'scripts/pg-server.sh stop "$work/pg"' EXIT
pg_host_prepares=${pg/;UseServerSidePrepare=0/}
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h /tmp -p "$port" -U postgres -d postgres)

datasets=() cached_datasets=() pg_datasets=() largest_pg=() smallest=()
largest=$(echo "$scales" | tr ' ' '\n' | sort -n | tail -n 1)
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
        cached_datasets+=(--dataset "$rows/$shape=Driver=SQLite3;Database=$sqlite_file"
            --dataset "$rows/$shape=${pg_rows/;UseServerSidePrepare=0/}")
        pg_datasets+=(--dataset "$rows/$shape=$pg_rows")
        [[ $rows != "$largest" ]] || largest_pg+=("$shape=$pg_rows")
        [[ $rows != "$largest" ]] || largest_datasets+=(--dataset "$rows/$shape=Driver=SQLite3;Database=$sqlite_file" --dataset "$rows/$shape=$pg_rows")
        [[ $rows != "$(echo "$scales" | tr ' ' '\n' | sort -n | head -n 1)" ]] ||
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
        --plan-seconds 0.3 --plan-costs "$results/plan-costs.csv" --plan-label default "${pg_datasets[@]}"
    set_statistics "$shipped_statistics"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --plan-only \
        --plan-seconds 0.3 --plan-costs "$results/plan-costs.csv" --plan-label shipped "${pg_datasets[@]}"
    scripts/bench-tables.py plan-costs "$results/plan-costs.csv" >"$results/plan-costs.md"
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
    scripts/bench-tables.py options "$results/options.csv" >"$results/options.md"
fi

if step latency; then
    log "timing (about $seconds s per call kind and data set), every statement afresh"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --seconds "$seconds" \
        --min-calls 10 --csv "$results/latency.csv" --summary "$results/summary.md" "${datasets[@]}" || true
    # The same calls on connections whose lifetime the harness declares, as the CLI and the
    # service do: the statements prepared once per connection (on PostgreSQL on the server).
    log "timing again with the statement cache"
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --seconds "$seconds" \
        --min-calls 10 --statement-cache on --csv "$results/latency-cached.csv" --summary /dev/null \
        "${cached_datasets[@]}" || true
    scripts/bench-tables.py latency-paths "$results/latency.csv" "$results/latency-cached.csv" \
        >"$results/latency-paths.md"
fi

if step floor; then
    # At the largest size, and on SQLite at the smallest too (where the run has two): how the
    # bare statements grow.
    log "each call against a replay of its statements"
    floor_calls=$(printf '%s,' "STKAVAIL*" "LOCOCCUP 1" "LOCOCCUP 3" "LOCOCCUP 5" "LOCOCCUP 6" \
        "LOCOCCUP A" "LOCOCCUP B" "LOCOCCUP C" "LOCOCCUP D" "LOCOCCUP E" "LOCOCCUP F" \
        "LOCOCCUP G" "LOCOCCUP H" "LOCOCCUP I" "RSVCHECK 1" "RSVCHECK 10" "RSVCHECK 100")
    floor_datasets=("${largest_datasets[@]}")
    [[ $(wc -w <<<"$scales") -eq 1 ]] || floor_datasets=("${smallest_sqlite[@]}" "${largest_datasets[@]}")
    "$build/bench/stockloc_bench" --suite-root "$build" --seed "$seed" --plan-only \
        --floor "$results/floor.csv" --floor-seconds 1 --only "${floor_calls%,}" \
        --engine-recording "$work/engine-recording.txt" "${floor_datasets[@]}"
    scripts/bench-tables.py floor "$results/floor.csv" >"$results/floor.md"
fi

# The benchmark's eight orders of 10 rows over 10 locations (each passes every check, so all
# three phases run) and a connection string per engine and shape at the largest size.
for ((i = 0; i < 8; ++i)); do echo $((9000000100 + i)); done >"$work/orders-8.txt"
# The PostgreSQL string without its UseServerSidePrepare: the host sets it per statement path
# (1 with the statement cache, 0 without), as it does for a string that does not set it.
largest_connection() {
    if [[ $1 == sqlite ]]; then
        echo "Driver=SQLite3;Database=$work/stock-$2-$largest-$seed.sqlite"
    else
        echo "${pg_host_prepares/Database=stockloc/Database=bench_${2}_${largest}_$seed}"
    fi
}

if step throughput; then
    # The CLI's batch over those orders, repeated: N jobs check N times as many orders, so that
    # every run lasts about as long where the jobs scale. The time is the whole command's. Each
    # count of jobs runs on both statement paths one after the other (prepared statements kept
    # per connection, and every statement afresh), so that their ratio is of one moment, and
    # the pair again STOCKLOC_BENCH_REPEATS times (the tables take the median of the runs).
    per_job=${STOCKLOC_BENCH_ORDERS:-400}
    repeats=${STOCKLOC_BENCH_REPEATS:-3}
    log "throughput ($per_job orders of 10 rows per job, $largest stock rows, jobs $job_counts, both paths)"
    echo "engine,shape,stock_rows,jobs,path,run,orders,seconds,orders_per_s,passed" >"$results/throughput.csv"
    for shape in $shapes; do
        for engine in sqlite postgresql; do
            connection=$(largest_connection $engine "$shape")
            for jobs in $job_counts; do
                orders=$((per_job * jobs))
                awk -v n="$orders" '{ o[m++] = $1 } END { for (i = 0; i < n; ++i) print o[i % m] }' \
                    "$work/orders-8.txt" >"$work/orders.txt"
                for run_path in $(for ((run = 1; run <= repeats; ++run)); do echo "$run:cached $run:fresh"; done); do
                    run=${run_path%%:*} path=${run_path#*:}
                    [[ $path == cached ]] && cache=on || cache=off
                    start=$(date +%s.%N)
                    "$build/stockloc" check-order --orders "$work/orders.txt" --jobs "$jobs" \
                        --statement-cache "$cache" --connect "$connection" >"$work/throughput.out" 2>&1 || true
                    end=$(date +%s.%N)
                    # Orders that answered 00000: all of them, or the figure is not the batch's.
                    passed=$(awk '$1 == "00000" && NF >= 3 && $2 ~ /^[0-9]+$/ { print $2 }' "$work/throughput.out")
                    [[ ${passed:-0} == "$orders" ]] ||
                        log "throughput: $engine, $shape, $jobs jobs, $path: ${passed:-0} of $orders orders answered 00000"
                    awk -v e="$engine" -v s="$shape" -v r="$largest" -v j="$jobs" -v w="$path" -v k="$run" \
                        -v n="$orders" -v a="$start" -v b="$end" -v p="${passed:-0}" \
                        'BEGIN { printf "%s,%s,%s,%s,%s,%s,%s,%.2f,%.1f,%s\n", e, s, r, j, w, k, n, b - a, n / (b - a), p }' \
                        >>"$results/throughput.csv"
                done
            done
        done
    done
    scripts/bench-tables.py throughput "$results/throughput.csv" >"$results/throughput.md"
fi

if step serve; then
    # The same orders through the service, on the same data sets (scripts/bench-serve.sh with
    # a pool of 16 connections, the statement cache on as `serve` has it by default; the
    # PostgreSQL restart is its own run's, not this one's).
    log "stockloc serve under wrk ($largest stock rows)"
    echo "engine,shape,stock_rows,clients,requests_per_s,p50_ms,p99_ms,errors,mismatches,answers" \
        >"$results/serve-throughput.csv"
    for shape in $shapes; do
        for engine in sqlite postgresql; do
            out=$work/serve-$engine-$shape
            STOCKLOC_BENCH_BUILD=0 STOCKLOC_BENCH_WORK=$out/work STOCKLOC_BENCH_RESULTS=$out \
                STOCKLOC_BENCH_CLIENTS="1 8 64 256" STOCKLOC_BENCH_SLOW_CLIENTS=0 \
                STOCKLOC_BENCH_SECONDS=${STOCKLOC_BENCH_SERVE_SECONDS:-5} \
                STOCKLOC_BENCH_SERVE_CLI_ORDERS=0 STOCKLOC_BENCH_SERVE_CONNECT=$(largest_connection $engine "$shape") \
                STOCKLOC_BENCH_SERVE_ORDERS=$work/orders-8.txt \
                STOCKLOC_BENCH_SERVE_TITLE="$engine, $shape data, $largest stock rows, the benchmark's 10-row orders" \
                scripts/bench-serve.sh >"$out.log" 2>&1 || log "serve, $engine, $shape: failed (see $out.log)"
            [[ -f $out/serve.csv ]] &&
                awk -F, -v p="$engine,$shape,$largest," 'NR > 1 { print p $0 }' "$out/serve.csv" \
                    >>"$results/serve-throughput.csv"
        done
    done
    scripts/bench-tables.py serve "$results/serve-throughput.csv" >"$results/serve-throughput.md"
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
    echo "cores of this run: $cores (of $(getconf _NPROCESSORS_ONLN))"
    echo "load average (1, 5, 15 min) at the start: $load_at_start; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    echo "memory: $(free -g | awk '/^Mem:/ {print $2 " GiB"}')"
    echo "kernel: $(uname -r)"
    echo "clocksource: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource 2>/dev/null || echo unknown)"
    echo "sqlite odbc: $(dpkg-query -W -f='${Version}' libsqliteodbc 2>/dev/null)"
    echo "psqlodbc: $(dpkg-query -W -f='${Version}' odbc-postgresql 2>/dev/null)"
    echo "postgresql: $("$pg_bin/postgres" --version)"
    echo "date: $(date -u +%Y-%m-%dT%H:%MZ) (started $started)"
} >"$results/machine.txt"

# The plot's data: per engine, one block per function (median against stock rows, uniform
# data) and one block per data set (RSVCHECK median against order rows, both shapes).
plot_data=$work/plot
rm -rf "$plot_data" && mkdir -p "$plot_data"
for engine in sqlite postgresql; do
    awk -F, -v e="$engine" 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i }
        NR > 1 && $1 == e && $(c["shape"]) == "uniform" && $3 != "RSVCHECK" && $8 > 0 {
            f = $4; gsub("\"", "", f); k = $3 " " f
            if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $2 " " $(c["median_us"]) "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-functions.dat"
    awk -F, -v e="$engine" 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i }
        NR > 1 && $1 == e && $3 == "RSVCHECK" {
            k = $2 " " $(c["shape"]); if (!(k in seen)) { seen[k] = 1; order[++n] = k }
            line[k] = line[k] $5 " " $(c["median_us"]) "\n"
        }
        END { for (i = 1; i <= n; ++i) printf "\"%s\"\n%s\n\n", order[i], line[order[i]] }' \
        "$results/latency.csv" >"$plot_data/$engine-orders.dat"
done
gnuplot -e "results='$results'; data='$plot_data'" bench/plot.gp

# Throughput beside latency: the median of one 10-row order's call at the largest size.
for x in jobs clients; do
    [[ $x == jobs ]] && list=$job_counts || list=${STOCKLOC_BENCH_CLIENTS:-"1 8 64 256"}
    awk -F, -v r="$largest" -v list="$list" 'NR == 1 { for (i = 1; i <= NF; ++i) c[$i] = i }
        NR > 1 && $2 == r && $3 == "RSVCHECK" && $4 == "\"10\"" {
            n = split(list, xs, " ")
            for (i = 1; i <= n; ++i) printf "%s,%s,%.3f,%s\n", $1, $(c["shape"]), $(c["median_us"]) / 1000, xs[i]
        }' "$results/latency.csv" >"$plot_data/per-call-$x.csv"
done
[[ ! -f $results/throughput.csv || ! -f $results/serve-throughput.csv ]] ||
    gnuplot -e "results='$results'; data='$plot_data'" bench/throughput.gp

# The tables of docs/performance.md and the README that no step wrote (scripts/bench-docs.sh
# copies every table into the documents).
scripts/bench-tables.py scaling "$results/latency.csv" ${before:+"$before"} >"$results/scaling.md"
scripts/bench-tables.py own-share "$results" >"$results/own-share.md"
scripts/bench-tables.py callgrind "$results/callgrind.csv" >"$results/callgrind.md"
# The floor's orders per second beside the throughput step's (when both ran).
[[ ! -f $results/floor.csv ]] || scripts/bench-tables.py floor "$results/floor.csv" >"$results/floor.md"
scripts/bench-tables.py targets "$results" >"$results/targets.md"
scripts/bench-tables.py overview "$results" >"$results/overview.md"
log "results in $results (summary.md, latency.csv, callgrind.csv, latency.png, throughput.png)"
cat "$results/summary.md"
