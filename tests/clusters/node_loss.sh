#!/usr/bin/env bash
# Batches that lose their node, on the clusters of a test run (scripts/test.sh runs this last,
# since it kills nodes):
#
#   0. Galera: a batch on a string that names all three nodes, node 3 first; node 3 is cut off
#      from the others (nftables) in the middle and leaves the Primary component, still taking
#      connections and refusing every read. The batch moves to the other nodes and finishes:
#      every order answered once, right.
#   1. Galera: a batch on the string that names all three nodes, node 1 first; node 1 is killed
#      in the middle. The batch connects again to another node and finishes: every order
#      answered once, each with the answer it has on a node that was never lost.
#   2. Galera: nodes 2 and 3 killed too in the middle of a batch; the survivor is not in the
#      Primary component. The batch stops with exit status 3 and lists the orders it did not
#      check; every order it answered is right. The cluster recovered, a batch answers right.
#   3. A multi-host string to the two standbys: the standby the batch reads from is killed;
#      the batch finishes right on the other one.
#   4. Through pgpool-II with --timeout: a pgpool child that serves the batch is stopped
#      (SIGSTOP), so that a statement never returns while its connection stays up, as pgpool
#      4.3 can leave one after a failover (docs/clusters.md). The batch gives the call up
#      after twice the timeout and checks its order again on a new connection.
#   5. Through pgpool-II with --timeout: a standby is killed; the batch finishes right.
#   6. Patroni (with PATRONI_DIR), through HAProxy's replica port, the list through a pipe:
#      half of it answered, the leader killed; once a replica is promoted and HAProxy has shut
#      the batch's sessions on it, the rest of the list: the batch finishes right on the other
#      replica.
#   7. Patroni, through HAProxy's primary port: the leader is killed; the batch waits for the
#      new leader (about 12 s, within --reconnect-for) and finishes right.
#   8. Patroni, through the primary port: a switchover; the batch finishes right.
#   9. Patroni's multi-host string with target_session_attrs=read-only: the replica the batch
#      reads from is killed; the batch connects again to the other replica and finishes right.
#  10. Patroni's multi-host string with target_session_attrs=read-write, beside case 7 (the
#      same leader killed under both batches): connecting finds no read-write member until
#      the new leader is promoted; the batch waits for it and finishes right.
#
# No answer is ever "09999" or another code from a read the lost connection cut: each answer
# is compared with the one a never-lost connection gives.
#
#   tests/clusters/node_loss.sh STOCKLOC GALERA_DIR PG_CLUSTER_DIR [PATRONI_DIR]
#
# STOCKLOC is the host; the clusters are those of scripts/galera-cluster.sh,
# scripts/pg-cluster.sh and scripts/patroni-cluster.sh in the given folders, running. Run as
# root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
[[ $# -eq 3 || $# -eq 4 ]] || {
    echo "usage: $0 STOCKLOC GALERA_DIR PG_CLUSTER_DIR [PATRONI_DIR]" >&2
    exit 2
}
stockloc=$1
galera_dir=$2
pg_dir=$3
patroni_dir=${4:-}
work=$(mktemp -d /tmp/stockloc-node-loss.XXXXXX)
trap '"$scripts/galera-cluster.sh" heal "$galera_dir"; rm -rf "$work"' EXIT
generate=$(dirname "$stockloc")/bench/stockloc_generate
log_name=node-loss
# shellcheck source=tests/clusters/batch_checks.sh
source "$here/batch_checks.sh"

mapfile -t galera < <("$scripts/galera-cluster.sh" start "$galera_dir" 2>/dev/null)
mapfile -t pg < <("$scripts/pg-cluster.sh" start "$pg_dir" 2>/dev/null)

# A data set of 1,000 orders of 10 reservations, in a database (schema) of its own.
orders=1000
batch_lines=2000
galera_db=stockloc_node_loss
for n in 0 1 2 3; do galera[n]=$(sed "s/Database=[^;]*/Database=$galera_db/" <<<"${galera[n]}"); done
mariadb --no-defaults --protocol=socket --socket="$galera_dir/node1/mariadb.sock" -uroot \
    -e "DROP DATABASE IF EXISTS $galera_db; CREATE DATABASE $galera_db"
"$generate" --connection "${galera[0]}" --stock-rows $((orders * 100)) 2>/dev/null
for n in 0 1 2 3 4; do pg[n]="${pg[n]};ConnSettings=SET search_path TO node_loss"; done
pg_primary_port=$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"${pg[0]}")
psql_primary=(env PGOPTIONS=--client-min-messages=warning psql -X -q -tA -v ON_ERROR_STOP=1 -h /tmp -p "$pg_primary_port" -U postgres -d stockloc)
"${psql_primary[@]}" -c "DROP SCHEMA IF EXISTS node_loss CASCADE" -c "CREATE SCHEMA node_loss"
"$generate" --connection "${pg[0]}" --stock-rows $((orders * 100)) 2>/dev/null
batch_list "$work/batch" "$orders" "$batch_lines"

