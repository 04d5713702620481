#!/usr/bin/env bash
# The whole test run on a fresh Debian machine (as root): installs what is missing, builds,
# starts private servers (PostgreSQL, a hot standby of it, MariaDB, a MariaDB primary with a
# GTID replica, a 3-node Galera cluster, a PostgreSQL primary with two standbys behind
# pgpool-II, a 3-member Patroni cluster behind HAProxy), runs every test on every engine, stops
# the servers.
#
# Engines: sqlite, postgresql, mariadb, pg-standby (the entries read through the standby),
# pg-readonly (the entries read as a role granted only USAGE and SELECT), galera (the entries
# read through node 2 of the cluster, the fixtures write through node 1), pg-pool (the
# entries read through pgpool, the fixtures write on the primary) and patroni (the entries read
# through HAProxy's replica port, the fixtures write through its primary port) and
# mariadb-replica (the entries read through the replica, the fixtures write on its primary).
# Ports:
# STOCKLOC_PG_PORT
# (25432), STOCKLOC_PG_STANDBY_PORT (the one after it, 25433), STOCKLOC_MARIADB_PORT (23306),
# and those of
# scripts/galera-cluster.sh (25061-25063, 25571-25573, 25581-25583, 25591-25593) and
# scripts/pg-cluster.sh (25441-25443, 25998, 25999), scripts/mariadb-replica.sh (25316,
# 25317) and scripts/patroni-cluster.sh (25451,
# 25452, 25455, 25456, 25479, 25480, on 127.0.0.2-4 where they are the members'): by default
# in the thousand of STOCKLOC_PG_PORT, below the range of ports the kernel hands to outgoing
# connections, and STOCKLOC_PG_SPARE_PORT (25434, and 25435 after it, in the same thousand)
# for the private servers that the batch tests of the host stop and start themselves, and
# STOCKLOC_PG_CONFLICT_PORT (25436) for the hot standby that tests/clusters/recovery_conflict.sh
# makes. The clusters come up while the build runs.
# Arguments go to ctest. Then, with the servers still up: the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency test under ThreadSanitizer
# (on a server of its own, STOCKLOC_TSAN_PG_PORT), a short run of every fuzz target, and
# a batch on a hot standby whose reads recovery cancels (tests/clusters/recovery_conflict.sh),
# batches whose cluster node is killed under them (tests/clusters/node_loss.sh). Last, the
# Debian packages: built, checked with lintian, installed into this machine, used, removed
# (scripts/package-test.sh). The last line counts what the runners report,
# "tests: N passed, N failed, N skipped"; the script fails when any test or run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
scripts/check-format.sh

