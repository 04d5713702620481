#!/usr/bin/env bash
# A private MariaDB server for the tests.
#
#   scripts/mariadb-server.sh start DIR PORT [OPTION...]
#                                              create a server in DIR/data if there is none,
#                                              start it on 127.0.0.1:PORT, create the database
#                                              "stockloc" and the account "stockloc" (which
#                                              may create and drop databases stockloc...);
#                                              prints the ODBC connection string on standard
#                                              output. OPTIONs go to the server as they stand
#   scripts/mariadb-server.sh stop DIR         stop the server of DIR
#   scripts/mariadb-server.sh status DIR       exit 0 when it runs
#
# The account's password is STOCKLOC_TEST_MARIADB_PASSWORD when set, otherwise the one kept
# in DIR/password, which a first start generates. The server keeps CHAR values at full width
# (sql_mode PAD_CHAR_TO_FULL_LENGTH). The server reads no option file but the one that
# STOCKLOC_MARIADB_CONFIG names, when set (scripts/galera-cluster.sh makes its nodes so). Run as
# root; the server runs as the user mysql. Both commands may be repeated.
server_name=mariadb-server
server_usage="start DIR PORT [OPTION...] | stop DIR | status DIR"
server_user=mysql
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
port=${3:-}
server_options=("${@:4}")
data=$dir/data
socket=$dir/mariadb.sock
pid_file=$dir/mariadb.pid
option_file=(--no-defaults)
[[ -n ${STOCKLOC_MARIADB_CONFIG:-} ]] && option_file=(--defaults-file="$STOCKLOC_MARIADB_CONFIG")
sql_mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION,PAD_CHAR_TO_FULL_LENGTH

server_pid() {
    [[ -f $pid_file ]] || return 1
    local pid
    pid=$(cat "$pid_file")
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && echo "$pid"
}

as_root() { mariadb --no-defaults --protocol=socket --socket="$socket" -uroot "$@"; }

# A value between single quotes in SQL.
sql_quote() {
    local value=${1//\\/\\\\}
    printf "'%s'" "${value//\'/\'\'}"
}

case $command in
start)
    [[ -n $port ]] || usage
    # A temporary folder of its own: a starting server deletes the "#sql" files of the folder,
    # which in a shared /tmp are those of another server being created at the same moment.
    mkdir -p "$data" "$dir/tmp"
    chown -R "$server_user:$server_user" "$dir"
    chmod 750 "$dir"
    if [[ ! -d $data/mysql ]]; then
        log "creating a server in $data"
        (cd / && mariadb-install-db --no-defaults --user="$server_user" --datadir="$data" \
            --tmpdir="$dir/tmp" --auth-root-authentication-method=normal --skip-test-db >/dev/null)
    fi
    if server_pid >/dev/null; then
        log "already running in $dir"
        port=$(as_root -N -e "SELECT @@port")
    else
        log "starting on 127.0.0.1:$port"
        # In a session of its own, holding none of the caller's descriptors, so that the
        # server outlives this script and a caller reading its output is not kept waiting.
        (cd / && exec setsid mariadbd "${option_file[@]}" --user="$server_user" --datadir="$data" \
            --tmpdir="$dir/tmp" --port="$port" --bind-address=127.0.0.1 --socket="$socket" --pid-file="$pid_file" \
            --log-error="$dir/mariadb.log" --sql-mode="$sql_mode" "${server_options[@]}") \
            </dev/null >/dev/null 2>&1 &
        pid=$!
        # Ready when it reads a table (a node of a cluster answers "SELECT 1" before it has
        # joined, and refuses every read of a table until then).
        for _ in $(seq 1 300); do
            as_root -e "SELECT COUNT(*) FROM mysql.db" >/dev/null 2>&1 && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        as_root -e "SELECT COUNT(*) FROM mysql.db" >/dev/null 2>&1 || {
            log "could not start; the end of $dir/mariadb.log:"
            tail -n 5 "$dir/mariadb.log" >&2
            exit 1
        }
    fi

    password=${STOCKLOC_TEST_MARIADB_PASSWORD:-}
    if [[ -z $password ]]; then
        if [[ ! -s $dir/password ]]; then
            (umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >"$dir/password")
        fi
        password=$(cat "$dir/password")
    fi
    quoted=$(sql_quote "$password")
    # A login from 127.0.0.1 may be taken as coming from localhost: the account has both.
    as_root <<SQL
CREATE DATABASE IF NOT EXISTS stockloc;
CREATE USER IF NOT EXISTS 'stockloc'@'localhost' IDENTIFIED BY $quoted;
CREATE USER IF NOT EXISTS 'stockloc'@'127.0.0.1' IDENTIFIED BY $quoted;
ALTER USER 'stockloc'@'localhost' IDENTIFIED BY $quoted;
ALTER USER 'stockloc'@'127.0.0.1' IDENTIFIED BY $quoted;
GRANT ALL PRIVILEGES ON \`stockloc%\`.* TO 'stockloc'@'localhost';
GRANT ALL PRIVILEGES ON \`stockloc%\`.* TO 'stockloc'@'127.0.0.1';
SQL
    written=$password
    [[ $written == *[\;{}]* ]] && written="{$written}"
    echo "Driver=MariaDB Unicode;Server=127.0.0.1;Port=$port;Database=stockloc;Uid=stockloc;Pwd=$written"
    ;;
stop)
    if pid=$(server_pid); then
        log "stopping the server of $dir"
        kill -TERM "$pid"
        for _ in $(seq 1 60); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 1
        done
        if kill -0 "$pid" 2>/dev/null; then
            log "the server did not stop; see $dir/mariadb.log"
            exit 1
        fi
    else
        log "no server running in $dir"
    fi
    ;;
status)
    server_pid >/dev/null
    ;;
*)
    usage
    ;;
esac
