# shellcheck shell=bash
# shellcheck disable=SC2154 # $work, $log_name and $status are the sourcing test's
# What the cluster tests' batches share. Sourced by a test once it has set $work (its folder)
# and $log_name (the prefix of its lines on standard error).

failures=0
log() { echo "$log_name: $*" >&2; }
fail() {
    log "FAILED: $*"
    failures=$((failures + 1))
}

# batch_list FILE ORDERS LINES: LINES order numbers, 1 to ORDERS again and again, into FILE.
batch_list() { seq 1 "$3" | awk -v n="$2" '{ printf "%010d\n", ($1 - 1) % n + 1 }' >"$1"; }

# The answers of a batch: "ORDER CODE" per line, in input order.
answers() { awk '$1 ~ /^[0-9]{10}$/ && $2 ~ /^[0-9]{5}$/ { print $1, $2 }' "$1"; }

# expect_all NAME REFERENCE: the batch that wrote $work/NAME.out and $work/NAME.err, and ended
# with the exit status in $status, answered every order once, as in REFERENCE, exit 0 or 1.
expect_all() {
    if ((status > 1)); then
        fail "$1: exit status $status"
        tail -n 5 "$work/$1.err" >&2
    fi
    answers "$work/$1.out" >"$work/$1.answers"
    if ! cmp -s "$work/$1.answers" "$2"; then
        fail "$1: the answers differ from those of a connection never lost"
        diff "$2" "$work/$1.answers" | head -n 10 >&2 || true
    fi
}

# conclude SUMMARY: exit 1 when any check failed, else say SUMMARY.
conclude() {
    if ((failures)); then
        log "$failures failed"
        exit 1
    fi
    log "$1"
}
