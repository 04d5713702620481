# The benchmark's plot: median latency against data size (STKAVAIL and LOCOCCUP functions)
# and against order size (RSVCHECK at each data size), per engine.
#   gnuplot -e "results='bench/results'; data='DIR'" bench/plot.gp
# DIR holds <engine>-functions.dat and <engine>-orders.dat (blocks made by scripts/bench.sh
# from latency.csv, each block's first line its title).
set terminal pngcairo size 1600,1200 font ",10"
set output results.'/latency.png'
set multiplot layout 2,2 title "stockloc: median latency per call (".system("sed -n 's/^cpu: //p' ".results."/machine.txt").")"
set logscale xy
set grid
set key outside right top font ",8" spacing 0.9
set ylabel "median µs per call"
do for [engine in "sqlite postgresql"] {
  set title engine.": STKAVAIL and LOCOCCUP against stock rows (uniform data)"
  set xlabel "stock rows (ADMAESTQ)"
  set xrange [5000:2000000]
  plot for [i=0:*] data.'/'.engine.'-functions.dat' index i using 1:2 with linespoints title columnheader(1)
  set title engine.": RSVCHECK against order rows (stock rows, data shape)"
  set xlabel "reservation rows of the order (1 to 1000, over up to 200 locations)"
  set xrange [0.7:1500]
  plot for [i=0:*] data.'/'.engine.'-orders.dat' index i using 1:2 with linespoints lw 2 title columnheader(1)
}
unset multiplot
