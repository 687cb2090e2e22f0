#!/usr/bin/env bash
# The nesting tracks beside libnest2d 5.0 (nesting_tracks, which make bench builds with the
# peer): the 13 classic strip instances and the Gardeyn sets 0, 1 and 5 (used length and
# density, libnest2d with its own bisection on the same instance and time, sparrow's
# published 1200 s medians beside albano, shirts and swim and the published best beside the
# Gardeyn sets), the real flat parts of the OpenAMR files with their holes (54 and 72 parts,
# on every core and on one thread, so that ours spends no more CPU time than the peer), the
# fixed-sheet tracks B1 and B2 on the 13 classic instances (sheets used)
# and the Terashima instances (bins against the optimum). A run that misses a part,
# overruns its limit or lays out a fault is a failure row, never a ratio.
# Usage: bench/nesting.sh [build-dir] [--long]
#   --long: albano, shirts and swim at 1200 s instead (make bench-nesting-long).
# The budgets can be changed with NESTING_STRIP_SECONDS (60), NESTING_SHEET_SECONDS (20),
# NESTING_FLATS_SECONDS (20) and NESTING_BIN_SECONDS (5); NESTING_THREADS sets the worker
# threads of ours (all cores).
set -euo pipefail
build=${1:-build}
long=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../tests/data/nesting"
tracks="$build/subprojects/nesting/nesting_tracks"
[ -x "$tracks" ] || { echo "no nesting tracks at $tracks: build with ZORV_BUILD_BENCH" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT

run() { # instance-file track seconds [options of nesting_tracks]
  echo "== nesting_tracks $(basename "$1") $2 at $3 s ${*:4}" >&2
  "$tracks" --instance "$1" --track "$2" --seconds "$3" ${NESTING_THREADS:+--threads "$NESTING_THREADS"} \
    "${@:4}" --json >> "$out" || true
}

if [ "$long" = --long ]; then
  for i in albano shirts swim; do run "$data/strip/$i.json" S 1200; done
else
  strips="albano blaz1 dagli fu jakobs1 jakobs2 mao marques shapes0 shapes1 shirts swim trousers"
  for i in $strips gardeyn0 gardeyn1 gardeyn5; do run "$data/strip/$i.json" S "${NESTING_STRIP_SECONDS:-60}"; done
  for i in openamr_flats54 openamr_flats72; do
    run "$data/strip/$i.json" S "${NESTING_FLATS_SECONDS:-20}"
    run "$data/strip/$i.json" S "${NESTING_FLATS_SECONDS:-20}" --threads 1
  done
  for i in $strips; do
    for track in B1 B2; do run "$data/strip/$i.json" "$track" "${NESTING_SHEET_SECONDS:-20}"; done
  done
  for t in TA001 TF001 TI003 TP001; do
    run "$data/binpacking/terashima1/Op$t.txt" B3 "${NESTING_BIN_SECONDS:-5}"
  done
fi
# Alone (not from bench/run.sh), the rows are printed as a table of their own.
rows=${ZORV_BENCH_ROWS:-}
if [ -z "$rows" ]; then
  rows=$(mktemp)
  trap 'rm -f "$out" "$rows"' EXIT
fi
/usr/bin/python3 "$here/ratios.py" nesting "$rows" "$out" "$data/binpacking/terashima_optimum.csv"
[ -n "${ZORV_BENCH_ROWS:-}" ] || /usr/bin/python3 "$here/ratios.py" table "$rows"
