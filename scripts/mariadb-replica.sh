#!/usr/bin/env bash
# A MariaDB primary and a replica of it by GTID replication, on this machine, for the tests.
#
#   scripts/mariadb-replica.sh start DIR    start whatever of the pair in DIR is not running:
#                                           the primary (scripts/mariadb-server.sh, DIR/primary,
#                                           with a binary log) and the replica (DIR/replica,
#                                           read_only), which replicates from the primary's
#                                           position at its first start on
#                                           (MASTER_USE_GTID=slave_pos); waits until the replica
#                                           has applied everything the primary had written.
#                                           Prints two ODBC connection strings on standard
#                                           output: the primary, the replica
#   scripts/mariadb-replica.sh stop DIR     stop the replica and the primary
#   scripts/mariadb-replica.sh status DIR   exit 0 when both run and the replica replicates
#
# Ports: STOCKLOC_MARIADB_REPLICATION_PORT (the primary, 25316; the replica on that + 1); a
# first start records them in DIR. Replication is asynchronous: a reader that must see a write
# made a moment ago waits until the replica has applied the primary's @@gtid_binlog_pos taken
# after it (MASTER_GTID_WAIT). The account "stockloc" has one password on both servers (the
# primary's account statements replicate): STOCKLOC_TEST_MARIADB_PASSWORD when set, otherwise
# one generated into DIR/password. The replication account's password is generated into
# DIR/replication-password. Run as root; the servers run as the user mysql.
server_name=mariadb-replica
server_usage="start DIR | stop DIR | status DIR"
server_user=mysql
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"

on() { # SERVER (primary, replica) MARIADB-ARGUMENT...
    local socket=$dir/$1/mariadb.sock
    shift
    mariadb --no-defaults --protocol=socket --socket="$socket" -uroot "$@"
}
recorded() { sed -n "s/^$1=//p" "$dir/ports"; }
# A secret of DIR, generated at the first start.
secret() { # FILE
    if [[ ! -s $1 ]]; then
        (umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >"$1")
    fi
    cat "$1"
}
# The replica's replication threads both run, and the primary's position has been applied.
replicating() {
    local status
    status=$(on replica -e "SHOW SLAVE STATUS\G" 2>/dev/null) || return 1
    grep -q "Slave_IO_Running: Yes" <<<"$status" && grep -q "Slave_SQL_Running: Yes" <<<"$status"
}

case $command in
start)
    mkdir -p "$dir"
    if [[ ! -f $dir/ports ]]; then
        primary_port=${STOCKLOC_MARIADB_REPLICATION_PORT:-25316}
        echo "primary=$primary_port" >"$dir/ports"
        echo "replica=$((primary_port + 1))" >>"$dir/ports"
    fi
    primary_port=$(recorded primary)
    replica_port=$(recorded replica)
    if [[ -z ${STOCKLOC_TEST_MARIADB_PASSWORD:-} ]]; then
        STOCKLOC_TEST_MARIADB_PASSWORD=$(secret "$dir/password")
        export STOCKLOC_TEST_MARIADB_PASSWORD
    fi
    primary=$("$here/mariadb-server.sh" start "$dir/primary" "$primary_port" --server-id=1 \
        --log-bin=mariadb-bin --binlog-format=ROW --log-bin-trust-function-creators=1)
    replica=$("$here/mariadb-server.sh" start "$dir/replica" "$replica_port" --server-id=2 \
        --read-only=ON --relay-log=relay-bin)
    replication_password=$(secret "$dir/replication-password")
    on primary <<SQL
CREATE USER IF NOT EXISTS 'stockloc_replication'@'127.0.0.1' IDENTIFIED BY '$replication_password';
GRANT REPLICATION SLAVE ON *.* TO 'stockloc_replication'@'127.0.0.1';
SQL
    position=$(on primary -N -e "SELECT @@GLOBAL.gtid_binlog_pos")
    if [[ -z $(on replica -e "SHOW SLAVE STATUS") ]]; then
        # From the primary's position now on: the replica made its own accounts and database.
        log "replicating from port $primary_port after $position"
        on replica <<SQL
SET GLOBAL gtid_slave_pos = '$position';
CHANGE MASTER TO MASTER_HOST = '127.0.0.1', MASTER_PORT = $primary_port,
  MASTER_USER = 'stockloc_replication', MASTER_PASSWORD = '$replication_password',
  MASTER_USE_GTID = slave_pos, MASTER_CONNECT_RETRY = 1;
START SLAVE;
SQL
    fi
    for _ in $(seq 1 300); do
        replicating && break
        sleep 0.1
    done
    replicating || {
        log "the replica does not replicate; see $dir/replica/mariadb.log"
        on replica -e "SHOW SLAVE STATUS\G" >&2 || true
        exit 1
    }
    [[ $(on replica -N -e "SELECT MASTER_GTID_WAIT('$position', 30)") == 0 ]] || {
        log "the replica did not apply $position; see $dir/replica/mariadb.log"
        exit 1
    }
    log "replica on port $replica_port applied the primary's $position"
    echo "$primary"
    echo "$replica"
    ;;
stop)
    status=0
    "$here/mariadb-server.sh" stop "$dir/replica" || status=1
    "$here/mariadb-server.sh" stop "$dir/primary" || status=1
    exit $status
    ;;
status)
    "$here/mariadb-server.sh" status "$dir/primary" && "$here/mariadb-server.sh" status "$dir/replica" &&
        replicating
    ;;
*)
    usage
    ;;
esac
