#!/usr/bin/env bash
# Installs the Debian packages that stockloc needs (as root).
#   scripts/install-deps.sh main    what the main job needs to build and run stockloc on the
#                                   embedded SQLite database: the build tools, the JSON
#                                   library, Boost (Beast, Asio), unixODBC and the SQLite driver
#   scripts/install-deps.sh         all of that and what the tests need: the PostgreSQL and
#                                   MariaDB servers and drivers, the test and benchmark
#                                   libraries, clang (fuzzing, formatting), shellcheck and shfmt
#                                   (the scripts' style), valgrind, gnuplot,
#                                   nftables (a Galera node cut off), Patroni, etcd, HAProxy,
#                                   PgBouncer
set -euo pipefail

packages=(
    build-essential cmake pkg-config nlohmann-json3-dev libboost-dev
    unixodbc unixodbc-dev libsqliteodbc
)
if [ "${1:-test}" != main ]; then
    packages+=(
        odbc-postgresql odbc-mariadb postgresql mariadb-server galera-4 rsync pgpool2 nftables
        patroni etcd-server haproxy pgbouncer curl
        libcpp-httplib-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
        sqlite3 libsqlite3-dev libpq-dev
        gnuplot-nox valgrind clang libclang-rt-14-dev clang-format shellcheck shfmt
        dpkg-dev lintian
        chromium chromium-driver python3-selenium wrk
    )
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
