#!/usr/bin/env bash
# Runs the benchmarks: whole-program timings with hyperfine, then every Google Benchmark
# executable of the build. Usage: bench/run.sh [build-dir]
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/cli.sh" "$build"

find "$build" -name '*_bench' -type f -executable | sort | while read -r b; do
  echo "== $b"
  "$b" --benchmark_min_time=0.2
done
