#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz, and runs each from its seed corpus in
# fuzz/corpus/ for a bounded time (FUZZ_SECONDS, 20 by default). A crash, a sanitizer
# report, a leak outside the ODBC driver or a broken property fails the script; the
# reproducer is left in build-fuzz/findings/.
#
#   scripts/fuzz.sh [target ...]     default: every target
#
# With STOCKLOC_FUZZ_RESULTS=FILE, one line per target is written there: "TARGET passed" or
# "TARGET failed".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${STOCKLOC_FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(fuzz_numbers fuzz_fields fuzz_filters fuzz_entries)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSTOCKLOC_FUZZ=ON -DSTOCKLOC_SANITIZE=ON \
    -DSTOCKLOC_BUILD_TESTS=OFF -DSTOCKLOC_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

mkdir -p "$build/findings"
results=${STOCKLOC_FUZZ_RESULTS:-/dev/null}
: >"$results"
status=0
for t in "${targets[@]}"; do
    seeds=$root/fuzz/corpus/${t#fuzz_}
    work=$build/corpus/${t#fuzz_}
    mkdir -p "$work"
    log=$build/findings/$t.log
    echo "== $t: ${seconds}s from $seeds"
    if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$build/findings/$t-" -print_final_stats=1 \
        "$work" "$seeds" >"$log" 2>&1; then
        echo "!! $t failed; see $log"
        tail -n 40 "$log"
        status=1
        echo "$t failed" >>"$results"
    else
        echo "$t passed" >>"$results"
    fi
    grep -E "stat::number_of_executed_units|cov: " "$log" | tail -n 2 || true
done
exit $status
