#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan. Runs ctest there with the environment of the caller: the engines and their
# connection settings (STOCKLOC_TEST_ENGINES, STOCKLOC_TEST_PG, ...) must already be
# exported and the servers running; this script starts none.
#
#   scripts/sanitize.sh [ctest arguments]
#
# Leaks are detected; only leaks inside the ODBC driver manager and the drivers (not built
# here) are suppressed, by scripts/sanitizers/lsan.supp. Any sanitizer report fails the test
# that caused it.
#
# Two tests cannot mean anything in an instrumented build and are left out (override with
# STOCKLOC_ASAN_EXCLUDE, empty to run everything):
#   InstallTest  builds the example host against the installed tree without the sanitizer
#                runtime, which then does not come first in the process;
#   Soak         asserts that the resident memory stays flat, which the sanitizer's
#                quarantine and shadow memory do not.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${STOCKLOC_ASAN_BUILD:-$root/build-asan}

# -O1 -g1: the optimisation the sanitizers' own documentation suggests, and line tables enough
# for the reports' stacks; measured on 2 cores the build takes 555 s instead of over 900 s with
# -O2 -g.
flags="-O1 -g1 -DNDEBUG"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTOCKLOC_SANITIZE=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DSTOCKLOC_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# use_tls=0: LeakSanitizer's tracer dies walking the dynamic thread-local storage that the
# drivers' libraries set up ("Tracer caught signal 11"); stockloc keeps nothing thread-local.
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0:use_tls=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

exclude=${STOCKLOC_ASAN_EXCLUDE-InstallTest\.|Soak\.ManyCalls}
# The test servers take no GSSAPI: libpq need not try it on TCP connections.
export PGGSSENCMODE=disable
cd "$build"
args=(--output-on-failure -j"$(nproc)")
if [[ -n $exclude ]]; then
    ctest "${args[@]}" -E "$exclude" "$@"
else
    ctest "${args[@]}" "$@"
fi
