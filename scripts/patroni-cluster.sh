#!/usr/bin/env bash
# A PostgreSQL cluster of three members managed by Patroni (on a one-member etcd), with
# HAProxy in front of it, on this machine, for the tests.
#
#   scripts/patroni-cluster.sh start DIR      start whatever of the cluster in DIR is not
#                                             running: etcd, the members (pgN, each on its own
#                                             loopback address 127.0.0.(N+1), all on one
#                                             PostgreSQL port and one REST port; a member lost
#                                             comes back as a replica, rewound when it led)
#                                             and HAProxy; wait until one member leads, the
#                                             others stream from it and HAProxy reaches both.
#                                             Prints five ODBC connection strings on standard
#                                             output: HAProxy's primary port, its replica port,
#                                             a multi-host string that names the three members
#                                             (libpq connects to the first that answers and is
#                                             read-only), the member that leads now, and the
#                                             multi-host string to the one that is read-write
#   scripts/patroni-cluster.sh kill DIR N     kill member N (SIGKILL to its Patroni and its
#                                             postmaster): a node lost
#   scripts/patroni-cluster.sh leader DIR     the number of the member that leads
#   scripts/patroni-cluster.sh switchover DIR N   make member N the leader
#   scripts/patroni-cluster.sh sessions DIR N the client sessions on member N's database
#                                             stockloc (nothing when N does not answer)
#   scripts/patroni-cluster.sh stop DIR       stop HAProxy, the members and etcd
#   scripts/patroni-cluster.sh status DIR     Patroni's list of members; exit 0 when one leads
#                                             and the two others stream from it
#
# HAProxy listens on 127.0.0.1: the primary port sends every session to the member whose
# REST API answers 200 to OPTIONS /primary, the replica port (balance leastconn) to those that
# answer /replica; a member marked down has its sessions shut (on-marked-down
# shutdown-sessions), so that none stays on a replica that was promoted or a leader that lost
# its lock. Neither HAProxy nor libpq moves a session back to a member that returns.
#
# Ports: STOCKLOC_PATRONI_PORT (PostgreSQL on every member, 25451), STOCKLOC_PATRONI_REST_PORT
# (25452), STOCKLOC_PATRONI_ETCD_PORT (etcd's clients, 25479; its peers on that + 1),
# STOCKLOC_PATRONI_PRIMARY_PORT (HAProxy, 25455) and STOCKLOC_PATRONI_REPLICA_PORT (25456); a
# first start records them in DIR. Patroni's ttl is 15 s (a killed leader is replaced after
# about 12 s). The members trust local connections (test servers only). Run as root; etcd,
# Patroni, PostgreSQL and HAProxy run as the user postgres, never through systemd.
server_name=patroni-cluster
server_usage="start DIR | kill DIR N | leader DIR | switchover DIR N | sessions DIR N | stop DIR | status DIR"
server_user=postgres
# shellcheck source=scripts/server-common.sh
source "$(dirname "$0")/server-common.sh"
bin=$(postgres_bin)
members=(1 2 3)

