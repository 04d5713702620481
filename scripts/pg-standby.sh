#!/usr/bin/env bash
# A hot standby of a private PostgreSQL test server (scripts/pg-server.sh), by streaming
# replication, on the same machine.
#
#   scripts/pg-standby.sh start PRIMARY_DIR DIR PORT   copy the running server of PRIMARY_DIR
#                                                      into DIR (pg_basebackup -R) if DIR holds
#                                                      no cluster, start it on 127.0.0.1:PORT as
#                                                      a hot standby, wait until it is in
#                                                      recovery and has replayed everything the
#                                                      primary had written; prints the ODBC
#                                                      connection string on standard output
#   scripts/pg-standby.sh stop DIR                     stop the standby of DIR
#   scripts/pg-standby.sh status DIR                   exit 0 when it runs
#
# The primary's cluster (made by initdb -A trust) already lets local replication connections
# in. Run as root; both commands may be repeated.
server_name=pg-standby
server_usage="start PRIMARY_DIR DIR PORT | stop DIR | status DIR"
server_user=postgres
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
socket_dir=/tmp
bin=$(postgres_bin)

case $command in
start)
    [[ $# -eq 4 ]] || usage
    primary=$(absolute "$2")
    dir=$(absolute "$3")
    port=$4
    "$here/pg-server.sh" status "$primary" || {
        log "no server runs in $primary"
        exit 1
    }
    primary_port=$(sed -n 4p "$primary/postmaster.pid")
    on_primary=("$bin/psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$primary_port"
        -U postgres -d postgres)
    if [[ ! -f $dir/PG_VERSION ]]; then
        log "copying the server on port $primary_port into $dir"
        mkdir -p "$dir"
        chown "$server_user:$server_user" "$dir"
        chmod 700 "$dir"
        as_server "$bin/pg_basebackup" -h "$socket_dir" -p "$primary_port" -U postgres \
            -D "$dir" -R -X stream -c fast
        # A query on the standby holds back the primary's cleanup of the rows it reads,
        # instead of being cancelled by it.
        echo "hot_standby_feedback = on" >>"$dir/postgresql.auto.conf"
    fi
    [[ -f $dir/standby.signal ]] || {
        log "$dir holds a cluster that is no standby"
        exit 1
    }
    # pg-server.sh starts it (and finds the database "stockloc" already there, replicated).
    connection=$("$here/pg-server.sh" start "$dir" "$port")
    port=$(sed -n 4p "$dir/postmaster.pid")
    on_standby=("$bin/psql" -X -q -tA -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$port"
        -U postgres -d postgres)
    target=$("${on_primary[@]}" -c "SELECT pg_current_wal_flush_lsn()")
    for _ in $(seq 1 600); do
        [[ $("${on_standby[@]}" -c "SELECT pg_is_in_recovery() AND
              COALESCE(pg_last_wal_replay_lsn() >= '$target', false)") == t ]] && break
        sleep 0.1
    done
    [[ $("${on_standby[@]}" -c "SELECT pg_is_in_recovery() AND
          COALESCE(pg_last_wal_replay_lsn() >= '$target', false)") == t ]] || {
        log "the standby did not catch up with $target; see $dir/server.log"
        exit 1
    }
    [[ $("${on_primary[@]}" -c "SELECT count(*) FROM pg_stat_replication
          WHERE state = 'streaming'") -ge 1 ]] || {
        log "the primary streams to no standby"
        exit 1
    }
    log "streaming from port $primary_port, replayed up to $target"
    echo "$connection"
    ;;
stop)
    "$here/pg-server.sh" stop "$dir"
    ;;
status)
    "$here/pg-server.sh" status "$dir"
    ;;
*)
    usage
    ;;
esac
