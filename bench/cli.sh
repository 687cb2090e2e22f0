#!/usr/bin/env bash
# One-shot runs: the program's start-up (the version option), and a run of the example
# module's function against Node running the same function from a file.
# Usage: bench/cli.sh [build-dir]
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/common.sh"

module="$checkout/examples/scripts/report.js"
cp "$module" "$work/report.mjs"
cat > "$work/oneshot.mjs" <<'JS'
import { run } from './report.mjs';
console.log(JSON.stringify({ error: '', return: run(), runId: '', type: 'Success' }));
JS

program=("$zorvcli" -c -m report.js --function run --script-dir "$checkout/examples/scripts")
[ "$("${program[@]}" 2>/dev/null | json_return)" = "$(node "$work/oneshot.mjs" | json_return)" ] \
  || { echo "node and the program disagree on the result of report.js" >&2; exit 1; }

hyperfine --warmup 3 --runs 30 -N "$zorvcli --version"
hyperfine --warmup 3 --runs 30 -N --export-json "$work/oneshot.json" \
  -n "zorvcli -c -m report.js --function run --script-dir examples/scripts" \
  -n "node oneshot.mjs (imports report.js, prints the same JSON)" \
  "${program[*]}" "node $work/oneshot.mjs"
"$python" "$here/ratios.py" hyperfine "$ZORV_BENCH_ROWS" "$work/oneshot.json" \
  "one-shot run of a module function returning a small object (the program's fixed 100 ms pause at quit included)" \
  "examples/scripts/report.js, run()"
own_rows
