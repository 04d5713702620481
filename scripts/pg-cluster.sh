#!/usr/bin/env bash
# A PostgreSQL primary with two streaming hot standbys and pgpool-II in front of them, on this
# machine, for the tests.
#
#   scripts/pg-cluster.sh start DIR     start whatever of the cluster in DIR is not running: the
#                                       primary (scripts/pg-server.sh, DIR/primary), standbys 1
#                                       and 2 (scripts/pg-standby.sh, DIR/standby1 and 2; a lost
#                                       one is started again and attached to pgpool again),
#                                       and pgpool-II in streaming-replication mode with load
#                                       balancing: every read goes to a standby, every write
#                                       and every transaction that wrote to the primary.
#                                       Prints five ODBC connection strings on standard output:
#                                       the primary, standby 1, standby 2, pgpool, and a
#                                       multi-host string to the standbys (libpq connects to
#                                       the first that answers and is read-only)
#   scripts/pg-cluster.sh kill DIR N    kill standby N (SIGKILL to its postmaster): a node lost
#   scripts/pg-cluster.sh stop DIR      stop pgpool, the standbys and the primary
#   scripts/pg-cluster.sh status DIR    pgpool's view of its backends; exit 0 when pgpool
#                                       runs and every backend is up
#
# Ports: STOCKLOC_PG_CLUSTER_PORT (the primary, 25441; standby N on that + N),
# STOCKLOC_PGPOOL_PORT (25999) and STOCKLOC_PGPOOL_PCP_PORT (25998); a first start records
# them in DIR. Replication is asynchronous: a reader that must see a write made a moment ago
# waits until its standby has replayed it (pg_last_wal_replay_lsn), or the primary is set to
# synchronous_commit=remote_apply. The servers trust local connections (test servers only);
# pgpool's control port takes a password generated into DIR/pcppass. Run as root; the
# servers and pgpool run as the user postgres.
server_name=pg-cluster
server_usage="start DIR | kill DIR N | stop DIR | status DIR"
server_user=postgres
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
socket_dir=/tmp
bin=$(postgres_bin)
standbys=(1 2)
pool=$dir/pgpool

recorded() { sed -n "s/^$1=//p" "$dir/ports"; }
pool_pid() {
    local pid
    pid=$(tr -d '\0' 2>/dev/null <"$pool/pgpool.pid") || return 1
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}
# pgpool's own view of its backends: "id status role" per backend.
pool_nodes() {
    PGCONNECT_TIMEOUT=5 timeout 10 "$bin/psql" -X -q -tA -F ' ' -h 127.0.0.1 -p "$(recorded pool)" \
        -U postgres -d postgres -c "SHOW pool_nodes" 2>/dev/null | awk '{ print $1, $4, $7 }'
}
all_up() {
    local nodes
    nodes=$(pool_nodes) || return 1
    [[ $(grep -c ' up ' <<<"$nodes") -eq 3 ]]
}

record_ports() {
    mkdir -p "$dir"
    chmod 755 "$dir"
    [[ -f $dir/ports ]] && return
    cat >"$dir/ports" <<EOF
primary=${STOCKLOC_PG_CLUSTER_PORT:-25441}
pool=${STOCKLOC_PGPOOL_PORT:-25999}
pcp=${STOCKLOC_PGPOOL_PCP_PORT:-25998}
EOF
}

write_pool_config() {
    local primary
    primary=$(recorded primary)
    mkdir -p "$pool"
    if [[ ! -s $pool/pcp.conf ]]; then
        local password
        password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
        (umask 077 && echo "stockloc:$(pg_md5 "$password")" >"$pool/pcp.conf")
        (umask 077 && echo "127.0.0.1:$(recorded pcp):stockloc:$password" >"$dir/pcppass")
    fi
    cat >"$pool/pgpool.conf" <<EOF
backend_clustering_mode = 'streaming_replication'
listen_addresses = '127.0.0.1'
port = $(recorded pool)
pcp_listen_addresses = '127.0.0.1'
pcp_port = $(recorded pcp)
unix_socket_directories = '$pool'
pcp_socket_dir = '$pool'
wd_ipc_socket_dir = '$pool'
logdir = '$pool'
pid_file_name = '$pool/pgpool.pid'
log_destination = 'stderr'
enable_pool_hba = off
num_init_children = 32
max_pool = 1
load_balance_mode = on
statement_level_load_balance = off
disable_load_balance_on_write = 'transaction'
# Only these functions write: a read such as pg_last_wal_replay_lsn() is balanced too (with no
# list, pgpool sends every statement that calls a volatile function to the primary).
write_function_list = 'nextval,setval'
sr_check_period = 5
sr_check_user = 'postgres'
sr_check_database = 'postgres'
health_check_period = 2
health_check_user = 'postgres'
health_check_database = 'postgres'
failover_on_backend_error = on
failover_command = ''
use_watchdog = off
EOF
    local n
    for n in 0 1 2; do
        cat >>"$pool/pgpool.conf" <<EOF
backend_hostname$n = '127.0.0.1'
backend_port$n = $((primary + n))
backend_weight$n = $((n == 0 ? 0 : 1))
backend_flag$n = 'ALLOW_TO_FAILOVER'
EOF
    done
    : >"$pool/pool_hba.conf"
    chown -R "$server_user:$server_user" "$pool"
    chmod 700 "$pool"
}