work=$(mktemp -d /tmp/stockloc-test.XXXXXX)
chmod 755 "$work"
pg_port=${STOCKLOC_PG_PORT:-25432}
standby_port=${STOCKLOC_PG_STANDBY_PORT:-$((pg_port + 1))}
mariadb_port=${STOCKLOC_MARIADB_PORT:-23306}
# The clusters' ports lie in the thousand of the PostgreSQL port unless given, so that runs
# given another STOCKLOC_PG_PORT keep all their servers apart from each other's.
port_block=$((pg_port / 1000 * 1000))
export STOCKLOC_GALERA_PORT=${STOCKLOC_GALERA_PORT:-$((port_block + 61))}
export STOCKLOC_GALERA_GCOMM_PORT=${STOCKLOC_GALERA_GCOMM_PORT:-$((port_block + 571))}
export STOCKLOC_GALERA_IST_PORT=${STOCKLOC_GALERA_IST_PORT:-$((port_block + 581))}
export STOCKLOC_GALERA_SST_PORT=${STOCKLOC_GALERA_SST_PORT:-$((port_block + 591))}
export STOCKLOC_PG_CLUSTER_PORT=${STOCKLOC_PG_CLUSTER_PORT:-$((port_block + 441))}
export STOCKLOC_PGPOOL_PORT=${STOCKLOC_PGPOOL_PORT:-$((port_block + 999))}
export STOCKLOC_PGPOOL_PCP_PORT=${STOCKLOC_PGPOOL_PCP_PORT:-$((port_block + 998))}
export STOCKLOC_TSAN_PG_PORT=${STOCKLOC_TSAN_PG_PORT:-$((port_block + 437))}
export STOCKLOC_PATRONI_PORT=${STOCKLOC_PATRONI_PORT:-$((port_block + 451))}
export STOCKLOC_PATRONI_REST_PORT=${STOCKLOC_PATRONI_REST_PORT:-$((port_block + 452))}
export STOCKLOC_PATRONI_PRIMARY_PORT=${STOCKLOC_PATRONI_PRIMARY_PORT:-$((port_block + 455))}
export STOCKLOC_PATRONI_REPLICA_PORT=${STOCKLOC_PATRONI_REPLICA_PORT:-$((port_block + 456))}
export STOCKLOC_PATRONI_ETCD_PORT=${STOCKLOC_PATRONI_ETCD_PORT:-$((port_block + 479))}
export STOCKLOC_MARIADB_REPLICATION_PORT=${STOCKLOC_MARIADB_REPLICATION_PORT:-$((port_block + 316))}
conflict_port=${STOCKLOC_PG_CONFLICT_PORT:-$((port_block + 436))}
reader_role=stockloc_reader
starting=()
# The time of each step on standard error, so that CI's budget can be read from its log.
step_time() { # NAME STARTED
    echo "-- $1: $((SECONDS - $2)) s (at $SECONDS s)" >&2
}
cleanup() {
    for pid in ${starting[@]+"${starting[@]}"}; do wait "$pid" 2>/dev/null || true; done
    "$root/scripts/galera-cluster.sh" stop "$work/galera" >/dev/null 2>&1 || true
    "$root/scripts/pg-cluster.sh" stop "$work/pg-cluster" >/dev/null 2>&1 || true
    "$root/scripts/patroni-cluster.sh" stop "$work/patroni" >/dev/null 2>&1 || true
    "$root/scripts/mariadb-replica.sh" stop "$work/mariadb-replica" >/dev/null 2>&1 || true
    "$root/scripts/pg-standby.sh" stop "$work/pg-standby" >/dev/null 2>&1 || true
    "$root/scripts/pg-server.sh" stop "$work/pg" >/dev/null 2>&1 || true
    "$root/scripts/mariadb-server.sh" stop "$work/mariadb" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# Each cluster writes its connection strings to a file of its own (see the scripts).
scripts/galera-cluster.sh start "$work/galera" >"$work/galera.connections" 2>"$work/galera.log" &
starting+=($!)
scripts/pg-cluster.sh start "$work/pg-cluster" >"$work/pg-cluster.connections" \
    2>"$work/pg-cluster.log" &
starting+=($!)
scripts/patroni-cluster.sh start "$work/patroni" >"$work/patroni.connections" \
    2>"$work/patroni.log" &
starting+=($!)
scripts/mariadb-replica.sh start "$work/mariadb-replica" >"$work/mariadb-replica.connections" \
    2>"$work/mariadb-replica.log" &
starting+=($!)
# CI's build: a warning is an error.
started=$SECONDS
STOCKLOC_WERROR=ON scripts/build.sh
step_time build "$started"

started=$SECONDS
scripts/pg-server.sh start "$work/pg" "$pg_port" >/dev/null
# A role that may log in and read what it is granted, nothing more: the tests grant it USAGE
# on each test's schema and SELECT on its tables.
# shellcheck source=scripts/postgres-bin.sh
source "$root/scripts/postgres-bin.sh"
pg_bin=$(postgres_bin)
"$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h /tmp -p "$pg_port" -U postgres -d stockloc <<SQL
DO \$\$BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$reader_role') THEN
    CREATE ROLE $reader_role LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION;
  END IF;
END\$\$;
REVOKE CREATE, TEMPORARY ON DATABASE stockloc FROM PUBLIC;
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
SQL
standby=$(scripts/pg-standby.sh start "$work/pg" "$work/pg-standby" "$standby_port")
mariadb=$(scripts/mariadb-server.sh start "$work/mariadb" "$mariadb_port")
for pid in "${starting[@]}"; do
    wait "$pid" || {
        cat "$work/galera.log" "$work/pg-cluster.log" "$work/patroni.log" \
            "$work/mariadb-replica.log" >&2
        exit 1
    }
done
starting=()
step_time servers "$started"
mapfile -t galera <"$work/galera.connections"
mapfile -t pg_cluster <"$work/pg-cluster.connections"
mapfile -t patroni <"$work/patroni.connections"
mapfile -t mariadb_replica <"$work/mariadb-replica.connections"

export STOCKLOC_TEST_PG="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=postgres;UseServerSidePrepare=0"
export STOCKLOC_TEST_PG_STANDBY=$standby
export STOCKLOC_TEST_PG_READONLY="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=$reader_role;UseServerSidePrepare=0"
export STOCKLOC_TEST_MARIADB=$mariadb
export STOCKLOC_TEST_GALERA=${galera[0]}
export STOCKLOC_TEST_GALERA_READER=${galera[1]}
export STOCKLOC_TEST_PG_POOL_PRIMARY=${pg_cluster[0]}
export STOCKLOC_TEST_PG_POOL=${pg_cluster[3]}
export STOCKLOC_TEST_PATRONI_PRIMARY=${patroni[0]}
export STOCKLOC_TEST_PATRONI=${patroni[1]}
export STOCKLOC_TEST_MARIADB_PRIMARY=${mariadb_replica[0]}
export STOCKLOC_TEST_MARIADB_REPLICA=${mariadb_replica[1]}
export STOCKLOC_TEST_ENGINES=sqlite,postgresql,mariadb,pg-standby,pg-readonly,galera,pg-pool,patroni,mariadb-replica
export STOCKLOC_TEST_PG_SPARE_PORT=${STOCKLOC_PG_SPARE_PORT:-$((port_block + 434))}

# Each run writes its results as its runner counts them: ctest and the gtest executable of the
# ThreadSanitizer run as JUnit XML, the fuzz script one line per target; the node-loss and
# package tests are one test each, their script's status. A run that fails without a failed
# test in its results (it did not build, or it crashed) counts as one failed test of its own,
# so that the closing line never says less than what went wrong.
runs=()
run() { # NAME RESULTS COMMAND...
    local name=$1 results=$2 status=0 started=$SECONDS
    shift 2
    "$@" || status=$?
    runs+=("$name $status $results")
    step_time "$name" "$started"
}
# shellcheck disable=SC2016 # the inner bash expands them
run ctest "$work/ctest.xml" \
    bash -c 'cd build && ctest --output-on-failure -j"$(nproc)" --output-junit "$0" "$@"' \
    "$work/ctest.xml" "$@"
run sanitizers "$work/ctest-sanitized.xml" scripts/sanitize.sh --output-junit "$work/ctest-sanitized.xml"
GTEST_OUTPUT="xml:$work/tsan.xml" run tsan "$work/tsan.xml" scripts/tsan.sh
STOCKLOC_FUZZ_RESULTS="$work/fuzz.txt" run fuzz "$work/fuzz.txt" scripts/fuzz.sh
run recovery-conflict - tests/clusters/recovery_conflict.sh build/stockloc "$work/pg" "$conflict_port"
# After every other use of the clusters, since it kills their nodes.
run node-loss - tests/clusters/node_loss.sh build/stockloc "$work/galera" "$work/pg-cluster" "$work/patroni"
run packages - scripts/package-test.sh

# Tests, failures and skipped tests of a JUnit file: the sums over its <testsuite> elements
# (ctest writes one, gtest one per suite; errors count as failures, disabled as skipped).
junit_counts() {
    tr '\n\t' '  ' <"$1" | grep -o '<testsuite [^>]*>' | awk '
    { for (i = 1; i <= NF; i++)
        if (match($i, /^(tests|failures|errors|skipped|disabled)="[0-9]+"/)) {
          split($i, kv, "\""); key = substr($i, 1, index($i, "=") - 1); sum[key] += kv[2]
        } }
    END { print sum["tests"] + 0, sum["failures"] + sum["errors"], sum["skipped"] + sum["disabled"] }'
}

passed=0 failed=0 skipped=0
for entry in "${runs[@]}"; do
    read -r name status results <<<"$entry"
    tests=0 failures=0 skips=0
    if [[ $results == - ]]; then
        tests=1 failures=$((status != 0))
    elif [[ -s $results && $name == fuzz ]]; then
        tests=$(wc -l <"$results")
        failures=$(grep -c ' failed$' "$results" || true)
    elif [[ -s $results ]]; then
        read -r tests failures skips < <(junit_counts "$results")
    fi
    if [[ $status -ne 0 && $failures -eq 0 ]]; then
        echo "!! $name ended with status $status and no failed test in its results" >&2
        tests=$((tests + 1)) failures=1
    fi
    passed=$((passed + tests - failures - skips)) failed=$((failed + failures))
    skipped=$((skipped + skips))
done
echo "tests: $passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
