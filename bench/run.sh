#!/usr/bin/env bash
# Runs the benchmarks: the one-shot runs, the request server (and its arguments of growing
# size) and the table JSON text
# against their peers, then every Google Benchmark executable of the build, and at the end
# the table of ratios of this run, which also goes to bench/README.md. Usage: bench/run.sh [build-dir]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)

# The peers that make bench installs must have been compiled in; a build folder that lost
# them ends the run here instead of leaving their rows out.
missing=""
[ -x "$build/subprojects/vngeo/vngeo_circle_bench" ] || missing="$missing CGAL (vngeo_circle_bench)"
if [ -x "$build/subprojects/nesting/nesting_bench" ]; then
  listed=$("$build/subprojects/nesting/nesting_bench" --benchmark_list_tests)
  for peer in cgal clipper libnest2d; do
    grep -q "/$peer" <<<"$listed" || missing="$missing $peer (nesting_bench)"
  done
fi
if [ -n "$missing" ]; then
  echo "benchmark peers missing from the build in $build:$missing; configure it again (make bench does)" >&2
  exit 1
fi

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
export ZORV_BENCH_ROWS="$rows"

bash "$here/cli.sh" "$build"
bash "$here/server.sh" "$build"
bash "$here/serverargs.sh" "$build"
bash "$here/hooks.sh" "$build"
bash "$here/documents.sh" "$build"
/usr/bin/python3 "$here/tables.py" "$build/cli/zorvcli" "$rows"
bash "$here/nesting.sh" "$build"

out=$(mktemp)
trap 'rm -f "$rows" "$out"' EXIT
find "$build" -name '*_bench' -type f -executable | sort | while read -r b; do
  # packing_bench is the JSON driver of the box packing, not a Google benchmark.
  [ "$(basename "$b")" = packing_bench ] && continue
  echo "== $b"
  "$b" --benchmark_min_time=0.2 --benchmark_out="$out" --benchmark_out_format=json
  /usr/bin/python3 "$here/ratios.py" gbench "$rows" "$out"
done

echo
echo "== Table of ratios (also in bench/README.md)"
/usr/bin/python3 "$here/ratios.py" table "$rows" "$here/README.md"