start_pool() {
    log "starting pgpool on 127.0.0.1:$(recorded pool)"
    # -D: forget the backends a previous run had detached. In a session of its own, as
    # scripts/mariadb-server.sh starts its server.
    (cd / && exec setsid runuser -u "$server_user" -- pgpool -n -D -f "$pool/pgpool.conf" \
        -F "$pool/pcp.conf" -a "$pool/pool_hba.conf") </dev/null >>"$pool/pgpool.log" 2>&1 &
}

pcp() {
    PCPPASSFILE=$dir/pcppass "$1" -h 127.0.0.1 -p "$(recorded pcp)" -U stockloc -w "${@:2}"
}

start_cluster() {
    record_ports
    local primary_port connection
    primary_port=$(recorded primary)
    connection=$("$here/pg-server.sh" start "$dir/primary" "$primary_port")
    # A standby lost for a while finds the WAL it missed still on the primary.
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$primary_port" -U postgres \
        -d postgres -c "ALTER SYSTEM SET wal_keep_size = '256MB'" -c "SELECT pg_reload_conf()" \
        >/dev/null
    local n pids=() restarted=()
    for n in "${standbys[@]}"; do
        "$here/pg-standby.sh" status "$dir/standby$n" 2>/dev/null || restarted+=("$n")
        "$here/pg-standby.sh" start "$dir/primary" "$dir/standby$n" $((primary_port + n)) \
            >"$dir/standby$n.connection" &
        pids+=($!)
    done
    local failed=0 pid
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    ((!failed)) || {
        log "a standby did not start"
        exit 1
    }

    write_pool_config
    if pool_pid >/dev/null; then
        # Standbys started again: pgpool takes them back.
        for n in ${restarted[@]+"${restarted[@]}"}; do
            log "attaching standby $n to pgpool again"
            pcp pcp_attach_node -n "$n" >/dev/null
        done
    else
        start_pool
    fi
    for _ in $(seq 1 300); do
        all_up && break
        sleep 0.2
    done
    all_up || {
        log "pgpool does not see every backend up; see $pool/pgpool.log"
        pool_nodes >&2
        exit 1
    }

    echo "$connection" | sed "s/Servername=[^;]*/Servername=127.0.0.1/"
    for n in "${standbys[@]}"; do
        sed "s/Servername=[^;]*/Servername=127.0.0.1/" "$dir/standby$n.connection"
    done
    echo "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$(recorded pool);Database=stockloc;Uid=postgres"
    # psqlODBC cuts a list of ports in Port short; libpq's own options take lists.
    echo "Driver=PostgreSQL ANSI;Database=stockloc;Uid=postgres;pqopt={host=127.0.0.1,127.0.0.1" \
        "port=$((primary_port + 1)),$((primary_port + 2)) target_session_attrs=read-only}"
}

case $command in
start)
    [[ $# -eq 2 ]] || usage
    start_cluster
    ;;
kill)
    [[ $# -eq 3 && ($3 == 1 || $3 == 2) ]] || usage
    pid_file=$dir/standby$3/postmaster.pid
    if pid=$(head -n 1 "$pid_file" 2>/dev/null) && kill -0 "$pid" 2>/dev/null; then
        port=$(sed -n 4p "$pid_file")
        log "killing standby $3 (process $pid)"
        kill -KILL "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
        # Its backends end as they notice. Then the lock files go: pg_ctl and the next start
        # would take another process that comes to hold the same number for the server.
        standby_dir=$(cd "$dir/standby$3" && pwd -P)
        for _ in $(seq 1 200); do
            left=0
            for cwd in /proc/[0-9]*/cwd; do
                [[ $(readlink "$cwd" 2>/dev/null) == "$standby_dir" ]] && {
                    left=1
                    break
                }
            done
            ((left)) || break
            sleep 0.05
        done
        rm -f "$pid_file" "$socket_dir/.s.PGSQL.$port.lock"
    else
        log "standby $3 is not running"
    fi
    ;;
stop)
    if pid=$(pool_pid); then
        log "stopping pgpool"
        # SIGINT: a fast shutdown, which does not wait for its clients.
        children=$(pgrep -P "$pid" || true)
        kill -INT "$pid"
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        # A child stuck on a backend that never answers ignores it.
        for child in $pid $children; do kill -KILL "$child" 2>/dev/null || true; done
    fi
    for n in "${standbys[@]}"; do "$here/pg-standby.sh" stop "$dir/standby$n" || true; done
    "$here/pg-server.sh" stop "$dir/primary"
    ;;
status)
    pool_pid >/dev/null || {
        echo "pgpool: not running"
        exit 1
    }
    pool_nodes
    all_up
    ;;
*)
    usage
    ;;
esac
