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
#   scripts/bench-tables.sh serve serve-throughput.csv  the service's orders per second, p50 and
#                                                       p99 against concurrent clients
#   scripts/bench-tables.sh scaling latency.csv [BEFORE.csv]  median at the largest size over
#                                                       the smallest, per call, engine and shape
#                                                       (and the same of an earlier run)
#   scripts/bench-tables.sh callgrind callgrind.csv     instructions per call, all and our own
#   scripts/bench-tables.sh own-share RESULTS_DIR       LOCOCCUP "6" (and "3", the same rows
#                                                       without NUMPARSE): our own share by
#                                                       subtraction, by the floor, by callgrind
#   scripts/bench-tables.sh targets RESULTS_DIR         every target, what this run measured
#   scripts/bench-tables.sh overview RESULTS_DIR        the README's table
set -euo pipefail
kind=$1
csv=$2

# Size labels: 10000 -> 10k, 1000000 -> 1M.
size_label='function label(r) { return r >= 1000000 ? r / 1000000 "M" : r >= 1000 ? r / 1000 "k" : r }'
# The latency CSV's medians at its smallest and largest size, per engine, shape and call:
# lo[tag, "engine|shape|call"], hi[...]; the calls of the tag "now" in keys[1..nkeys].
ends='
    function read_ends(file, tag,    line, f, nf, k, fn, at, known, n, list, lo_rows, hi_rows, i, median, shape) {
        lo_rows = -1; hi_rows = -1
        while ((getline line < file) > 0) {
            nf = split(line, f, ",")
            if (f[1] == "engine") {
                for (i = 1; i <= nf; ++i) { if (f[i] == "median_us") median = i; if (f[i] == "shape") shape = i }
                continue
            }
            fn = f[4]; gsub("\"", "", fn)
            k = f[1] "|" f[shape] "|" f[3] " " fn
            if (lo_rows < 0 || f[2] + 0 < lo_rows) lo_rows = f[2] + 0
            if (f[2] + 0 > hi_rows) hi_rows = f[2] + 0
            at[k SUBSEP f[2] + 0] = f[median] + 0
            if (!(k in known)) { known[k] = 1; list[++n] = k }
        }
        close(file)
        for (i = 1; i <= n; ++i) {
            k = list[i]
            if ((k SUBSEP lo_rows) in at) lo[tag, k] = at[k SUBSEP lo_rows]
            if ((k SUBSEP hi_rows) in at) hi[tag, k] = at[k SUBSEP hi_rows]
            if (tag == "now") keys[++nkeys] = k
        }
        smallest[tag] = lo_rows; largest[tag] = hi_rows
    }'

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
                printf "### %s data: planning share of each call, default statistics -> the schema'"'"'s\n\n", sh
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
    # the latency CSV: engine,stock_rows,entry,function,...,median_us,...,shape (" @variant")
    awk -F, '
        NR == 1 { for (i = 1; i <= NF; ++i) lc[$i] = i; next }
        {
            f = $4; gsub("\"", "", f); k = $3 " " f
            split($(lc["shape"]), sv, " @"); sh = sv[1]; v = sv[2]
            if (!(sh in shape_seen)) { shape_seen[sh] = 1; shapes[++ns] = sh }
            if (!(v in variant_seen)) { variant_seen[v] = 1; variants[++nv] = v }
            if (!(k in case_seen)) { case_seen[k] = 1; cases[++nc] = k }
            median[sh SUBSEP v SUBSEP k] = $(lc["median_us"])
        }
        END {
            for (s = 1; s <= ns; ++s) {
                sh = shapes[s]
                printf "### %s data: median µs per call (and against %s)\n\n| call |", sh, variants[1]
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
            rate[k SUBSEP $4] = $7; per_job = $5 / $4; rows = $3
            if (NF >= 8 && $8 != $5) failed = failed " " k " " $4 " jobs (" $8 " of " $5 " passed)"
        }
        END {
            if (nk == 0) { print "Not measured."; exit }
            printf "%s orders of 10 rows per job (N jobs: %s N orders), %s stock rows: orders per second (and against one job)\n\n| engine, data |", per_job, per_job, rows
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
            if (failed != "") printf "\nNot every order answered 00000:%s\n", failed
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
serve)
    # engine,shape,stock_rows,clients,requests_per_s,p50_ms,p99_ms,errors,mismatches,answers
    awk -F, '
        NR == 1 { next }
        {
            k = $1 ", " $2
            if (!(k in seen)) { seen[k] = 1; keys[++nk] = k }
            if (!(($4) in clients_seen)) { clients_seen[$4] = 1; clients[++nc] = $4 }
            rate[k SUBSEP $4] = $5; p50[k SUBSEP $4] = $6; p99[k SUBSEP $4] = $7
            bad[k SUBSEP $4] = $8 + $9; rows = $3
        }
        END {
            if (nk == 0) { print "Not measured."; exit }
            printf "stockloc serve, a pool of 16 connections, POST /v1/check-order with the same orders, %s stock rows: orders per second (p50 / p99 ms)\n\n| engine, data |", rows
            for (c = 1; c <= nc; ++c) printf " %s clients |", clients[c]
            printf " errors or answers unlike the serial one |\n|---|"
            for (c = 1; c <= nc; ++c) printf "---:|"
            printf "---:|\n"
            for (i = 1; i <= nk; ++i) {
                printf "| %s |", keys[i]; b = 0
                for (c = 1; c <= nc; ++c) {
                    key = keys[i] SUBSEP clients[c]; b += bad[key]
                    if (key in rate) printf " %.0f (%.1f / %.1f) |", rate[key], p50[key], p99[key]
                    else printf " - |"
                }
                printf " %d |\n", b
            }
        }' "$csv"
    ;;
scaling)
    before=${3:-}
    awk -v now="$csv" -v before="$before" -v before_label="${STOCKLOC_BENCH_BEFORE_LABEL:-an earlier run}" \
        "$size_label $ends"'
        BEGIN {
            read_ends(now, "now")
            if (before != "") read_ends(before, "before")
            for (i = 1; i <= nkeys; ++i) {
                split(keys[i], p, "|"); c = p[3]
                if (c == "LOCOCCUP 2") continue
                if (!(c in call_seen)) { call_seen[c] = 1; calls[++nc] = c }
            }
            printf "Median at %s stock rows / median at %s, per call (bold: over the target, 1.5x; RSVCHECK 1.1x on SQLite)", label(largest["now"]), label(smallest["now"])
            if (before != "") printf "; before: %s", before_label
            printf "\n\n| call |"
            ncol = 0
            for (e = 1; e <= 2; ++e) for (s = 1; s <= 2; ++s) {
                en = e == 1 ? "sqlite" : "postgresql"; sh = s == 1 ? "uniform" : "skewed"
                if (before != "" && en == "sqlite") { col_e[++ncol] = en; col_s[ncol] = sh; col_t[ncol] = "before"; printf " %s %s before |", en, sh }
                col_e[++ncol] = en; col_s[ncol] = sh; col_t[ncol] = "now"; printf " %s %s |", en, sh
            }
            printf "\n|---|"; for (c = 1; c <= ncol; ++c) printf "---:|"; printf "\n"
            for (i = 1; i <= nc; ++i) {
                printf "| %s |", calls[i]
                for (c = 1; c <= ncol; ++c) {
                    k = col_e[c] "|" col_s[c] "|" calls[i]; t = col_t[c]
                    if (!((t, k) in lo) || !((t, k) in hi) || lo[t, k] <= 0) { printf " - |"; continue }
                    r = hi[t, k] / lo[t, k]
                    limit = (col_e[c] == "sqlite" && calls[i] ~ /^RSVCHECK/) ? 1.1 : 1.5
                    printf (r > limit + 0.005 ? " **%.2f** |" : " %.2f |"), r
                }
                printf "\n"
            }
        }'
    ;;
