#!/usr/bin/env bash
# Installs the Debian packages that stockloc builds, runs and tests with (as root).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql odbc-mariadb
  postgresql mariadb-server
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  gnuplot-nox valgrind clang libclang-rt-14-dev clang-format
)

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
