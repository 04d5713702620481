#!/usr/bin/env bash
# Configures and builds stockloc into build/ (the suite root).
#   scripts/build.sh                 everything: libraries, host, tests, benchmarks
#   scripts/build.sh TARGET...       only those targets (and what they need)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE="${STOCKLOC_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
if [ $# -gt 0 ]; then
  targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build build -j"$(nproc)" "${targets[@]}"
else
  cmake --build build -j"$(nproc)"
fi
