#!/usr/bin/env bash
# The time of one suggestion over 1,000 candidate locations (check-order --rows --suggest-for),
# on a data set of the generator (1,000,000 stock rows, uniform, seed 1: 40,000 locations) on
# SQLite and on PostgreSQL. The candidates are the 1,000 locations L0012000 to L0012999
# (--location-filter 'L0012%'); the draft is 4 rows of items stocked there, at locations of
# that range that take reservations; the row moved is the first. Each engine's command runs
# RUNS times for each of JOBS (the command's --jobs; "default": without the option); the
# times, the candidates tried and the locations found go to standard output as one line each,
# "engine jobs seconds tried found".
#
#   scripts/bench-suggest.sh WORK_DIR PG_CONNECTION_STRING [RUNS [JOBS...]]   (JOBS: 1 default)
#
# WORK_DIR holds the SQLite file and the draft (made when missing); the PostgreSQL database of
# the connection string must be empty on the first run (the generator fills it) or hold the
# same data set. The figures of docs/performance.md ("A suggestion") come from this script.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$1
pg=$2
runs=${3:-3}
jobs=("${@:4}")
[[ ${#jobs[@]} -gt 0 ]] || jobs=(1 default)
mkdir -p "$work"
sqlite="Driver=SQLite3;Database=$work/suggest-1m.sqlite"
scripts/build.sh stockloc stockloc_generate RSVCHECK STKAVAIL LOCOCCUP SQLNOTE NUMPARSE AUXPROGA \
    AUXPROGB AUXPROGC >/dev/null
if [[ ! -s $work/suggest-1m.sqlite ]]; then
    build/bench/stockloc_generate --connection "$sqlite" --stock-rows 1000000 >&2
fi
# A database without the tables answers "09999" (a failed read, exit status 4).
probe=$(build/stockloc occupancy 1 --location L0000000 --json --connect "$pg" 2>/dev/null || true)
if [[ $probe == *'"return_code":"09999"'* ]]; then
    build/bench/stockloc_generate --connection "$pg" --stock-rows 1000000 >&2
fi
# The draft: 4 items stocked at a location of the range that counts for available stock (kind
# E), reserved at 4 locations of the range that take reservations (kind S, active, not blocked).
if [[ ! -s $work/suggest-draft.csv ]]; then
    python3 - "$work/suggest-1m.sqlite" "$work/suggest-draft.csv" <<'PY'
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
items = c.execute(
    "SELECT DISTINCT trim(AESTQ_COD_ITEM), trim(AESTQ_LOTE) FROM ADMAESTQ, GRLALOCA"
    " WHERE ALOCA_EMPRESA = AESTQ_EMPRESA AND ALOCA_UNIDADE = AESTQ_UNIDADE"
    " AND ALOCA_LOCALIZACAO = AESTQ_LOCALIZACAO AND AESTQ_LOCALIZACAO LIKE 'L0012%'"
    " AND ALOCA_GENERICO = 'E' AND ALOCA_BLOQUEADO = 'N' AND AESTQ_QTD_ESTOQUE > 1"
    " ORDER BY 1, 2 LIMIT 4").fetchall()
places = c.execute(
    "SELECT trim(ALOCA_LOCALIZACAO) FROM GRLALOCA WHERE ALOCA_LOCALIZACAO LIKE 'L0012%'"
    " AND ALOCA_GENERICO = 'S' AND ALOCA_STATUS = 'A' AND ALOCA_BLOQUEADO = 'N'"
    " ORDER BY 1 LIMIT 4").fetchall()
with open(sys.argv[2], "w") as out:
    for (item, lot), (place,) in zip(items, places):
        out.write(f"{item},{lot},{place},0.001\n")
PY
fi
first=$(head -n 1 "$work/suggest-draft.csv" | cut -d, -f1,2)
for engine in sqlite postgresql; do
    connect=$sqlite
    [[ $engine == postgresql ]] && connect=$pg
    for j in "${jobs[@]}"; do
        option=()
        [[ $j == default ]] || option=(--jobs "$j")
        for ((run = 1; run <= runs; run++)); do
            start=$(date +%s.%N)
            answer=$(build/stockloc check-order --rows "$work/suggest-draft.csv" --connect "$connect" \
                --location-filter 'L0012%' --suggest-for "$first" "${option[@]}" --json || true)
            end=$(date +%s.%N)
            python3 -c 'import json, sys
s = json.loads(sys.argv[1])["suggestions"]
print(sys.argv[2], sys.argv[3], "%.2f" % (float(sys.argv[5]) - float(sys.argv[4])), s["tried"], len(s["locations"]))' \
                "$answer" "$engine" "$j" "$start" "$end"
        done
    done
done
