#!/usr/bin/env bash
# Batch throughput on one server and on the clusters, as root: builds (Release, into
# build-bench), starts a MariaDB server, a 3-node Galera cluster and a PostgreSQL primary with
# 2 standbys behind pgpool-II, fills each with the benchmark's data set, and times
# `stockloc check-order --orders` on an 8,000-order batch with each number of jobs:
#
#   mariadb        one MariaDB server
#   galera-1       one Galera node (the string names all three, node 1 first)
#   galera-3       the jobs spread over the three nodes (one host process per node, each with
#                  a string that starts with its node, a third of the batch each)
#   pg-primary     the PostgreSQL primary
#   pg-pool        through pgpool (reads balanced over the standbys)
#   pg-multihost   a libpq multi-host string to the standbys (target_session_attrs=read-only)
#   pgbouncer      PgBouncer in transaction pooling (a pool of 20) in front of the primary
#                  (UseServerSidePrepare=0: the values go in the statement text)
#
# Then the time from a node's loss to the batch answering again: a batch on the Galera string
# whose first node is killed, one through pgpool whose standby is killed (with --timeout 3,
# which gives up a statement that pgpool leaves waiting), and one on the multi-host string
# whose standby is killed. Prints Markdown tables on standard output.
#
# Settings (environment): STOCKLOC_CLUSTER_BENCH_JOBS ("1 4 12"), STOCKLOC_CLUSTER_BENCH_ORDERS
# (8000: the data set holds as many distinct orders of 10 reservations, each checked once),
# STOCKLOC_CLUSTER_BENCH_STOCK_ROWS (100000), STOCKLOC_CLUSTER_BENCH_HOST (the stockloc to time, the one
# built here), STOCKLOC_CLUSTER_BENCH_WORK (/tmp/stockloc-cluster-bench),
# STOCKLOC_CLUSTER_BENCH_MARIADB_PORT (25306), STOCKLOC_CLUSTER_BENCH_PGBOUNCER_PORT (25464),
# and the ports of scripts/galera-cluster.sh and scripts/pg-cluster.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build-bench
work=${STOCKLOC_CLUSTER_BENCH_WORK:-/tmp/stockloc-cluster-bench}
jobs_list=${STOCKLOC_CLUSTER_BENCH_JOBS:-"1 4 12"}
batch=${STOCKLOC_CLUSTER_BENCH_ORDERS:-8000}
stock_rows=${STOCKLOC_CLUSTER_BENCH_STOCK_ROWS:-100000}
mariadb_port=${STOCKLOC_CLUSTER_BENCH_MARIADB_PORT:-25306}
pgbouncer_port=${STOCKLOC_CLUSTER_BENCH_PGBOUNCER_PORT:-25464}
# shellcheck source=scripts/postgres-bin.sh
source "$root/scripts/postgres-bin.sh"
pg_bin=$(postgres_bin)

log() { echo "cluster-bench: $*" >&2; }

scripts/install-deps.sh
log "building into $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTOCKLOC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
stockloc=${STOCKLOC_CLUSTER_BENCH_HOST:-$build/stockloc}

mkdir -p "$work"
chmod 755 "$work"
cleanup() {
    local pid
    pid=$(cat "$work/pgbouncer/pgbouncer.pid" 2>/dev/null || true)
    if [[ -n $pid ]]; then kill -TERM "$pid" 2>/dev/null || true; fi
    scripts/galera-cluster.sh stop "$work/galera" >/dev/null 2>&1 || true
    scripts/pg-cluster.sh stop "$work/pg-cluster" >/dev/null 2>&1 || true
    scripts/mariadb-server.sh stop "$work/mariadb" >/dev/null 2>&1 || true
}
trap cleanup EXIT
scripts/galera-cluster.sh start "$work/galera" >"$work/galera.connections" 2>"$work/galera.log" &
galera_start=$!
scripts/pg-cluster.sh start "$work/pg-cluster" >"$work/pg-cluster.connections" 2>"$work/pg.log"
mariadb=$(scripts/mariadb-server.sh start "$work/mariadb" "$mariadb_port" 2>/dev/null)
wait "$galera_start" || {
    cat "$work/galera.log" >&2
    exit 1
}
mapfile -t galera <"$work/galera.connections"
mapfile -t pg <"$work/pg-cluster.connections"

# The data set, written once per server (the clusters replicate it).
for target in "$mariadb" "${galera[0]}" "${pg[0]}"; do
    "$build/bench/stockloc_generate" --connection "$target" --stock-rows "$stock_rows" \
        --orders "$batch" 2>/dev/null ||
        log "the data set is there already (or see the generator's message above)"
done
primary_port=$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"${pg[0]}")
target=$("$pg_bin/psql" -X -tA -h /tmp -p "$primary_port" -U postgres -d postgres \
    -c "SELECT pg_current_wal_flush_lsn()")
for standby in "${pg[1]}" "${pg[2]}"; do
    port=$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"$standby")
    until [[ $("$pg_bin/psql" -X -tA -h /tmp -p "$port" -U postgres -d postgres \
        -c "SELECT pg_last_wal_replay_lsn() >= '$target'") == t ]]; do sleep 0.2; done
done

