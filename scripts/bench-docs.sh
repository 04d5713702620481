#!/usr/bin/env bash
# Copies the tables of a benchmark run (bench/results/*.md, written by scripts/bench.sh) into
# docs/performance.md and the README: each block between the lines
#   <!-- bench/results/NAME.md -->
#   <!-- end bench/results/NAME.md -->
# becomes the file's text (a .txt file's in a code block). The words around the tables are the
# author's; read them again against the new figures.
#
#   scripts/bench-docs.sh [RESULTS_DIR]   (default bench/results)
set -euo pipefail
cd "$(dirname "$0")/.."
results=${1:-bench/results}
for doc in docs/performance.md README.md; do
    awk -v results="$results" '
        match($0, /^<!-- bench\/results\/[a-z0-9-]+\.(md|txt) -->$/) {
            print
            name = $0; sub(/^<!-- bench\/results\//, "", name); sub(/ -->$/, "", name)
            file = results "/" name
            if ((getline line < file) <= 0) { print "bench-docs: no " file > "/dev/stderr"; exit 1 }
            text = name ~ /\.txt$/
            if (text) print "```"
            do print line; while ((getline line < file) > 0)
            close(file)
            if (text) print "```"
            skipping = 1; end = "<!-- end bench/results/" name " -->"
            next
        }
        skipping && $0 == end { skipping = 0; print; next }
        skipping { next }
        { print }
        END { if (skipping) { print "bench-docs: no end of the block of " name > "/dev/stderr"; exit 1 } }
    ' "$doc" >"$doc.new"
    mv "$doc.new" "$doc"
done
