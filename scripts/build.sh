#!/usr/bin/env bash
# Configures and builds stockloc into build/ (the suite root).
#   scripts/build.sh                 everything: libraries, host, tests, benchmarks
#   scripts/build.sh TARGET...       only those targets (and what they need)
# STOCKLOC_BUILD_TESTS=OFF configures without the tests and benchmarks (and so without their
# packages), as the main job builds. STOCKLOC_WERROR=ON makes every warning an error (CI).
set -euo pipefail
cd "$(dirname "$0")/.."
with_tests=${STOCKLOC_BUILD_TESTS:-ON}
cmake -S . -B build -DCMAKE_BUILD_TYPE="${STOCKLOC_BUILD_TYPE:-RelWithDebInfo}" \
    -DSTOCKLOC_BUILD_TESTS="$with_tests" -DSTOCKLOC_BUILD_BENCH="$with_tests" \
    -DSTOCKLOC_WERROR="${STOCKLOC_WERROR:-OFF}" >/dev/null
if [ $# -gt 0 ]; then
    targets=()
    for t in "$@"; do targets+=(--target "$t"); done
    cmake --build build -j"$(nproc)" "${targets[@]}"
else
    cmake --build build -j"$(nproc)"
fi