callgrind)
    # engine,stock_rows,entry,function,calls,instructions_per_call,own_instructions_per_call,own_share_pct
    awk -F, '
        NR == 1 { next }
        {
            f = $4; gsub("\"", "", f); k = $3 " " f; rows = $2
            if (!(k in seen)) { seen[k] = 1; keys[++nk] = k }
            all[$1 SUBSEP k] = $6; own[$1 SUBSEP k] = $7; share[$1 SUBSEP k] = $8
        }
        END {
            printf "Instructions per call, %s stock rows, uniform data (own: our code alone)\n\n", rows
            print "| call | SQLite: all | SQLite: own | own share | PostgreSQL: all (client side) | own | own share |"
            print "|---|---:|---:|---:|---:|---:|---:|"
            for (i = 1; i <= nk; ++i) {
                k = keys[i]; s = "sqlite" SUBSEP k; p = "postgresql" SUBSEP k
                printf "| %s | %s | %s | %.2f %% | %s | %s | %.2f %% |\n", k, all[s], own[s], share[s], all[p], own[p], share[p]
            }
        }' "$csv"
    ;;
own-share)
    dir=$csv
    awk -F, -v calls="LOCOCCUP 6,LOCOCCUP 3" "$size_label"'
        FNR == 1 { delete lc; for (i = 1; i <= NF; ++i) lc[$i] = i }
        FILENAME ~ /latency.csv$/ && FNR > 1 {
            f = $4; gsub("\"", "", f); k = $3 " " f
            sub_share[$1 SUBSEP $(lc["shape"]) SUBSEP k SUBSEP $2] = $(lc["own_share_pct"]); sizes[$2 + 0] = 1
        }
        FILENAME ~ /floor.csv$/ && FNR > 1 {
            f = $5; gsub("\"", "", f); k = $4 " " f
            floor_share[$1 SUBSEP $2 SUBSEP k SUBSEP $3] = ($10 > 0 ? 100 * (1 - 1 / $10) : 0); sizes[$3 + 0] = 1
        }
        FILENAME ~ /callgrind.csv$/ && FNR > 1 {
            f = $4; gsub("\"", "", f); k = $3 " " f
            cg_share[$1 SUBSEP k] = $8; cg_rows = $2
        }
        END {
            n = 0; for (r in sizes) list[++n] = r + 0
            for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
            nc = split(calls, cs, ",")
            printf "Our own share of a call (target: under 2 %% on SQLite, 1 %% on PostgreSQL): by subtraction (wall time less the time inside ODBC, the latency step), by the floor (1 - replay / call), by instructions (callgrind, %s uniform)\n\n", label(cg_rows)
            printf "| call | engine, data |"
            for (i = 1; i <= n; ++i) printf " subtraction %s | floor %s |", label(list[i]), label(list[i])
            printf " callgrind |\n|---|---|"
            for (i = 1; i <= n; ++i) printf "---:|---:|"
            printf "---:|\n"
            for (c = 1; c <= nc; ++c) for (e = 1; e <= 2; ++e) for (s = 1; s <= 2; ++s) {
                en = e == 1 ? "sqlite" : "postgresql"; sh = s == 1 ? "uniform" : "skewed"
                printf "| %s | %s, %s |", cs[c], en, sh
                for (i = 1; i <= n; ++i) {
                    a = en SUBSEP sh SUBSEP cs[c] SUBSEP list[i]
                    printf ((a in sub_share) ? " %.2f %% |" : " - |"), sub_share[a]
                    printf ((a in floor_share) ? " %.1f %% |" : " - |"), floor_share[a]
                }
                g = en SUBSEP cs[c]
                printf ((sh == "uniform" && (g in cg_share)) ? " %.2f %% |\n" : " - |\n"), cg_share[g]
            }
        }' "$dir/latency.csv" "$dir/floor.csv" "$dir/callgrind.csv"
    ;;