recorded() { sed -n "s/^$1=//p" "$dir/ports"; }
address() { echo "127.0.0.$(($1 + 1))"; }
member_dir() { echo "$dir/pg$1"; }
pid_alive() { [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; }
pid_of() {
    if [[ -s $1 ]]; then tr -d '\0 \n' <"$1"; fi
}
etcd_running() { pid_alive "$(pid_of "$dir/etcd.pid")"; }
haproxy_running() { pid_alive "$(pid_of "$dir/haproxy.pid")"; }
member_running() { pid_alive "$(pid_of "$(member_dir "$1")/patroni.pid")"; }
postmaster_pid() {
    local file
    file=$(member_dir "$1")/data/postmaster.pid
    if [[ -s $file ]]; then head -n 1 "$file"; fi
}
patronictl_list() { as_server patronictl -c "$(member_dir 1)/patroni.yml" list -f json 2>/dev/null || true; }

# Starts a daemon as the servers' user in a session of its own, from a folder it can read;
# its process id (setpriv and setsid exec it, so $! is the daemon's own) into PIDFILE. Its
# output goes to LOG only, so that nothing holds the caller's standard output open.
daemon() { # PIDFILE LOG COMMAND...
    local pidfile=$1 logfile=$2
    shift 2
    (
        cd / || exit 1
        setpriv --reuid="$server_user" --regid="$server_user" --init-groups \
            env HOME="$(getent passwd "$server_user" | cut -d: -f6)" setsid "$@" \
            </dev/null >>"$logfile" 2>&1 &
        echo $! >"$pidfile"
    ) </dev/null >/dev/null 2>&1
}

write_configuration() {
    if [[ ! -f $dir/ports ]]; then
        mkdir -p "$dir"
        cat >"$dir/ports" <<EOF
pg=${STOCKLOC_PATRONI_PORT:-25451}
rest=${STOCKLOC_PATRONI_REST_PORT:-25452}
etcd=${STOCKLOC_PATRONI_ETCD_PORT:-25479}
primary=${STOCKLOC_PATRONI_PRIMARY_PORT:-25455}
replica=${STOCKLOC_PATRONI_REPLICA_PORT:-25456}
EOF
    fi
    chown "$server_user" "$dir"
    chmod 755 "$dir"
    local pg rest etcd n d ip servers=""
    pg=$(recorded pg) rest=$(recorded rest) etcd=$(recorded etcd)
    for n in "${members[@]}"; do
        d=$(member_dir "$n") ip=$(address "$n")
        mkdir -p "$d"
        chown "$server_user" "$d"
        chmod 700 "$d"
        cat >"$d/patroni.yml" <<EOF
scope: stockloc
name: pg$n
restapi:
  listen: $ip:$rest
  connect_address: $ip:$rest
etcd3:
  hosts: 127.0.0.1:$etcd
bootstrap:
  dcs:
    ttl: 15
    loop_wait: 5
    retry_timeout: 5
    maximum_lag_on_failover: 1048576
    postgresql:
      use_pg_rewind: true
      use_slots: true
      parameters:
        hot_standby: "on"
        wal_level: replica
        wal_log_hints: "on"
        max_connections: 100
  initdb:
  - encoding: UTF8
  - locale: C.UTF-8
  - auth: trust
  pg_hba:
  - local all all trust
  - host replication replicator 127.0.0.0/8 trust
  - host all all 127.0.0.0/8 trust
postgresql:
  listen: $ip:$pg
  connect_address: $ip:$pg
  data_dir: $d/data
  bin_dir: $bin
  pgpass: $d/pgpass
  authentication:
    replication:
      username: replicator
    superuser:
      username: postgres
    rewind:
      username: rewinder
  parameters:
    unix_socket_directories: $d
EOF
        chown "$server_user" "$d/patroni.yml"
        servers+="    server pg$n $ip:$pg check addr $ip port $rest"$'\n'
    done
    cat >"$dir/haproxy.cfg" <<EOF
global
    maxconn 400
defaults
    mode tcp
    retries 3
    option redispatch
    timeout connect 4s
    timeout client 30m
    timeout server 30m
    timeout check 2s
    default-server inter 1s fastinter 500ms downinter 1s fall 2 rise 2 on-marked-down shutdown-sessions
listen primary
    bind 127.0.0.1:$(recorded primary)
    option httpchk OPTIONS /primary
    http-check expect status 200
${servers}listen replicas
    bind 127.0.0.1:$(recorded replica)
    balance leastconn
    option httpchk OPTIONS /replica
    http-check expect status 200
${servers}
EOF
}

start_etcd() {
    etcd_running && return 0
    local etcd
    etcd=$(recorded etcd)
    mkdir -p "$dir/etcd"
    chown "$server_user" "$dir/etcd"
    chmod 700 "$dir/etcd"
    log "starting etcd on 127.0.0.1:$etcd"
    daemon "$dir/etcd.pid" "$dir/etcd.log" etcd --name e1 --data-dir "$dir/etcd" \
        --listen-client-urls "http://127.0.0.1:$etcd" --advertise-client-urls "http://127.0.0.1:$etcd" \
        --listen-peer-urls "http://127.0.0.1:$((etcd + 1))" \
        --initial-advertise-peer-urls "http://127.0.0.1:$((etcd + 1))" \
        --initial-cluster "e1=http://127.0.0.1:$((etcd + 1))" --initial-cluster-state new \
        --listen-metrics-urls ''
    for _ in $(seq 1 100); do
        curl -fsS "http://127.0.0.1:$etcd/health" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    log "etcd did not come up; see $dir/etcd.log"
    exit 1
}

start_member() {
    member_running "$1" && return 0
    local d pid
    d=$(member_dir "$1")
    # A postmaster left by a Patroni that was killed: Patroni takes only its own.
    pid=$(postmaster_pid "$1")
    if pid_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    log "starting member $1 on $(address "$1"):$(recorded pg)"
    daemon "$d/patroni.pid" "$d/patroni.log" patroni "$d/patroni.yml"
}

start_haproxy() {
    haproxy_running && return 0
    log "starting HAProxy: primary on 127.0.0.1:$(recorded primary), replicas on 127.0.0.1:$(recorded replica)"
    daemon "$dir/haproxy.pid" "$dir/haproxy.log" haproxy -db -f "$dir/haproxy.cfg"
}

# The member that leads and how many stream from it, from Patroni's list.
leader() {
    patronictl_list | python3 -c '
import json, sys
members = json.load(sys.stdin) if sys.stdin.readable() else []
for m in members:
    if m.get("Role") == "Leader" and m.get("State") == "running":
        print(m["Member"][2:])' 2>/dev/null || true
}
streaming() {
    patronictl_list | python3 -c '
import json, sys
print(sum(1 for m in json.load(sys.stdin) if m.get("Role") in ("Replica", "Sync Standby") and m.get("State") in ("running", "streaming")))' 2>/dev/null || echo 0
}

psql_at() { # HOST PORT SQL: one value, "" when it does not answer
    PGCONNECT_TIMEOUT=2 "$bin/psql" -X -q -tA -h "$1" -p "$2" -U postgres -d postgres -c "$3" 2>/dev/null || true
}

wait_ready() {
    for _ in $(seq 1 900); do
        local lead
        lead=$(leader)
        if [[ -n $lead && $(streaming) == 2 &&
        $(psql_at 127.0.0.1 "$(recorded primary)" "SELECT pg_is_in_recovery()") == f &&
        $(psql_at 127.0.0.1 "$(recorded replica)" "SELECT pg_is_in_recovery()") == t ]]; then
            return 0
        fi
        sleep 0.2
    done
    log "the cluster did not come together:"
    patronictl_list >&2
    exit 1
}

connection() { # SERVERNAME PORT
    echo "Driver=PostgreSQL ANSI;Servername=$1;Port=$2;Database=stockloc;Uid=postgres;UseServerSidePrepare=0"
}

multi_host() { # TARGET_SESSION_ATTRS
    echo "Driver=PostgreSQL ANSI;Database=stockloc;Uid=postgres;UseServerSidePrepare=0;pqopt={host=$(address 1),$(address 2),$(address 3) port=$(recorded pg) target_session_attrs=$1}"
}

start_cluster() {
    write_configuration
    start_etcd
    local n
    if [[ ! -d $(member_dir 1)/data ]]; then
        # A new cluster: the first member bootstraps before the others join.
        start_member 1
        for _ in $(seq 1 300); do
            [[ -n $(leader) ]] && break
            sleep 0.2
        done
    fi
    for n in "${members[@]}"; do start_member "$n"; done
    start_haproxy
    wait_ready
    local lead pg
    lead=$(leader) pg=$(recorded pg)
    if [[ $(psql_at "$(address "$lead")" "$pg" "SELECT 1 FROM pg_database WHERE datname = 'stockloc'") != 1 ]]; then
        "$bin/psql" -X -q -h "$(address "$lead")" -p "$pg" -U postgres -d postgres -c "CREATE DATABASE stockloc"
    fi
    connection 127.0.0.1 "$(recorded primary)"
    connection 127.0.0.1 "$(recorded replica)"
    multi_host read-only
    connection "$(address "$lead")" "$pg"
    multi_host read-write
}

kill_member() {
    local n=$1 pid
    pid=$(pid_of "$(member_dir "$n")/patroni.pid")
    local postmaster
    postmaster=$(postmaster_pid "$n")
    log "killing member $n (Patroni $pid, postmaster ${postmaster:-none})"
    for p in $pid $postmaster; do kill -KILL "$p" 2>/dev/null || true; done
    for p in $pid $postmaster; do
        while kill -0 "$p" 2>/dev/null; do sleep 0.05; done
    done
}

# Stops the process in PIDFILE and waits (30 s at most) until it has gone, so that a start
# right after it finds its ports free.
stop_daemon() { # PIDFILE
    local pid
    pid=$(pid_of "$1")
    pid_alive "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 300); do
        pid_alive "$pid" || return 0
        sleep 0.1
    done
}

stop_cluster() {
    local n pid
    stop_daemon "$dir/haproxy.pid"
    for n in "${members[@]}"; do
        pid=$(pid_of "$(member_dir "$n")/patroni.pid")
        if pid_alive "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
    done
    for n in "${members[@]}"; do
        pid=$(pid_of "$(member_dir "$n")/patroni.pid")
        for _ in $(seq 1 300); do
            pid_alive "$pid" || break
            sleep 0.1
        done
        pid=$(postmaster_pid "$n")
        if pid_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
    stop_daemon "$dir/etcd.pid"
}

case $command in
start)
    [[ $# -eq 2 ]] || usage
    start_cluster
    ;;
kill)
    [[ $# -eq 3 ]] || usage
    kill_member "$3"
    ;;
leader)
    [[ $# -eq 2 ]] || usage
    leader
    ;;
switchover)
    [[ $# -eq 3 ]] || usage
    log "switching over from member $(leader) to member $3"
    as_server patronictl -c "$(member_dir 1)/patroni.yml" switchover --leader "pg$(leader)" \
        --candidate "pg$3" --force >/dev/null
    ;;
sessions)
    [[ $# -eq 3 ]] || usage
    psql_at "$(address "$3")" "$(recorded pg)" "SELECT count(*) FROM pg_stat_activity
        WHERE datname = 'stockloc' AND backend_type = 'client backend'"
    ;;
stop)
    [[ $# -eq 2 ]] || usage
    stop_cluster
    ;;
status)
    [[ $# -eq 2 ]] || usage
    as_server patronictl -c "$(member_dir 1)/patroni.yml" list
    [[ -n $(leader) && $(streaming) == 2 ]]
    ;;
*)
    usage
    ;;
esac
