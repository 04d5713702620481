#!/usr/bin/env bash
# Markdown tables of the benchmark's CSV files (scripts/bench.sh writes them to bench/results).
#
#   scripts/bench-tables.sh plan-costs plan-costs.csv   planning share per call and data set,
#                                                       default statistics against the schema's
#   scripts/bench-tables.sh options options.csv         median µs per call with each set of
#                                                       psqlODBC options, and against the first
#   scripts/bench-tables.sh throughput throughput.csv   orders per second against jobs
#   scripts/bench-tables.sh floor floor.csv             each call against the replay of its
#                                                       statements, per engine and data shape
set -euo pipefail
kind=$1
csv=$2

case $kind in
plan-costs)
    # label,shape,stock_rows,entry,function,calls,statements_per_call,plan_us,exec_us,wall_us,plan_share_pct
    awk -F, '
        NR == 1 { next }
        {
            f = $5; gsub("\"", "", f); k = $4 " " f
            if (!(($2) in shape_seen)) { shape_seen[$2] = 1; shapes[++ns] = $2 }
            if (!(($3) in rows_seen)) { rows_seen[$3] = 1; sizes[++nr] = $3 }
            if (!(k in case_seen)) { case_seen[k] = 1; cases[++nc] = k }
            key = $1 SUBSEP $2 SUBSEP $3 SUBSEP k
            share[key] = $11; plan[key] = $8; exec[key] = $9; wall[key] = $10; statements[k] = $7
        }
        function label(r) { return r >= 1000000 ? r / 1000000 "M" : r >= 1000 ? r / 1000 "k" : r }
        END {
            for (s = 1; s <= ns; ++s) {
                sh = shapes[s]
                printf "#### %s data: planning share of each call, default statistics -> the schema'"'"'s\n\n", sh
                printf "| entry | function | statements |"
                for (r = 1; r <= nr; ++r) printf " plan share %s |", label(sizes[r])
                printf " plan µs %s | execution µs %s | µs per call %s |\n|---|---|---:|", label(sizes[nr]), label(sizes[nr]), label(sizes[nr])
                for (r = 1; r <= nr + 3; ++r) printf "---:|"
                printf "\n"
                big = sizes[nr]
                for (c = 1; c <= nc; ++c) {
                    k = cases[c]
                    if (statements[k] + 0 == 0) continue
                    split(k, ef, " ")
                    printf "| %s | %s | %.0f |", ef[1], substr(k, length(ef[1]) + 2), statements[k]
                    for (r = 1; r <= nr; ++r) {
                        d = "default" SUBSEP sh SUBSEP sizes[r] SUBSEP k
                        n = "shipped" SUBSEP sh SUBSEP sizes[r] SUBSEP k
                        printf " %.0f -> %.0f %% |", share[d], share[n]
                    }
                    d = "default" SUBSEP sh SUBSEP big SUBSEP k
                    n = "shipped" SUBSEP sh SUBSEP big SUBSEP k
                    printf " %.0f -> %.0f | %.0f -> %.0f | %.0f -> %.0f |\n", plan[d], plan[n], exec[d], exec[n], wall[d], wall[n]
                }
                printf "\n"
            }
        }' "$csv"
    ;;
options)
    # the latency CSV: engine,stock_rows,entry,function,...,median_us (10),...,shape (last)
    awk -F, '
        NR == 1 { next }
        {
            f = $4; gsub("\"", "", f); k = $3 " " f
            split($NF, sv, " @"); sh = sv[1]; v = sv[2]
            if (!(sh in shape_seen)) { shape_seen[sh] = 1; shapes[++ns] = sh }
            if (!(v in variant_seen)) { variant_seen[v] = 1; variants[++nv] = v }
            if (!(k in case_seen)) { case_seen[k] = 1; cases[++nc] = k }
            median[sh SUBSEP v SUBSEP k] = $10
        }
        END {
            for (s = 1; s <= ns; ++s) {
                sh = shapes[s]
                printf "#### %s data: median µs per call (and against %s)\n\n| call |", sh, variants[1]
                for (v = 1; v <= nv; ++v) printf " %s |", variants[v]
                printf "\n|---|"
                for (v = 1; v <= nv; ++v) printf "---:|"
                printf "\n"
                for (c = 1; c <= nc; ++c) {
                    k = cases[c]; base = median[sh SUBSEP variants[1] SUBSEP k]
                    printf "| %s |", k
                    for (v = 1; v <= nv; ++v) {
                        m = median[sh SUBSEP variants[v] SUBSEP k]
                        if (v == 1) printf " %.0f |", m
                        else printf " %.0f (%.2fx) |", m, (base > 0 ? m / base : 0)
                    }
                    printf "\n"
                }
                printf "\n"
            }
        }' "$csv"
    ;;
throughput)
    # engine,shape,stock_rows,jobs,orders,seconds,orders_per_s
    awk -F, '
        NR == 1 { next }
        {
            k = $1 ", " $2
            if (!(k in seen)) { seen[k] = 1; keys[++nk] = k }
            if (!(($4) in jobs_seen)) { jobs_seen[$4] = 1; jobs[++nj] = $4 }
            rate[k SUBSEP $4] = $7; orders = $5; rows = $3
        }
        END {
            if (nk == 0) { print "Not measured: the stockloc of this build has no --jobs."; exit }
            printf "%s orders of 10 rows, %s stock rows: orders per second (and against one job)\n\n| engine, data |", orders, rows
            for (j = 1; j <= nj; ++j) printf " %s jobs |", jobs[j]
            printf "\n|---|"
            for (j = 1; j <= nj; ++j) printf "---:|"
            printf "\n"
            for (i = 1; i <= nk; ++i) {
                printf "| %s |", keys[i]
                one = rate[keys[i] SUBSEP jobs[1]]
                for (j = 1; j <= nj; ++j) {
                    r = rate[keys[i] SUBSEP jobs[j]]
                    printf " %.0f (%.1fx) |", r, (one > 0 ? r / one : 0)
                }
                printf "\n"
            }
        }' "$csv"
    ;;
floor)
    # engine,shape,stock_rows,entry,function,calls,statements_per_call,real_us,replay_us,ratio,
    # prepared_us,prepared_saving_pct
    awk -F, '
        NR == 1 { next }
        {
            f = $5; gsub("\"", "", f); k = $4 " " f
            col = $1 ", " $2 ", " ($3 >= 1000000 ? $3 / 1000000 "M" : $3 / 1000 "k")
            if (!(col in col_seen)) { col_seen[col] = 1; cols[++ncol] = col }
            if (!(k in case_seen)) { case_seen[k] = 1; cases[++nc] = k }
            ratio[col SUBSEP k] = $10; saving[col SUBSEP k] = $12
            statements[k] = $7
        }
        END {
            printf "Median of the call / median of the replay of its statements (in brackets: what a replay through prepared statements saves of the replay)\n\n| call | statements |"
            for (c = 1; c <= ncol; ++c) printf " %s |", cols[c]
            printf "\n|---|---:|"
            for (c = 1; c <= ncol; ++c) printf "---:|"
            printf "\n"
            for (i = 1; i <= nc; ++i) {
                printf "| %s | %.0f |", cases[i], statements[cases[i]]
                for (c = 1; c <= ncol; ++c) {
                    key = cols[c] SUBSEP cases[i]
                    if (key in ratio) printf " %.3f (%.0f %%) |", ratio[key], saving[key]
                    else printf " - |"
                }
                printf "\n"
            }
        }' "$csv"
    ;;
*)
    echo "usage: $0 plan-costs|options|throughput|floor FILE.csv" >&2
    exit 2
    ;;
esac
