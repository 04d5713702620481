# Throughput beside latency (scripts/bench.sh, throughput and serve steps):
#   gnuplot -e "results='bench/results'; data='DIR'" bench/throughput.gp
# reads results/throughput.csv (engine,shape,stock_rows,jobs,path,run,orders,seconds,
# orders_per_s,...; through scripts/bench-tables.py throughput-points, the median of each
# point's runs; run from the repository's root),
# results/serve-throughput.csv (engine,shape,stock_rows,clients,requests_per_s,p50_ms,p99_ms,...)
# and DIR/per-call-jobs.csv, DIR/per-call-clients.csv (engine,shape,median_ms,x for each jobs
# and clients figure: the median of one 10-row order's RSVCHECK call in the latency step, the
# same orders at the same size), and draws per engine and shape:
#   the CLI's orders per second against jobs, with the statement cache (solid) and without it
#   (dotted), beside jobs / the per-call median (one call at a time per connection, nothing
#   shared);
#   the service's orders per second against concurrent clients;
#   the service's p50 and p99 against clients, beside the per-call median.
set terminal pngcairo size 1800,600 font ",10"
set output results.'/throughput.png'
set datafile separator ","
set multiplot layout 1,3 title "stockloc: orders of 10 rows per second and their latency (".system("sed -n 's/^cpu: //p' ".results."/machine.txt").")"
series = "sqlite,uniform sqlite,skewed postgresql,uniform postgresql,skewed"
set grid
set key left top font ",8"
set logscale x 2

set title "check-order --orders --jobs N"
set xlabel "jobs (connections at once)"
set ylabel "orders per second"
set logscale y
points = "< scripts/bench-tables.py throughput-points ".results."/throughput.csv"
plot for [i=1:words(series)] points \
       using (strcol(1).",".strcol(2) eq word(series, i) && strcol(3) eq "cached" ? $4 : NaN):5 \
       with linespoints lw 2 lc i title word(series, i)." cached", \
     for [i=1:words(series)] points \
       using (strcol(1).",".strcol(2) eq word(series, i) && strcol(3) eq "fresh" ? $4 : NaN):5 \
       with linespoints dt 3 lc i title word(series, i)." fresh", \
     for [i=1:words(series)] data.'/per-call-jobs.csv' \
       using (strcol(1).",".strcol(2) eq word(series, i) ? $4 : NaN):($4 * 1000 / $3) \
       with lines dt 2 lc i title word(series, i)." jobs / per-call median"

set title "stockloc serve (a pool of 16 connections) under wrk"
set xlabel "concurrent clients"
set ylabel "orders per second"
plot for [i=1:words(series)] results.'/serve-throughput.csv' \
       using (strcol(1).",".strcol(2) eq word(series, i) ? $4 : NaN):5 \
       with linespoints lw 2 lc i title word(series, i)

set title "stockloc serve: latency of a request"
set ylabel "ms"
plot for [i=1:words(series)] results.'/serve-throughput.csv' \
       using (strcol(1).",".strcol(2) eq word(series, i) ? $4 : NaN):6 \
       with linespoints lw 2 lc i title word(series, i)." p50", \
     for [i=1:words(series)] results.'/serve-throughput.csv' \
       using (strcol(1).",".strcol(2) eq word(series, i) ? $4 : NaN):7 \
       with linespoints dt 3 lc i title word(series, i)." p99", \
     for [i=1:words(series)] data.'/per-call-clients.csv' \
       using (strcol(1).",".strcol(2) eq word(series, i) ? $4 : NaN):3 \
       with lines dt 2 lc i title word(series, i)." per-call median"
unset multiplot
