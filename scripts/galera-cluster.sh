#!/usr/bin/env bash
# A MariaDB Galera cluster of three nodes on this machine, for the tests.
#
#   scripts/galera-cluster.sh start DIR     start every node of the cluster in DIR that is not
#                                           running, and wait until all three are Synced in
#                                           the Primary component:
#                                           - no node running (a new cluster, or one stopped or
#                                             lost whole): bootstrap it from the node that holds
#                                             the latest transaction (node 1 of a new one);
#                                           - nodes running but none in the Primary component
#                                             (the others were lost): make the most advanced of
#                                             them Primary again (pc.bootstrap);
#                                           - then every other node joins (state transfer by
#                                             rsync, or IST from the gcache).
#                                           Prints four ODBC connection strings on standard
#                                           output: node 1, node 2, node 3, and one that names
#                                           all three (the driver connects to the first that
#                                           answers)
#   scripts/galera-cluster.sh kill DIR N    kill node N (SIGKILL): a node lost
#   scripts/galera-cluster.sh cut DIR N     cut node N off from the others (nftables, on the
#                                           loopback interface only): its group communication
#                                           port and its own connections to the others' ports
#                                           drop every packet, and no new connection reaches
#                                           those ports; its SQL port stays open, so clients
#                                           still reach a node that soon leaves the Primary
#                                           component
#   scripts/galera-cluster.sh heal DIR      take the cut away again
#   scripts/galera-cluster.sh stop DIR [N]  stop node N, or every node
#   scripts/galera-cluster.sh status DIR    one line per node (running, state, cluster size);
#                                           exit 0 when all three are Synced and Primary
#
# Ports (node N uses the given port + N - 1): STOCKLOC_GALERA_PORT (SQL, 24061),
# STOCKLOC_GALERA_GCOMM_PORT (group communication, 24571), STOCKLOC_GALERA_IST_PORT (24581),
# STOCKLOC_GALERA_SST_PORT (rsync state transfer, 24591); a first start records them in DIR.
# Each node is a server of scripts/mariadb-server.sh in DIR/nodeN with the account "stockloc"
# (one password for the cluster, kept in DIR/password or STOCKLOC_TEST_MARIADB_PASSWORD). The
# cluster requires a primary key on every table (wsrep_mode=REQUIRED_PRIMARY_KEY). Run as root.
server_name=galera-cluster
server_usage="start DIR | kill DIR N | cut DIR N | heal DIR | stop DIR [N] | status DIR"
server_user=mysql
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
nodes=(1 2 3)

node_dir() { echo "$dir/node$1"; }
as_root() { mariadb --no-defaults --protocol=socket --socket="$(node_dir "$1")/mariadb.sock" -uroot "${@:2}"; }
running() { "$here/mariadb-server.sh" status "$(node_dir "$1")"; }
# A status variable of a running node ("" when it does not answer).
wsrep_status() {
    as_root "$1" -N -e "SHOW GLOBAL STATUS LIKE '$2'" 2>/dev/null | cut -f2 || true
}
synced() {
    [[ $(wsrep_status "$1" wsrep_local_state_comment) == Synced &&
    $(wsrep_status "$1" wsrep_cluster_status) == Primary ]]
}
port_of() { sed -n 's/^port=//p' "$(node_dir "$1")/node.cnf"; }

# The option file of each node, from the ports of the first start.
write_options() {
    local ports=$dir/ports
    if [[ ! -f $ports ]]; then
        mkdir -p "$dir"
        cat >"$ports" <<EOF
sql=${STOCKLOC_GALERA_PORT:-24061}
gcomm=${STOCKLOC_GALERA_GCOMM_PORT:-24571}
ist=${STOCKLOC_GALERA_IST_PORT:-24581}
sst=${STOCKLOC_GALERA_SST_PORT:-24591}
EOF
    fi
    local sql gcomm ist sst
    sql=$(sed -n 's/^sql=//p' "$ports")
    gcomm=$(sed -n 's/^gcomm=//p' "$ports")
    ist=$(sed -n 's/^ist=//p' "$ports")
    sst=$(sed -n 's/^sst=//p' "$ports")
    local members="" n
    for n in "${nodes[@]}"; do members+="${members:+,}127.0.0.1:$((gcomm + n - 1))"; done
    for n in "${nodes[@]}"; do
        local d
        d=$(node_dir "$n")
        mkdir -p "$d"
        # The paths are those scripts/mariadb-server.sh gives the server; the state transfer
        # script reads them from this file.
        cat >"$d/node.cnf" <<EOF
[mysqld]
datadir=$d/data
socket=$d/mariadb.sock
pid-file=$d/mariadb.pid
log-error=$d/mariadb.log
port=$((sql + n - 1))
bind-address=127.0.0.1
binlog_format=ROW
default_storage_engine=InnoDB
innodb_autoinc_lock_mode=2
innodb_flush_log_at_trx_commit=0
innodb_buffer_pool_size=64M
wsrep_on=ON
wsrep_provider=/usr/lib/galera/libgalera_smm.so
wsrep_cluster_name=stockloc
wsrep_cluster_address=gcomm://$members
wsrep_node_name=node$n
wsrep_node_address=127.0.0.1:$((gcomm + n - 1))
wsrep_node_incoming_address=127.0.0.1:$((sql + n - 1))
wsrep_provider_options="gmcast.listen_addr=tcp://127.0.0.1:$((gcomm + n - 1));ist.recv_addr=127.0.0.1:$((ist + n - 1));gcache.size=64M"
wsrep_sst_method=rsync
wsrep_sst_receive_address=127.0.0.1:$((sst + n - 1))
wsrep_mode=REQUIRED_PRIMARY_KEY
EOF
    done
}

