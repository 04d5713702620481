#!/usr/bin/env bash
# The long run: 100,000 calls of the three entries on one connection per engine (SQLite,
# PostgreSQL, MariaDB), every answer as the first time and the resident memory flat after the
# warm-up. Uses the built tree (STOCKLOC_BUILD_DIR, default build/), starts private servers
# and stops them.
#
#   scripts/soak.sh [CALLS]    CALLS defaults to 100000; ports STOCKLOC_SOAK_PG_PORT (55438)
#                              and STOCKLOC_SOAK_MARIADB_PORT (53308)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${STOCKLOC_BUILD_DIR:-$root/build}
calls=${1:-100000}
pg_port=${STOCKLOC_SOAK_PG_PORT:-55438}
mariadb_port=${STOCKLOC_SOAK_MARIADB_PORT:-53308}
[[ -x $build/tests/concurrency/soak_test ]] || {
    echo "soak: build $build first" >&2
    exit 1
}

work=$(mktemp -d /tmp/stockloc-soak.XXXXXX)
chmod 755 "$work"
cleanup() {
    "$root/scripts/pg-server.sh" stop "$work/pg" >/dev/null 2>&1 || true
    "$root/scripts/mariadb-server.sh" stop "$work/mariadb" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
scripts/pg-server.sh start "$work/pg" "$pg_port" >/dev/null
mariadb=$(scripts/mariadb-server.sh start "$work/mariadb" "$mariadb_port")
export STOCKLOC_TEST_MARIADB=$mariadb
export STOCKLOC_TEST_PG="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=postgres"
export STOCKLOC_TEST_ENGINES=sqlite,postgresql,mariadb
export STOCKLOC_SOAK_CALLS=$calls
cd "$build"
./tests/concurrency/soak_test --gtest_filter='*/sqlite:*/postgresql:*/mariadb'
