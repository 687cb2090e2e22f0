#!/usr/bin/env bash
# A request's arguments, a growth series: one client (wrk -t1 -c1) POSTs a call of
# sum(numbers) with n = 400, 4,000, 40,000 and 400,000 numbers as its argument, against
# Node's http server running the same function (closing each connection, as the program
# does), 2 rounds of 5 s for each size, the servers taking turns within each round so that
# a change in the machine's load weighs on both alike. Both must give the same sum first.
# Every server runs on a free port of its own and is stopped by its process id when the
# script ends.
# Usage: bench/serverargs.sh [build-dir]
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/common.sh"

duration=${ZORV_BENCH_DURATION:-5s}
rounds=${ZORV_BENCH_ROUNDS:-2}
sizes=${ZORV_BENCH_ARG_SIZES:-400 4000 40000 400000}
mkdir -p "$work/args"
cat > "$work/args/sum.js" <<'MODULE'
export function sum(numbers) {
    let total = 0;
    for (let i = 0; i < numbers.length; ++i) {
        total += numbers[i];
    }
    return total;
}
MODULE
cp "$work/args/sum.js" "$work/sum.mjs"

zorv_port=$(free_port)
start_server "$work/zorvcli.log" "$zorvcli" -s -c --port "$zorv_port" --script-dir "$work/args"
node_port=$(free_port)
start_server "$work/node.log" node "$here/nodeserver.mjs" "$node_port" "$work/sum.mjs" close
wait_for_http "the program" "$zorv_port" "$work/zorvcli.log"
wait_for_http "node" "$node_port" "$work/node.log"

# The bodies: the numbers 0.5, 1.5, ... as JSON, written once (too long for wrk's
# environment, which takes the body from the file).
for n in $sizes; do
  "$python" -c 'import json, sys; n = int(sys.argv[1]); print(json.dumps({"modulePath": "sum.js", "functionName": "sum", "args": [[i + 0.5 for i in range(n)]]}), end="")' \
    "$n" > "$work/body-$n.json"
  expected=$(curl -s --data-binary @"$work/body-$n.json" "http://127.0.0.1:$zorv_port/" | json_return)
  answer=$(curl -s --data-binary @"$work/body-$n.json" "http://127.0.0.1:$node_port/" | json_return)
  [ "$answer" = "$expected" ] || { echo "for $n numbers node answered $answer, the program $expected" >&2; exit 1; }
done

# Usage: load NAME PORT N: one round of wrk against the server on PORT with the body of N
# numbers; the output is added to NAME-N.wrk.
load() {
  local name=$1 port=$2 n=$3
  echo "== wrk $name, $n numbers (round $round of $rounds)"
  ZORV_BENCH_BODY_FILE="$work/body-$n.json" wrk -t 1 -c 1 -d "$duration" --timeout 5s --latency -s "$here/wrk.lua" \
    "http://127.0.0.1:$port/" | tee -a "$work/$name-$n.wrk"
}
for round in $(seq "$rounds"); do
  for n in $sizes; do
    load program "$zorv_port" "$n"
    load node "$node_port" "$n"
  done
done

for n in $sizes; do
  bytes=$(stat -c %s "$work/body-$n.json")
  "$python" "$here/ratios.py" wrk "$ZORV_BENCH_ROWS" \
    "POST of a module call with a list of n numbers as its argument, growth series, wrk -t1 -c1, $rounds × $duration on loopback, peer closing each connection" \
    "sum(numbers), n = $n ($bytes bytes of body)" "zorvcli -s" "$work/program-$n.wrk" \
    "node http, Connection: close" "$work/node-$n.wrk"
done
own_rows
