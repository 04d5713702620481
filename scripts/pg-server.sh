#!/usr/bin/env bash
# A private PostgreSQL server for the tests.
#
#   scripts/pg-server.sh start DIR PORT   create a cluster in DIR if it has none, start it on
#                                         127.0.0.1:PORT (unix socket in /tmp), create the
#                                         database "stockloc"; prints the ODBC connection
#                                         string on standard output
#   scripts/pg-server.sh stop DIR         stop the server of DIR
#   scripts/pg-server.sh status DIR       exit 0 when it runs
#
# Run as root; the server runs as the user postgres, with trust authentication for local
# connections (a test server only). Both commands may be repeated. STOCKLOC_PG_SERVER_OPTIONS
# adds server settings at start ("-c shared_preload_libraries=pg_stat_statements").
server_name=pg-server
server_usage="start DIR PORT | stop DIR | status DIR"
server_user=postgres
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
port=${3:-}
socket_dir=/tmp
bin=$(postgres_bin)

running() { [[ -f $dir/PG_VERSION ]] && as_server "$bin/pg_ctl" -D "$dir" status >/dev/null 2>&1; }

case $command in
start)
    [[ -n $port ]] || usage
    mkdir -p "$dir"
    chown "$server_user:$server_user" "$dir"
    chmod 700 "$dir"
    if [[ ! -f $dir/PG_VERSION ]]; then
        log "creating a cluster in $dir"
        as_server "$bin/initdb" -D "$dir" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
    fi
    if running; then
        log "already running in $dir"
    else
        log "starting on 127.0.0.1:$port"
        as_server "$bin/pg_ctl" -D "$dir" -l "$dir/server.log" -w -t 60 \
            -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$socket_dir ${STOCKLOC_PG_SERVER_OPTIONS:-}" \
            start >/dev/null || {
            log "could not start; the end of $dir/server.log:"
            tail -n 5 "$dir/server.log" >&2
            exit 1
        }
    fi
    # The port the server of DIR really listens on (it may have been started earlier).
    port=$(sed -n 4p "$dir/postmaster.pid")
    for _ in $(seq 1 60); do
        "$bin/pg_isready" -q -h "$socket_dir" -p "$port" && break
        sleep 1
    done
    "$bin/pg_isready" -q -h "$socket_dir" -p "$port" || {
        log "not ready; see $dir/server.log"
        exit 1
    }
    psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$socket_dir" -p "$port" -U postgres -d postgres)
    if [[ -z $("${psql[@]}" -tAc "SELECT 1 FROM pg_database WHERE datname = 'stockloc'") ]]; then
        "${psql[@]}" -c "CREATE DATABASE stockloc"
    fi
    echo "Driver=PostgreSQL ANSI;Servername=$socket_dir;Port=$port;Database=stockloc;Uid=postgres;UseServerSidePrepare=0"
    ;;
stop)
    if running; then
        log "stopping the server of $dir"
        as_server "$bin/pg_ctl" -D "$dir" -m fast -w stop >/dev/null
    else
        log "no server running in $dir"
    fi
    ;;
status)
    running
    ;;
*)
    usage
    ;;
esac
