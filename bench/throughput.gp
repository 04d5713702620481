# Orders per second against jobs, per engine and data shape (scripts/bench.sh, throughput step).
#   gnuplot -e "results='bench/results'" bench/throughput.gp
# reads results/throughput.csv: engine,shape,stock_rows,jobs,orders,seconds,orders_per_s
set terminal pngcairo size 900,600 font ",10"
set output results.'/throughput.png'
set datafile separator ","
set title "stockloc check-order --orders --jobs N: orders per second"
set xlabel "jobs (connections at once)"
set ylabel "orders per second"
set logscale x 2
set grid
set key left top
plot for [series in "sqlite,uniform sqlite,skewed postgresql,uniform postgresql,skewed"] \
  results.'/throughput.csv' using (strcol(1).",".strcol(2) eq series ? $4 : NaN):7 \
  with linespoints lw 2 title series
