#!/usr/bin/env bash
# The concurrent-callers test under ThreadSanitizer: builds the suite and the test into
# build-tsan/ (-fsanitize=thread), starts a private PostgreSQL server, runs the test on
# SQLite and PostgreSQL, with and without the statement cache, stops the server. Any report
# of ThreadSanitizer fails the run.
#
#   scripts/tsan.sh            port STOCKLOC_TSAN_PG_PORT (25437)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-tsan
pg_port=${STOCKLOC_TSAN_PG_PORT:-25437}

flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCKLOC_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    >/dev/null
# The test and every program of the suite tree that the entries call.
cmake --build "$build" -j"$(nproc)" --target concurrent_calls_test SQLNOTE NUMPARSE \
    RSVCHECK STKAVAIL LOCOCCUP AUXPROGA AUXPROGB AUXPROGC

work=$(mktemp -d /tmp/stockloc-tsan.XXXXXX)
chmod 755 "$work"
cleanup() {
    "$root/scripts/pg-server.sh" stop "$work/pg" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
scripts/pg-server.sh start "$work/pg" "$pg_port" >/dev/null

export STOCKLOC_TEST_PG="Driver=PostgreSQL ANSI;Servername=127.0.0.1;Port=$pg_port;Database=stockloc;Uid=postgres"
export STOCKLOC_TEST_ENGINES=sqlite,postgresql
# halt_on_error: the first race ends the run with a failure; second_deadlock_stack for
# readable lock reports.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
cd "$build"
# Both paths: every statement afresh, and each connection's statements kept (the cache).
./tests/concurrency/concurrent_calls_test \
    --gtest_filter='*/sqlite:*/postgresql:*/sqlite_cached:*/postgresql_cached'