targets)
    dir=$csv
    awk -F, "$size_label $ends"'
        FNR == 1 { delete lc; for (i = 1; i <= NF; ++i) lc[$i] = i }
        FILENAME ~ /latency.csv$/ && FNR > 1 {
            f = $4; gsub("\"", "", f); k = $3 " " f; o = $(lc["own_share_pct"]) + 0
            sh = $(lc["shape"])
            if (k != "LOCOCCUP 2" && o > own[$1 "|" sh "|" k] + 0) own[$1 "|" sh "|" k] = o
        }
        FILENAME ~ /floor.csv$/ && FNR > 1 && $5 == "\"6\"" && $4 == "LOCOCCUP" {
            fl[$1 "|" $2] = fl[$1 "|" $2] (fl[$1 "|" $2] == "" ? "" : ", ") sprintf("%.1f %% at %s", 100 * (1 - 1 / $10), label($3))
        }
        END {
            read_ends(ARGV[1], "now")
            print "| target | engine, data | measured | result |"
            print "|---|---|---|---|"
            for (e = 1; e <= 2; ++e) for (s = 1; s <= 2; ++s) {
                en = e == 1 ? "sqlite" : "postgresql"; sh = s == 1 ? "uniform" : "skewed"
                over = ""; worst = 0; rsv = ""; rworst = 0
                for (i = 1; i <= nkeys; ++i) {
                    split(keys[i], p, "|")
                    if (p[1] != en || p[2] != sh || p[3] == "LOCOCCUP 2") continue
                    # RSVCHECK on SQLite: its own target (1.1x), not this one.
                    k = keys[i]
                    if (!(("now", k) in lo) || lo["now", k] <= 0 || !(("now", k) in hi)) continue
                    r = hi["now", k] / lo["now", k]
                    if (p[3] ~ /^RSVCHECK/ && en == "sqlite") { } else if (r > worst) { worst = r; worst_call = p[3] }
                    if (p[3] ~ /^RSVCHECK/ && en == "sqlite") { } else if (r > 1.505) over = over (over == "" ? "" : ", ") sprintf("%s %.2fx", p[3], r)
                    if (p[3] ~ /^RSVCHECK/) {
                        rsv = rsv (rsv == "" ? "" : " / ") sprintf("%.2f", r)
                        if (r > rworst) rworst = r
                    }
                }
                printf "| %s: every function within 1.5x from %s to %s | %s, %s | worst %s %.2fx%s | %s |\n", (en == "sqlite" ? "SQLite" : "PostgreSQL"), label(smallest["now"]), label(largest["now"]), en, sh, worst_call, worst, (over == "" ? "" : "; over: " over), (worst > 1.505 ? sprintf("**missed** by up to %.0f %%", 100 * (worst / 1.5 - 1)) : "holds")
                if (en == "sqlite")
                    printf "| SQLite: RSVCHECK within 1.1x | sqlite, %s | 1 / 10 / 100 / 1,000 rows: %s | %s |\n", sh, rsv, (rworst > 1.105 ? sprintf("**missed** by up to %.0f %%", 100 * (rworst / 1.1 - 1)) : "holds")
            }
            for (e = 1; e <= 2; ++e) for (s = 1; s <= 2; ++s) {
                en = e == 1 ? "sqlite" : "postgresql"; sh = s == 1 ? "uniform" : "skewed"
                limit = en == "sqlite" ? 2 : 1
                k = en "|" sh "|LOCOCCUP 6"
                if (en == "sqlite")
                    printf "| LOCOCCUP \"6\" own share under 2 %% | sqlite, %s | %.2f %% (subtraction, worst size); floor: %s | %s |\n", sh, own[k], (fl[en "|" sh] == "" ? "-" : fl[en "|" sh]), (own[k] > 2.005 ? sprintf("**missed** by %.2f points", own[k] - 2) : "holds")
                worst = 0; n_over = 0
                for (c in own) {
                    split(c, p, "|")
                    if (p[1] != en || p[2] != sh) continue
                    if (own[c] > worst) { worst = own[c]; worst_call = p[3] }
                    if (own[c] > limit + 0.005) ++n_over
                }
                printf "| own share under %d %% (every call) | %s, %s | worst %s %.2f %%; %d calls over | %s |\n", limit, en, sh, worst_call, worst, n_over, (worst > limit + 0.005 ? sprintf("**missed** by up to %.2f points", worst - limit) : "holds")
            }
        }' "$dir/latency.csv" "$dir/floor.csv"
    ;;