# run NAME STRING [OPTION...]: the batch in the background, 4 jobs; its output in $work/NAME.
# A batch that hangs is stopped after two minutes (exit status 124).
declare -A batch_pids
run() {
    timeout 120 "$stockloc" check-order --orders "${list:-$work/batch}" --connect "$2" --jobs 4 \
        "${@:3}" >"$work/$1.out" 2>"$work/$1.err" &
    batch_pid=$!
    batch_pids[$1]=$batch_pid
}
# run_half NAME STRING [OPTION...]: as run, the list read from a pipe; returns once the first
# half of the list is written and answered. write_rest writes the rest and closes the pipe.
run_half() {
    mkfifo "$work/$1.in"
    list=$work/$1.in run "$@"
    exec 7>"$work/$1.in"
    head -n $((batch_lines / 2)) "$work/batch" >&7
    for _ in $(seq 1 600); do
        (($(answers "$work/$1.out" | wc -l) >= batch_lines / 2)) && return 0
        sleep 0.05
    done
    fail "$1: the batch did not answer the first half of its list"
}
write_rest() {
    tail -n +$((batch_lines / 2 + 1)) "$work/batch" >&7
    exec 7>&-
}
# Waits until the batch of NAME has answered a quarter of its orders.
wait_for_quarter() {
    local pid=${batch_pids[$1]}
    for _ in $(seq 1 600); do
        (($(answers "$work/$1.out" | wc -l) >= batch_lines / 4)) && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "$1: the batch did not get a quarter through before the node was lost"
}
# finish [NAME]: waits for the batch of NAME (the last one started without it); its exit
# status in $status.
finish() {
    local pid=$batch_pid
    if (($#)); then pid=${batch_pids[$1]}; fi
    status=0
    wait "$pid" || status=$?
}

# The answers on connections that are never lost.
"$stockloc" check-order --orders "$work/batch" --connect "${galera[1]}" --jobs 4 >"$work/galera.ref.out" 2>&1 || true
answers "$work/galera.ref.out" >"$work/galera.ref"
"$stockloc" check-order --orders "$work/batch" --connect "${pg[0]}" --jobs 4 >"$work/pg.ref.out" 2>&1 || true
answers "$work/pg.ref.out" >"$work/pg.ref"
(($(wc -l <"$work/galera.ref") == batch_lines)) || fail "the Galera reference batch is incomplete"
cmp -s "$work/galera.ref" "$work/pg.ref" || fail "Galera and PostgreSQL answer the data set differently"
grep -q ' 09999$' "$work/galera.ref" && fail "the reference batch holds failed reads"

# 0. A Galera node cut off. The list goes through a pipe: its first half is answered on node 3,
# the second half is written once node 3 has left the Primary component.
galera_node3_first=$(sed 's/Server=\([^,;]*\),\([^,;]*\),\([^,;]*\)/Server=\3,\1,\2/' <<<"${galera[3]}")
run_half galera-cut "$galera_node3_first"
"$scripts/galera-cluster.sh" cut "$galera_dir" 3
for _ in $(seq 1 300); do
    [[ $("$scripts/galera-cluster.sh" status "$galera_dir" 2>/dev/null || true) == *"node3: running, "*", non-Primary"* ]] && break
    sleep 0.1
done
write_rest
finish
"$scripts/galera-cluster.sh" heal "$galera_dir"
expect_all galera-cut "$work/galera.ref"
grep -q 'native 1047' "$work/galera-cut.err" ||
    fail "galera-cut: the batch never met node 3 out of the Primary component"
"$scripts/galera-cluster.sh" start "$galera_dir" >/dev/null 2>&1

# 1. One Galera node lost.
run galera-one "${galera[3]}"
wait_for_quarter galera-one
"$scripts/galera-cluster.sh" kill "$galera_dir" 1
finish
expect_all galera-one "$work/galera.ref"

# 2. No node left in the Primary component.
run galera-none "${galera[3]}" --reconnect-for 10
wait_for_quarter galera-none
"$scripts/galera-cluster.sh" kill "$galera_dir" 2
"$scripts/galera-cluster.sh" kill "$galera_dir" 3
finish
((status == 3)) || fail "galera-none: exit status $status, not 3"
answers "$work/galera-none.out" >"$work/galera-none.answers"
# Its message ends with the orders it did not check. Walking the list: each line is either
# answered (in order, as on a node never lost) or listed as not checked, none both, none left.
sed -n 's/.* not checked://p' "$work/galera-none.err" | tr ' ' '\n' | sed '/^$/d' \
    >"$work/galera-none.unchecked"
awk -v answers="$work/galera-none.answers" -v unchecked="$work/galera-none.unchecked" '
    FNR == NR { reference[FNR] = $0; next }
    {
        if (!have_answer) have_answer = (getline answer < answers) > 0
        if (!have_unchecked) have_unchecked = (getline left < unchecked) > 0
        split(answer, a, " ")
        if (have_answer && a[1] == $1) {
            if (answer != reference[FNR]) { print "line " FNR ": " answer ", not " reference[FNR]; bad = 1 }
            have_answer = 0
        } else if (have_unchecked && left == $1) {
            have_unchecked = 0; listed++
        } else { print "line " FNR " (" $1 "): neither answered nor listed"; bad = 1 }
    }
    END {
        if (have_answer || (getline answer < answers) > 0) { print "answers beyond the list"; bad = 1 }
        if (have_unchecked || (getline left < unchecked) > 0) { print "orders listed beyond the list"; bad = 1 }
        if (!listed) { print "no order listed as not checked"; bad = 1 }
        exit bad
    }' "$work/galera.ref" "$work/batch" >&2 || fail "galera-none: the answers and the list of orders not checked do not make up the batch"
"$scripts/galera-cluster.sh" start "$galera_dir" >/dev/null 2>&1
run galera-recovered "${galera[3]}"
finish
expect_all galera-recovered "$work/galera.ref"

# 3. The standby of a multi-host string lost.
run pg-multihost "${pg[4]}"
wait_for_quarter pg-multihost
"$scripts/pg-cluster.sh" kill "$pg_dir" 1
finish
expect_all pg-multihost "$work/pg.ref"
"$scripts/pg-cluster.sh" start "$pg_dir" >/dev/null 2>&1

# 4. A statement through pgpool that never returns. The child of pgpool that serves one of the
# batch's connections is stopped, and let go once the batch has finished.
pool_pid=$(tr -d '\0' <"$pg_dir/pgpool/pgpool.pid")
run pg-pool-stalled "${pg[3]}" --timeout 3
wait_for_quarter pg-pool-stalled
stalled=$(ps -o pid=,args= --ppid "$pool_pid" | awk '/pgpool: postgres stockloc / { print $1; exit }')
if [[ -n $stalled ]]; then
    kill -STOP "$stalled"
    finish
    kill -CONT "$stalled"
    expect_all pg-pool-stalled "$work/pg.ref"
else
    fail "pg-pool-stalled: no child of pgpool serves the batch"
    finish
fi

# 5. A standby lost behind pgpool.
run pg-pool "${pg[3]}" --timeout 3
wait_for_quarter pg-pool
"$scripts/pg-cluster.sh" kill "$pg_dir" 2
finish
expect_all pg-pool "$work/pg.ref"

# 6-10. Patroni behind HAProxy, and its multi-host strings.
# The client sessions on member N's database of the data set ("" when N does not answer).
patroni_sessions() { "$scripts/patroni-cluster.sh" sessions "$patroni_dir" "$1"; }
# patroni_case EVENT NAME STRING [NAME STRING...]: a batch on each STRING at the same time and,
# once each has answered a quarter of its orders and is still running, EVENT: "kill" the
# leader, "kill-reader" the replica with the batches' sessions, "switchover" to the next
# member. Each batch answers every order once and right; the cluster is whole again after.
patroni_case() {
    local event=$1 names=() name leader member n sessions most=0
    shift
    leader=$("$scripts/patroni-cluster.sh" leader "$patroni_dir")
    while (($#)); do
        run "$1" "$2" --timeout 3
        names+=("$1")
        shift 2
    done
    for name in "${names[@]}"; do wait_for_quarter "$name"; done
    member=$leader
    if [[ $event == kill-reader ]]; then
        member=
        for n in 1 2 3; do
            ((n == leader)) && continue
            sessions=$(patroni_sessions "$n")
            if ((${sessions:-0} > most)); then most=$sessions member=$n; fi
        done
        [[ -n $member ]] || fail "${names[0]}: no replica holds the batch's sessions"
    fi
    for name in "${names[@]}"; do
        kill -0 "${batch_pids[$name]}" 2>/dev/null ||
            fail "$name: the batch ended before the $event"
    done
    if [[ $event == switchover ]]; then
        "$scripts/patroni-cluster.sh" switchover "$patroni_dir" $((leader % 3 + 1)) ||
            fail "${names[0]}: the switchover failed"
    elif [[ -n $member ]]; then
        "$scripts/patroni-cluster.sh" kill "$patroni_dir" "$member"
    fi
    for name in "${names[@]}"; do
        finish "$name"
        expect_all "$name" "$work/pg.ref"
    done
    patroni_restore "${names[0]}"
}
patroni_restore() { # NAME
    "$scripts/patroni-cluster.sh" start "$patroni_dir" >/dev/null 2>&1 ||
        fail "$1: the cluster did not come together again"
}
# patroni_promoted NAME STRING: half the list answered through HAProxy's replica port, the
# leader killed, the rest written once another member leads and HAProxy has shut the batch's
# sessions on it (it held some before: leastconn spreads them over both replicas).
patroni_promoted() {
    local leader promoted n sessions=()
    leader=$("$scripts/patroni-cluster.sh" leader "$patroni_dir")
    run_half "$1" "$2" --timeout 3
    for n in 1 2 3; do sessions[n]=$(patroni_sessions "$n"); done
    "$scripts/patroni-cluster.sh" kill "$patroni_dir" "$leader"
    for _ in $(seq 1 300); do
        promoted=$("$scripts/patroni-cluster.sh" leader "$patroni_dir")
        [[ -n $promoted && $promoted != "$leader" ]] && break
        sleep 0.2
    done
    if [[ -z $promoted || $promoted == "$leader" ]]; then
        fail "$1: no member was promoted"
    elif ((${sessions[promoted]:-0} == 0)); then
        fail "$1: member $promoted held none of the batch's sessions before it was promoted"
    else
        for _ in $(seq 1 100); do
            [[ $(patroni_sessions "$promoted") == 0 ]] && break
            sleep 0.1
        done
        [[ $(patroni_sessions "$promoted") == 0 ]] ||
            fail "$1: the batch's sessions stayed on member $promoted after it was promoted"
    fi
    write_rest
    finish "$1"
    expect_all "$1" "$work/pg.ref"
    patroni_restore "$1"
}
if [[ -n $patroni_dir ]]; then
    mapfile -t patroni < <("$scripts/patroni-cluster.sh" start "$patroni_dir" 2>/dev/null)
    for n in 0 1 2 3 4; do patroni[n]="${patroni[n]};ConnSettings=SET search_path TO node_loss"; done
    read -r patroni_host patroni_port < <(sed -n 's/.*Servername=\([0-9.]*\);Port=\([0-9]*\).*/\1 \2/p' <<<"${patroni[3]}")
    env PGOPTIONS=--client-min-messages=warning psql -X -q -v ON_ERROR_STOP=1 -h "$patroni_host" \
        -p "$patroni_port" -U postgres -d stockloc \
        -c "DROP SCHEMA IF EXISTS node_loss CASCADE" -c "CREATE SCHEMA node_loss"
    "$generate" --connection "${patroni[0]}" --stock-rows $((orders * 100)) 2>/dev/null
    # The replicas have the data set once they answer the last order as the leader does.
    last=$(tail -n 1 "$work/pg.ref")
    for _ in $(seq 1 100); do
        [[ $("$stockloc" check-order "$orders" --connect "${patroni[1]}" 2>/dev/null |
            awk '/return code/ { print $3 }') == "${last##* }" ]] && break
        sleep 0.1
    done
    patroni_promoted patroni-replica-port "${patroni[1]}"
    patroni_case kill patroni-primary-port "${patroni[0]}" patroni-multihost-primary "${patroni[4]}"
    patroni_case switchover patroni-switchover "${patroni[0]}"
    patroni_case kill-reader patroni-multihost-replica "${patroni[2]}"
fi

conclude "every batch that lost its node or a statement answered every order right, one stopped with the orders it did not check listed"