password() {
    if [[ -n ${STOCKLOC_TEST_MARIADB_PASSWORD:-} ]]; then
        echo "$STOCKLOC_TEST_MARIADB_PASSWORD"
        return
    fi
    if [[ ! -s $dir/password ]]; then
        (umask 077 && head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >"$dir/password")
    fi
    cat "$dir/password"
}

# Starts node N (further arguments go to the server) and keeps its connection string.
start_node() {
    local n=$1 d
    d=$(node_dir "$n")
    STOCKLOC_MARIADB_CONFIG=$d/node.cnf STOCKLOC_TEST_MARIADB_PASSWORD=$(password) \
        "$here/mariadb-server.sh" start "$d" "$(port_of "$n")" "${@:2}" >"$d/connection"
}

# The position of the last transaction a stopped node holds: its state file's, or, after a
# crash (seqno -1), the one InnoDB recovers.
stopped_seqno() {
    local d seqno
    d=$(node_dir "$1")
    [[ -f $d/data/grastate.dat ]] || {
        echo -1
        return
    }
    seqno=$(sed -n 's/^seqno: *//p' "$d/data/grastate.dat")
    if [[ $seqno == -1 ]]; then
        (cd / && mariadbd --defaults-file="$d/node.cnf" --user="$server_user" --wsrep-recover \
            --log-error="$d/recover.log" >/dev/null 2>&1) || true
        seqno=$(sed -n 's/.*WSREP: Recovered position: .*:\(-\{0,1\}[0-9]*\).*/\1/p' \
            "$d/recover.log" | tail -n 1)
        rm -f "$d/recover.log"
    fi
    echo "${seqno:--1}"
}

# The node to bootstrap a cluster with no node running from.
most_advanced_stopped() {
    local best=1 best_seqno=-2 n seqno
    for n in "${nodes[@]}"; do
        seqno=$(stopped_seqno "$n")
        if ((seqno > best_seqno)); then
            best=$n
            best_seqno=$seqno
        fi
    done
    echo "$best"
}

wait_synced() {
    local n
    for _ in $(seq 1 600); do
        local all=1
        for n in "${nodes[@]}"; do synced "$n" || {
            all=0
            break
        }; done
        ((all)) && return 0
        sleep 0.2
    done
    log "the cluster did not come together:"
    print_status >&2
    return 1
}

print_status() {
    local n
    for n in "${nodes[@]}"; do
        if running "$n"; then
            echo "node$n: running, $(wsrep_status "$n" wsrep_local_state_comment)," \
                "$(wsrep_status "$n" wsrep_cluster_status), size $(wsrep_status "$n" wsrep_cluster_size)"
        else
            echo "node$n: not running"
        fi
    done
}

