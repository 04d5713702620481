#!/usr/bin/env bash
# A batch on a hot standby whose reads the replay of the primary's writes cancels: the standby
# holds back no replay for its queries (max_standby_streaming_delay = 0) and the primary no
# cleanup for them (hot_standby_feedback = off), and the primary takes, again and again, an
# ACCESS EXCLUSIVE lock on the tables every check reads. The standby cancels the reads in the
# way of each lock's replay ("canceling statement due to conflict with recovery"), or ends
# the session that holds them. The batch checks each such order again on a new connection:
# every order is answered once and as on the primary, none "09999"; the standby's
# pg_stat_database_conflicts must have counted conflicts, so that a run that met none fails.
#
#   tests/clusters/recovery_conflict.sh STOCKLOC PRIMARY_DIR PORT
#
# STOCKLOC is the host; PRIMARY_DIR the running server of scripts/pg-server.sh; PORT a free
# port for the standby this test makes (scripts/pg-standby.sh) and removes. Run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
[[ $# -eq 3 ]] || {
    echo "usage: $0 STOCKLOC PRIMARY_DIR PORT" >&2
    exit 2
}
stockloc=$1
primary_dir=$2
standby_port=$3
work=$(mktemp -d /tmp/stockloc-recovery-conflict.XXXXXX)
chmod 755 "$work"
cleanup() {
    [[ -n ${locker_pid:-} ]] && kill "$locker_pid" 2>/dev/null
    "$scripts/pg-standby.sh" stop "$work/standby" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
generate=$(dirname "$stockloc")/bench/stockloc_generate
schema=recovery_conflict
log_name=recovery-conflict
# shellcheck source=tests/clusters/batch_checks.sh
source "$here/batch_checks.sh"

primary_port=$(sed -n 4p "$primary_dir/postmaster.pid")
psql_on() { # PORT ARGUMENT...
    local port=$1
    shift
    env PGOPTIONS=--client-min-messages=warning psql -X -q -tA -v ON_ERROR_STOP=1 -h /tmp \
        -p "$port" -U postgres -d stockloc "$@"
}
string() { # PORT
    echo "Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$1;Database=stockloc;Uid=postgres;UseServerSidePrepare=0;ConnSettings=SET search_path TO $schema"
}

# A data set of 1,000 orders of 10 reservations, in a schema of its own.
orders=1000
batch_lines=2000
psql_on "$primary_port" -c "DROP SCHEMA IF EXISTS $schema CASCADE" -c "CREATE SCHEMA $schema"
"$generate" --connection "$(string "$primary_port")" --stock-rows $((orders * 100)) 2>/dev/null
batch_list "$work/batch" "$orders" "$batch_lines"
STOCKLOC_PG_SERVER_OPTIONS="-c max_standby_streaming_delay=0 -c hot_standby_feedback=off" \
    "$scripts/pg-standby.sh" start "$primary_dir" "$work/standby" "$standby_port" >/dev/null
[[ $(psql_on "$standby_port" -c "SELECT current_setting('max_standby_streaming_delay') || ' ' ||
      current_setting('hot_standby_feedback')") == "0 off" ]] ||
    fail "the standby holds back replay for its queries"

conflicts() {
    psql_on "$standby_port" -c "SELECT confl_tablespace + confl_lock + confl_snapshot +
        confl_bufferpin + confl_deadlock FROM pg_stat_database_conflicts
        WHERE datname = 'stockloc'"
}

"$stockloc" check-order --orders "$work/batch" --connect "$(string "$primary_port")" --jobs 4 \
    >"$work/reference.out" 2>&1 || true
answers "$work/reference.out" >"$work/reference"
(($(wc -l <"$work/reference") == batch_lines)) || fail "the reference batch is incomplete"
grep -q ' 09999$' "$work/reference" && fail "the reference batch holds failed reads"

before=$(conflicts)
timeout 180 "$stockloc" check-order --orders - --connect "$(string "$standby_port")" --jobs 4 \
    <"$work/batch" >"$work/batch.out" 2>"$work/batch.err" &
batch_pid=$!
# The primary locks the tables of every check, at most 400 times, while the batch runs.
(
    for _ in $(seq 1 400); do
        kill -0 "$batch_pid" 2>/dev/null || exit 0
        psql_on "$primary_port" -c "BEGIN" \
            -c "LOCK TABLE $schema.VNDAOERE, $schema.ADMAESTQ IN ACCESS EXCLUSIVE MODE" \
            -c "COMMIT"
        sleep 0.02
    done
) &
locker_pid=$!
status=0
wait "$batch_pid" || status=$?
wait "$locker_pid" || fail "the primary could not lock the tables"
locker_pid=
after=$(conflicts)

expect_all batch "$work/reference"
met=$((after - before))
((met > 0)) || fail "the standby cancelled no read for a conflict with recovery"
log "$met conflicts with recovery on the standby; the batch's stderr names" \
    "$(grep -c 'canceling statement due to conflict with recovery' "$work/batch.err" || true)" \
    "cancelled reads and" \
    "$(grep -c 'terminating connection due to conflict with recovery' "$work/batch.err" || true)" \
    "ended sessions"
conclude "every order answered once and as on the primary"