# PgBouncer in front of the primary, transaction pooling: each transaction (each statement,
# under autocommit) on any server connection of the pool. The user is listed (auth_file) and
# trusted; psqlODBC's extra_float_digits startup parameter is let through.
mkdir -p "$work/pgbouncer"
printf '"postgres" ""\n' >"$work/pgbouncer/users.txt"
cat >"$work/pgbouncer/pgbouncer.ini" <<EOF
[databases]
stockloc = host=127.0.0.1 port=$primary_port dbname=stockloc
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $pgbouncer_port
unix_socket_dir =
pool_mode = transaction
default_pool_size = 20
max_client_conn = 200
auth_type = trust
auth_file = $work/pgbouncer/users.txt
server_reset_query =
ignore_startup_parameters = extra_float_digits
pidfile = $work/pgbouncer/pgbouncer.pid
logfile = $work/pgbouncer/pgbouncer.log
EOF
chown -R postgres "$work/pgbouncer"
(cd / && runuser -u postgres -- pgbouncer -d "$work/pgbouncer/pgbouncer.ini")
pgbouncer="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pgbouncer_port;Database=stockloc;Uid=postgres;UseServerSidePrepare=0"

seq 1 "$batch" | awk '{ printf "%010d\n", $1 }' >"$work/batch"

now() { date +%s.%N; }
# check FILE STRING JOBS: the batch, its answers to FILE.answers.
check() {
    "$stockloc" check-order --orders "$1" --connect "$2" --jobs "$3" >"$1.answers" 2>"$1.errors" ||
        [[ $? == 1 ]]
}
rate() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.0f", n / (b - a) }'; }

# The Galera string that starts with node N.
galera_from() {
    local list="" k node
    for k in 0 1 2; do
        node=${galera[$((($1 - 1 + k) % 3))]}
        list+="${list:+,}127.0.0.1:$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"$node")"
    done
    sed "s/Server=[^;]*/Server=$list/" <<<"${galera[3]}"
}

echo "| topology | $(for j in $jobs_list; do printf '%s job(s) | ' "$j"; done)"
echo "|---|$(for _ in $jobs_list; do printf -- '---:|'; done)"
for topology in mariadb galera-1 galera-3 pg-primary pg-pool pg-multihost pgbouncer; do
    row="| $topology |"
    for jobs in $jobs_list; do
        start=$(now)
        case $topology in
        mariadb) check "$work/batch" "$mariadb" "$jobs" ;;
        galera-1) check "$work/batch" "${galera[3]}" "$jobs" ;;
        galera-3)
            # As many host processes as nodes (fewer with fewer jobs), the jobs shared out.
            parts=$((jobs < 3 ? jobs : 3))
            split -n "l/$parts" -d "$work/batch" "$work/part"
            pids=()
            for ((n = 1; n <= parts; n++)); do
                check "$work/part0$((n - 1))" "$(galera_from "$n")" $(((jobs + parts - n) / parts)) &
                pids+=($!)
            done
            for pid in "${pids[@]}"; do wait "$pid"; done
            ;;
        pg-primary) check "$work/batch" "${pg[0]}" "$jobs" ;;
        pg-pool) check "$work/batch" "${pg[3]}" "$jobs" ;;
        pg-multihost) check "$work/batch" "${pg[4]}" "$jobs" ;;
        pgbouncer) check "$work/batch" "$pgbouncer" "$jobs" ;;
        esac
        end=$(now)
        row+=" $(rate "$batch" "$start" "$end") |"
    done
    echo "$row"
done

# The time from a node's loss to the batch answering again: a batch of 4 jobs, the node it
# reads from killed a quarter of the way through, until the fifth line after the kill (the
# four orders in flight when the node went are checked again; lines come in input order).
lines() { grep -c -E '^[0-9]{10} ' "$1" || true; }
# loss NAME LABEL CONNECTION OPTIONS KILL...: OPTIONS (split into words, may be empty) go to
# the batch.
loss() {
    local name=$2 connection=$3 out=$work/loss-$1
    # shellcheck disable=SC2086
    timeout 120 "$stockloc" check-order --orders "$work/batch" --connect "$connection" --jobs 4 \
        $4 >"$out" 2>&1 &
    local pid=$!
    until (($(lines "$out") >= batch / 4)) || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
    kill -0 "$pid" 2>/dev/null || {
        echo "| $name | the batch ended early: $(tail -n 1 "$out") | |"
        return
    }
    local before killed answered
    before=$(lines "$out")
    killed=$(now)
    "${@:5}" >/dev/null 2>&1
    until (($(lines "$out") > before + 4)) || ! kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
    answered=$(now)
    local status=0
    wait "$pid" || status=$?
    local figure
    figure="$(awk -v a="$killed" -v b="$answered" 'BEGIN { printf "%.2f", b - a }') s"
    # A batch that hangs past the timeout (124) never answered again.
    ((status == 124)) && figure="no answer within 120 s"
    echo "| $name | $figure | $(grep -c -E ' 09999 ' "$out" || true) | $status |"
}
echo
echo "| node lost | to the batch answering again | answers 09999 | exit status |"
echo "|---|---:|---:|---:|"
loss galera "Galera node 1 (of a string naming all three)" "${galera[3]}" "" \
    scripts/galera-cluster.sh kill "$work/galera" 1
loss pgpool "a standby behind pgpool (--timeout 3)" "${pg[3]}" "--timeout 3" \
    scripts/pg-cluster.sh kill "$work/pg-cluster" 1
scripts/pg-cluster.sh start "$work/pg-cluster" >/dev/null 2>&1
loss multihost "the standby of a multi-host string" "${pg[4]}" "" \
    scripts/pg-cluster.sh kill "$work/pg-cluster" 1
