#!/usr/bin/env bash
# The main job on a fresh Debian machine (as root): installs what it needs (the build tools,
# unixODBC and the SQLite driver; not the servers or test tools), builds the suite and the
# host, and validates every order of the embedded sample database (created on first use), one
# line per order with its code and meaning. Exit status 0 when every order answers its
# expected code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh main
# Everything the configuration without tests builds (the suite, the host, its man page and
# completion, the example host), so that `cmake --install build` works right after.
STOCKLOC_BUILD_TESTS=OFF scripts/build.sh
exec build/stockloc check-order --sample
