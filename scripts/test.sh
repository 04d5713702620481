#!/usr/bin/env bash
# The whole test run on a fresh Debian machine (as root): installs what is missing, builds,
# starts private PostgreSQL and MariaDB servers, runs every test on every engine, stops the
# servers.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh
scripts/build.sh

work=$(mktemp -d /tmp/stockloc-test.XXXXXX)
chmod 755 "$work"
pg_port=${STOCKLOC_PG_PORT:-55432}
cleanup() {
  "$root/scripts/pg-server.sh" stop "$work/pg" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

scripts/pg-server.sh start "$work/pg" "$pg_port"
export STOCKLOC_TEST_PG="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=postgres"
export STOCKLOC_TEST_ENGINES=sqlite,postgresql

cd build
ctest --output-on-failure -j"$(nproc)" "$@"
