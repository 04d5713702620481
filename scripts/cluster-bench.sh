#!/usr/bin/env bash
# Batch throughput on one server and on the clusters, as root: builds (Release, into
# build-bench), starts a MariaDB server, a 3-node Galera cluster, a PostgreSQL primary with 2
# standbys behind pgpool-II and a 3-member Patroni cluster behind HAProxy, fills each with the
# benchmark's data set, and times `stockloc check-order --orders` on an 8,000-order batch with
# each number of jobs:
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
#   patroni-primary   Patroni: HAProxy's primary port
#   patroni-replica   HAProxy's replica port (balanced over the two replicas)
#   patroni-multihost Patroni's multi-host string, target_session_attrs=read-only
#   patroni-multihost-primary   the same string with target_session_attrs=read-write
#
# Each row also counts the answers that differ from those of the PostgreSQL primary directly
# (one batch before the timings): the data set is the same everywhere, so is every answer.
#
# Then the longest wait for an answer when a node is lost under a batch: a batch on the
# Galera string whose first node is killed, one through pgpool whose standby is killed (with
# --timeout 3, which gives up a statement that pgpool leaves waiting), one on the multi-host
# string whose standby is killed, and on Patroni: the leader killed under HAProxy's primary
# port and under the multi-host primary form, the first replica in the members' order (the
# one the read-only string connects to) killed under the replica port and under the
# read-only string; how many of the batch's sessions the member held goes to standard error.
# Prints Markdown tables on standard output.
#
# Settings (environment): STOCKLOC_CLUSTER_BENCH_JOBS ("1 4 12"), STOCKLOC_CLUSTER_BENCH_ORDERS
# (8000: the data set holds as many distinct orders of 10 reservations, each checked once),
# STOCKLOC_CLUSTER_BENCH_STOCK_ROWS (100000), STOCKLOC_CLUSTER_BENCH_HOST (the stockloc to time, the one
# built here), STOCKLOC_CLUSTER_BENCH_WORK (/tmp/stockloc-cluster-bench),
# STOCKLOC_CLUSTER_BENCH_MARIADB_PORT (25306), STOCKLOC_CLUSTER_BENCH_PGBOUNCER_PORT (25464),
# and the ports of scripts/galera-cluster.sh, scripts/pg-cluster.sh and
# scripts/patroni-cluster.sh.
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
    scripts/patroni-cluster.sh stop "$work/patroni" >/dev/null 2>&1 || true
    scripts/mariadb-server.sh stop "$work/mariadb" >/dev/null 2>&1 || true
}
trap cleanup EXIT
scripts/galera-cluster.sh start "$work/galera" >"$work/galera.connections" 2>"$work/galera.log" &
galera_start=$!
scripts/patroni-cluster.sh start "$work/patroni" >"$work/patroni.connections" \
    2>"$work/patroni.log" &
patroni_start=$!
scripts/pg-cluster.sh start "$work/pg-cluster" >"$work/pg-cluster.connections" 2>"$work/pg.log"
mariadb=$(scripts/mariadb-server.sh start "$work/mariadb" "$mariadb_port" 2>/dev/null)
wait "$galera_start" || {
    cat "$work/galera.log" >&2
    exit 1
}
wait "$patroni_start" || {
    cat "$work/patroni.log" >&2
    exit 1
}
mapfile -t galera <"$work/galera.connections"
mapfile -t pg <"$work/pg-cluster.connections"
mapfile -t patroni <"$work/patroni.connections"
patroni_port=$(sed -n 's/.*Servername=[0-9.]*;Port=\([0-9]*\).*/\1/p' <<<"${patroni[3]}")

# The data set, written once per server (the clusters replicate it).
for target in "$mariadb" "${galera[0]}" "${pg[0]}" "${patroni[0]}"; do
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
# Patroni's members: psql on member N (127.0.0.N+1).
patroni_psql() { # N SQL
    PGCONNECT_TIMEOUT=2 "$pg_bin/psql" -X -tA -h "127.0.0.$(($1 + 1))" -p "$patroni_port" \
        -U postgres -d postgres -c "$2" 2>/dev/null || true
}
target=$(patroni_psql "$(scripts/patroni-cluster.sh leader "$work/patroni")" "SELECT pg_current_wal_flush_lsn()")
for n in 1 2 3; do
    until [[ $(patroni_psql "$n" "SELECT NOT pg_is_in_recovery() OR pg_last_wal_replay_lsn() >= '$target'") == t ]]; do
        sleep 0.2
    done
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
# The answers of a batch's output, "ORDER CODE" per line in input order.
answers() { awk '$1 ~ /^[0-9]{10}$/ && $2 ~ /^[0-9]{5}$/ { print $1, $2 }' "$@"; }
# How many of the reference's answers ANSWERS (a file) does not hold as they are there.
differing() { diff "$work/reference" "$1" | grep -c '^<' || true; }

check "$work/batch" "${pg[0]}" 4
answers "$work/batch.answers" >"$work/reference"
(($(wc -l <"$work/reference") == batch)) || log "the reference batch on the primary is incomplete"

# The Galera string that starts with node N.
galera_from() {
    local list="" k node
    for k in 0 1 2; do
        node=${galera[$((($1 - 1 + k) % 3))]}
        list+="${list:+,}127.0.0.1:$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"$node")"
    done
    sed "s/Server=[^;]*/Server=$list/" <<<"${galera[3]}"
}