overview)
    dir=$csv
    awk -F, "$size_label $ends"'
        function widen(name, v) {
            if (!((name, "lo") in r) || v < r[name, "lo"]) r[name, "lo"] = v
            if (!((name, "hi") in r) || v > r[name, "hi"]) r[name, "hi"] = v
        }
        function span(name, fmt) { return ((name, "lo") in r) ? sprintf(fmt " to " fmt, r[name, "lo"], r[name, "hi"]) : "-" }
        FILENAME ~ /plan-costs.csv$/ && FNR > 1 {
            what = $4 == "RSVCHECK" ? "rsv" : ($7 + 0 <= 1.05 && $7 + 0 > 0 ? "one" : "")
            if (what != "") widen("plan " what " " $1, $11 + 0)
        }
        FNR == 1 { delete lc; for (i = 1; i <= NF; ++i) lc[$i] = i }
        FILENAME ~ /latency.csv$/ && FNR > 1 {
            f = $4; gsub("\"", "", f); o = $(lc["own_share_pct"]) + 0
            if ($3 " " f != "LOCOCCUP 2") widen("own " $1, o)
            sh = $(lc["shape"])
            if ($3 " " f == "LOCOCCUP 6" && o > own6[$1 "|" sh] + 0) own6[$1 "|" sh] = o
            if ($3 == "RSVCHECK" && sh == "uniform") { at[$1 "|" $2 "|" f] = $(lc["median_us"]); rows_max = ($2 + 0 > rows_max ? $2 + 0 : rows_max) }
        }
        FILENAME ~ /floor.csv$/ && FNR > 1 {
            if (!(($1) in floor_rows) || $3 + 0 > floor_rows[$1]) floor_rows[$1] = $3 + 0
            floor_row[FNR] = $1 "|" $3 "|" $10 "|" $12; nfloor = FNR
        }
        FILENAME ~ /options.csv$/ && FNR > 1 {
            split($(lc["shape"]), sv, " @"); k = sv[1] "|" $3 " " $4
            if (sv[2] ~ /\(host\)/) host_m[k] = $(lc["median_us"])
            if (sv[2] ~ /\(driver\)/) driver_m[k] = $(lc["median_us"])
        }
        FILENAME ~ /(^|\/)throughput.csv$/ && FNR > 1 {
            tp[$1 "|" $2] = tp[$1 "|" $2] (tp[$1 "|" $2] == "" ? "" : " / ") sprintf("%.0f", $7)
            if (!(($4) in tjs)) { tjs[$4] = 1; tjl = tjl (tjl == "" ? "" : " / ") $4 }
        }
        FILENAME ~ /serve-throughput.csv$/ && FNR > 1 {
            sv_r[$1 "|" $2] = sv_r[$1 "|" $2] (sv_r[$1 "|" $2] == "" ? "" : " / ") sprintf("%.0f", $5)
            if (!(($4) in scs)) { scs[$4] = 1; scl = scl (scl == "" ? "" : " / ") $4 }
        }
        END {
            read_ends(dir "/latency.csv", "now")
            for (i = 1; i <= nkeys; ++i) {
                split(keys[i], p, "|"); k = keys[i]
                if (p[3] == "LOCOCCUP 2" || !(("now", k) in lo) || lo["now", k] <= 0) continue
                v = hi["now", k] / lo["now", k]
                widen((p[3] ~ /^RSVCHECK/ ? "rsv " : "fn ") p[1] " " p[2], v)
            }
            for (i = 2; i <= nfloor; ++i) {
                split(floor_row[i], q, "|")
                if (q[2] + 0 != floor_rows[q[1]]) continue
                widen("floor " q[1], q[3] + 0); widen("prepared " q[1], q[4] + 0)
            }
            for (k in host_m) if (k in driver_m && host_m[k] > 0) widen("ssp", 100 * (driver_m[k] / host_m[k] - 1))
            print "| what | SQLite | PostgreSQL |"
            print "|---|---|---|"
            printf "| planning share of a call, default statistics -> the schema'"'"'s (statistics target 10 on the join columns) | - | RSVCHECK %s %% -> %s %%; one-statement calls %s %% -> %s %% |\n", span("plan rsv default", "%.0f"), span("plan rsv shipped", "%.0f"), span("plan one default", "%.0f"), span("plan one shipped", "%.0f")
            printf "| psqlODBC `UseServerSidePrepare=0` (the host'"'"'s default) against the driver'"'"'s default: how much slower the default is | - | %s %% |\n", span("ssp", "%.0f")
            printf "| %s -> %s stock rows, every function but RSVCHECK (target 1.5x), uniform / skewed | %sx / %sx | %sx / %sx |\n", label(smallest["now"]), label(largest["now"]), span("fn sqlite uniform", "%.2f"), span("fn sqlite skewed", "%.2f"), span("fn postgresql uniform", "%.2f"), span("fn postgresql skewed", "%.2f")
            printf "| RSVCHECK %s -> %s (target 1.1x on SQLite), uniform / skewed | %sx / %sx | %sx / %sx |\n", label(smallest["now"]), label(largest["now"]), span("rsv sqlite uniform", "%.2f"), span("rsv sqlite skewed", "%.2f"), span("rsv postgresql uniform", "%.2f"), span("rsv postgresql skewed", "%.2f")
            printf "| call / replay of its own statements without our code (floor ratio), largest size | %s | %s |\n", span("floor sqlite", "%.2f"), span("floor postgresql", "%.2f")
            printf "| what preparing each text once would save of the replay (a figure only) | %s %% | %s %% |\n", span("prepared sqlite", "%.0f"), span("prepared postgresql", "%.0f")
            printf "| share of a call in our own code (target 2 %% SQLite, 1 %% PostgreSQL); LOCOCCUP \"6\" uniform / skewed | %s %%; %.1f %% / %.1f %% | %s %%; %.1f %% / %.1f %% |\n", span("own sqlite", "%.1f"), own6["sqlite|uniform"], own6["sqlite|skewed"], span("own postgresql", "%.1f"), own6["postgresql|uniform"], own6["postgresql|skewed"]
            printf "| RSVCHECK, 1 / 10 / 100 / 1,000 rows at %s, uniform (ms) |", label(rows_max)
            for (e = 1; e <= 2; ++e) {
                en = e == 1 ? "sqlite" : "postgresql"
                printf " %.2f / %.1f / %.0f / %.0f |", at[en "|" rows_max "|1"] / 1000, at[en "|" rows_max "|10"] / 1000, at[en "|" rows_max "|100"] / 1000, at[en "|" rows_max "|1000"] / 1000
            }
            printf "\n| `check-order --orders --jobs %s`, 10-row orders, %s, uniform; skewed (orders/s) | %s; %s | %s; %s |\n", tjl, label(largest["now"]), tp["sqlite|uniform"], tp["sqlite|skewed"], tp["postgresql|uniform"], tp["postgresql|skewed"]
            printf "| `stockloc serve` (16 connections), %s clients, the same orders, uniform; skewed (orders/s) | %s; %s | %s; %s |\n", scl, sv_r["sqlite|uniform"], sv_r["sqlite|skewed"], sv_r["postgresql|uniform"], sv_r["postgresql|skewed"]
        }' dir="$dir" "$dir/plan-costs.csv" "$dir/latency.csv" "$dir/floor.csv" "$dir/options.csv" \
        "$dir/throughput.csv" "$dir/serve-throughput.csv"
    ;;
*)
    echo "usage: $0 plan-costs|options|throughput|floor|serve|scaling|callgrind|own-share|targets|overview FILE" >&2
    exit 2
    ;;
esac
