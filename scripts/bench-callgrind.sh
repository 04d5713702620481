#!/usr/bin/env bash
# Reads the dumps of `stockloc_bench --callgrind` (two per data set and call kind: "all",
# every instruction of the calls, and "own", the same without the driver manager, the driver
# and what they call) and writes per call kind the instructions per call and our own share.
#
#   scripts/bench-callgrind.sh DUMP_DIR OUT.csv OBJECTS.txt
# DUMP_DIR holds cg.out.1, cg.out.2, ... and labels.txt (the harness's standard output: one
# line per dump, in order). OBJECTS.txt: every instruction of the largest order on SQLite by
# object file (callgrind_annotate), to show where the time of a call goes.
set -euo pipefail
dir=$1
csv=$2
objects=$3

echo "engine,stock_rows,entry,function,calls,instructions_per_call,own_instructions_per_call,own_share_pct" >"$csv"
n=0
while read -r desc; do
    n=$((n + 1))
    f=$dir/cg.out.$n
    total=$(sed -n 's/^summary: //p; s/^totals: //p' "$f" | head -n 1)
    echo "$desc|${total:-0}"
done <"$dir/labels.txt" | awk -F'|' '
    {
        n = split($1, w, " ")
        kind = w[1]; key = w[2] "," w[3] "," w[4]
        function_code = w[5]; for (i = 6; i < n; ++i) function_code = function_code " " w[i]
        calls = w[n]; sub("calls=", "", calls)
        key = key ",\"" function_code "\"," calls
        if (kind == "all") all[key] = $2; else own[key] = $2
        if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    }
    END {
        for (i = 1; i <= count; ++i) {
            k = order[i]; split(k, p, ","); calls = p[5]
            a = all[k] / calls; o = own[k] / calls
            printf "%s,%.0f,%.0f,%.3f\n", k, a, o, (a > 0 ? 100 * o / a : 0)
        }
    }' >>"$csv"

# The instructions of our own code for the largest order, by object file.
dump=$(grep -n '^all sqlite [0-9]* RSVCHECK 1000 ' "$dir/labels.txt" | head -n 1 | cut -d: -f1 || true)
if [[ -n $dump ]]; then
    own_dump=$dir/cg.out.$dump
    {
        echo "Instructions of RSVCHECK, 1000-row order, SQLite, by object (self cost):"
        callgrind_annotate --inclusive=no --threshold=100 "$own_dump" 2>/dev/null |
            awk '/\(100\.0%\)/ { next }  # the frames around the collected calls
                 /\[.*\]$/ { gsub(",", "", $1); obj = $NF; sum[obj] += $1; total += $1 }
                 END { for (o in sum) printf "%14d  %5.1f %%  %s\n", sum[o], 100 * sum[o] / total, o }' |
            sort -rn
        echo
        echo "Top functions:"
        callgrind_annotate --inclusive=no --threshold=95 "$own_dump" 2>/dev/null | sed -n '/^Ir/,$p' | head -n 40
    } >"$objects"
fi