echo "| topology | $(for j in $jobs_list; do printf '%s job(s) | ' "$j"; done)answers unlike the primary's |"
echo "|---|$(for _ in $jobs_list; do printf -- '---:|'; done)---:|"
for topology in mariadb galera-1 galera-3 pg-primary pg-pool pg-multihost pgbouncer \
    patroni-primary patroni-replica patroni-multihost patroni-multihost-primary; do
    row="| $topology |"
    unlike=0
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
            for ((n = 0; n < parts; n++)); do cat "$work/part0$n.answers"; done >"$work/batch.answers"
            ;;
        pg-primary) check "$work/batch" "${pg[0]}" "$jobs" ;;
        pg-pool) check "$work/batch" "${pg[3]}" "$jobs" ;;
        pg-multihost) check "$work/batch" "${pg[4]}" "$jobs" ;;
        pgbouncer) check "$work/batch" "$pgbouncer" "$jobs" ;;
        patroni-primary) check "$work/batch" "${patroni[0]}" "$jobs" ;;
        patroni-replica) check "$work/batch" "${patroni[1]}" "$jobs" ;;
        patroni-multihost) check "$work/batch" "${patroni[2]}" "$jobs" ;;
        patroni-multihost-primary) check "$work/batch" "${patroni[4]}" "$jobs" ;;
        esac
        end=$(now)
        row+=" $(rate "$batch" "$start" "$end") |"
        answers "$work/batch.answers" >"$work/batch.compared"
        unlike=$((unlike + $(differing "$work/batch.compared")))
    done
    echo "$row $unlike |"
done

# The time from a node's loss to the batch answering again: a batch of 4 jobs, the node it
# reads from killed a quarter of the way through; the longest time without a new answer line
# from the kill until the batch ends (the orders in flight when the node went are checked
# again; lines come in input order). The kill runs beside the count, since the lines answered
# while it waits for the node's processes to end count too.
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
        echo "| $name | the batch ended early: $(tail -n 1 "$out") | | | |"
        return
    }
    local seen last t count longest=0 killer
    seen=$(lines "$out")
    last=$(now)
    "${@:5}" >/dev/null 2>&1 &
    killer=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.01
        t=$(now)
        count=$(lines "$out")
        if ((count > seen)) || ! kill -0 "$pid" 2>/dev/null; then
            longest=$(awk -v a="$last" -v b="$t" -v m="$longest" 'BEGIN { print (b - a > m ? b - a : m) }')
            seen=$count last=$t
        fi
    done
    wait "$killer" || true
    local status=0
    wait "$pid" || status=$?
    local figure
    figure="$(awk -v m="$longest" 'BEGIN { printf "%.2f", m }') s"
    # A batch that hangs past the timeout (124) never answered again.
    ((status == 124)) && figure="no answer within 120 s"
    answers "$out" >"$out.answers"
    echo "| $name | $figure | $(grep -c -E ' 09999 ' "$out" || true) | $(differing "$out.answers") | $status |"
}
# patroni_loss NAME LABEL CONNECTION leader|replica: loss with the leader or a replica killed
# (the first in the members' order that does not lead: the multi-host read-only string's
# choice, and one of the two the replica port balances over), then the member restarted.
patroni_loss() {
    local leader member n
    leader=$(scripts/patroni-cluster.sh leader "$work/patroni")
    member=$leader
    if [[ $4 == replica ]]; then
        for n in 3 2 1; do ((n == leader)) || member=$n; done
    fi
    loss "$1" "$2" "$3" "--timeout 3" patroni_kill "$member"
    log "$1: member $member killed, $(cat "$work/killed-sessions") of the batch's sessions on it"
    scripts/patroni-cluster.sh start "$work/patroni" >/dev/null 2>&1
}
# Kills member N, its client sessions on the data set's database counted first.
patroni_kill() {
    scripts/patroni-cluster.sh sessions "$work/patroni" "$1" >"$work/killed-sessions"
    scripts/patroni-cluster.sh kill "$work/patroni" "$1"
}
echo
echo "| node lost | longest wait for an answer | answers 09999 | answers unlike the primary's | exit status |"
echo "|---|---:|---:|---:|---:|"
loss galera "Galera node 1 (of a string naming all three)" "${galera[3]}" "" \
    scripts/galera-cluster.sh kill "$work/galera" 1
loss pgpool "a standby behind pgpool (--timeout 3)" "${pg[3]}" "--timeout 3" \
    scripts/pg-cluster.sh kill "$work/pg-cluster" 1
scripts/pg-cluster.sh start "$work/pg-cluster" >/dev/null 2>&1
loss multihost "the standby of a multi-host string" "${pg[4]}" "" \
    scripts/pg-cluster.sh kill "$work/pg-cluster" 1
patroni_loss patroni-primary "the Patroni leader, under HAProxy's primary port (--timeout 3)" \
    "${patroni[0]}" leader
patroni_loss patroni-multihost-primary "the Patroni leader, under the multi-host primary form (--timeout 3)" \
    "${patroni[4]}" leader
patroni_loss patroni-replica "a Patroni replica, under HAProxy's replica port (--timeout 3)" \
    "${patroni[1]}" replica
patroni_loss patroni-multihost "the batch's Patroni replica, under the read-only multi-host string (--timeout 3)" \
    "${patroni[2]}" replica