start_cluster() {
    write_options
    local n up=() down=()
    for n in "${nodes[@]}"; do
        if running "$n"; then up+=("$n"); else down+=("$n"); fi
    done
    if ((${#up[@]} == 0)); then
        n=$(most_advanced_stopped)
        log "bootstrapping the cluster from node $n"
        local state
        state=$(node_dir "$n")/data/grastate.dat
        [[ -f $state ]] && sed -i 's/^safe_to_bootstrap: *0/safe_to_bootstrap: 1/' "$state"
        start_node "$n" --wsrep-new-cluster
        local others=()
        for n in "${down[@]}"; do running "$n" || others+=("$n"); done
        down=(${others[@]+"${others[@]}"})
    else
        local primary=0 best=${up[0]} best_seqno=-2 seqno
        for n in "${up[@]}"; do
            [[ $(wsrep_status "$n" wsrep_cluster_status) == Primary ]] && primary=1
            seqno=$(wsrep_status "$n" wsrep_last_committed)
            if ((${seqno:--1} > best_seqno)); then
                best=$n
                best_seqno=${seqno:--1}
            fi
        done
        if ((!primary)); then
            log "no node is in the Primary component: node $best takes it up again"
            as_root "$best" -e "SET GLOBAL wsrep_provider_options='pc.bootstrap=YES'"
        fi
    fi
    # The joiners at once: each waits for its state transfer.
    local pids=()
    for n in ${down[@]+"${down[@]}"}; do
        log "node $n joins"
        start_node "$n" &
        pids+=($!)
    done
    local failed=0 pid
    for pid in ${pids[@]+"${pids[@]}"}; do wait "$pid" || failed=1; done
    ((!failed)) || {
        log "a node could not join; see $dir/node*/mariadb.log"
        exit 1
    }
    wait_synced
    for n in "${nodes[@]}"; do cat "$(node_dir "$n")/connection"; done
    # Connector/ODBC takes a list of addresses in Server and connects to the first that answers.
    local list="" first
    for n in "${nodes[@]}"; do list+="${list:+,}127.0.0.1:$(port_of "$n")"; done
    first=$(cat "$(node_dir 1)/connection")
    echo "$first" | sed "s/Server=127\.0\.0\.1;Port=[0-9]*/Server=$list/"
}

# The nftables table of the cut, named after the cluster's ports so that clusters never meet.
cut_table() { echo "stockloc_galera_$(sed -n 's/^gcomm=//p' "$dir/ports")"; }

cut_node() {
    local n=$1 gcomm pid other_ports="" m own own_rules=""
    gcomm=$(sed -n 's/^gcomm=//p' "$dir/ports")
    for m in "${nodes[@]}"; do ((m == n)) || other_ports+="${other_ports:+, }$((gcomm + m - 1))"; done
    pid=$(cat "$(node_dir "$n")/mariadb.pid")
    # The node's own connections to the others' ports: their local (ephemeral) ports.
    own=$(ss -tnpH state established | awk -v pid="pid=$pid," -v others=",${other_ports// /}," '
        index($0, pid) { n = split($4, peer, ":"); m = split($3, mine, ":")
                         if (index(others, "," peer[n] ",")) print mine[m] }' |
        sort -u | paste -sd, - | sed 's/,/, /g')
    if [[ -n $own ]]; then
        own_rules="iif \"lo\" tcp sport { $own } drop
        iif \"lo\" tcp dport { $own } drop"
    fi
    log "cutting node $n off (port $((gcomm + n - 1)), its connections from ${own:-no port})"
    nft -f - <<EOF
table inet $(cut_table) {
    chain input {
        type filter hook input priority -10; policy accept;
        iif "lo" tcp dport $((gcomm + n - 1)) drop
        iif "lo" tcp sport $((gcomm + n - 1)) drop
        $own_rules
        iif "lo" tcp dport { $other_ports } ct state new drop
    }
}
EOF
}

case $command in
cut)
    [[ $# -eq 3 ]] || usage
    running "$3" || {
        log "node $3 is not running"
        exit 1
    }
    cut_node "$3"
    ;;
heal)
    [[ $# -eq 2 ]] || usage
    nft delete table inet "$(cut_table)" 2>/dev/null || true
    ;;
start)
    [[ $# -eq 2 ]] || usage
    start_cluster
    ;;
kill)
    [[ $# -eq 3 ]] || usage
    d=$(node_dir "$3")
    if running "$3"; then
        pid=$(cat "$d/mariadb.pid")
        log "killing node $3 (process $pid)"
        kill -KILL "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
        rm -f "$d/mariadb.pid"
    else
        log "node $3 is not running"
    fi
    ;;
stop)
    if [[ $# -eq 3 ]]; then
        "$here/mariadb-server.sh" stop "$(node_dir "$3")"
    else
        # The last node to stop is the one safe to bootstrap from.
        for n in 3 2 1; do "$here/mariadb-server.sh" stop "$(node_dir "$n")"; done
    fi
    ;;
status)
    print_status
    for n in "${nodes[@]}"; do synced "$n" || exit 1; done
    ;;
*)
    usage
    ;;
esac
