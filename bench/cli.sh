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

# The same without the program's fixed pause at quit, to see the start and the run alone: a
# preloaded stand-in of nanosleep returns at once from a sleep of exactly 100 ms.
cat > "$work/nopause.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <time.h>
int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    if (request->tv_sec == 0 && request->tv_nsec == 100000000L) {
        return 0;
    }
    int (*real)(const struct timespec *, struct timespec *) =
        (int (*)(const struct timespec *, struct timespec *))dlsym(RTLD_NEXT, "nanosleep");
    return real(request, remaining);
}
C
cc -O2 -shared -fPIC -o "$work/nopause.so" "$work/nopause.c" -ldl
hyperfine --warmup 3 --runs 30 -N --export-json "$work/oneshotnopause.json" \
  -n "zorvcli -c -m report.js --function run --script-dir examples/scripts (pause taken off)" \
  -n "node oneshot.mjs (imports report.js, prints the same JSON)" \
  "env LD_PRELOAD=$work/nopause.so ${program[*]}" "node $work/oneshot.mjs"
"$python" "$here/ratios.py" hyperfine "$ZORV_BENCH_ROWS" "$work/oneshotnopause.json" \
  "one-shot run of a module function returning a small object, the fixed 100 ms pause at quit taken off (a preloaded nanosleep returns at once from it)" \
  "examples/scripts/report.js, run()"
own_rows
