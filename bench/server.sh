#!/usr/bin/env bash
# The request server under load on loopback (wrk: 1, 16 and 64 connections, one thread for
# one connection and two otherwise, 10 s each in two rounds of 5 s, the servers taking
# turns, so that a change in the machine's load weighs on the program and its peers alike;
# one connection sends its requests one after the other, so its row is the time of one
# request from connect to close):
# POST of a module call against Node's http server running the same function (closing
# each connection, and with keep-alive), and GET of a 1 MiB file against nginx serving the
# same file from a private configuration; then the POSTs again on a machine kept busy by
# one busy loop for each processor. Every server runs on a free port of its own and is
# stopped by its process id when the script ends.
# Usage: bench/server.sh [build-dir]
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/common.sh"

duration=${ZORV_BENCH_DURATION:-5s}
rounds=${ZORV_BENCH_ROUNDS:-2}
clients=${ZORV_BENCH_CLIENTS:-1 16 64}
scripts="$checkout/examples/scripts"
call='{"modulePath":"report.js","functionName":"run","args":[]}'
mkdir -p "$work/www"
head -c 1048576 /dev/urandom > "$work/www/file.bin"
cp "$scripts/report.js" "$work/report.mjs"

zorv_port=$(free_port)
start_server "$work/zorvcli.log" "$zorvcli" -s -c --port "$zorv_port" \
  --server-root "$work/www" --script-dir "$scripts"
# The same program with the backend in the main thread too (the server runs its scripts
# there in either mode): the gap to the row above is what the table-server client's own
# thread costs a request.
sync_port=$(free_port)
start_server "$work/zorvcli-sync.log" "$zorvcli" -s -c --sync --port "$sync_port" --script-dir "$scripts"
close_port=$(free_port)
start_server "$work/node-close.log" node "$here/nodeserver.mjs" "$close_port" "$work/report.mjs" close
keep_port=$(free_port)
start_server "$work/node-keep.log" node "$here/nodeserver.mjs" "$keep_port" "$work/report.mjs" keep-alive

# nginx as the current user, in the foreground, with everything it writes in the work
# folder. Started by root, its workers would switch to an unprivileged user that cannot
# read the private work folder: they keep the current user then.
nginx_port=$(free_port)
mkdir -p "$work/nginx"
nginx_user=""
[ "$(id -u)" -ne 0 ] || nginx_user="user $(id -un) $(id -gn);"
cat > "$work/nginx/nginx.conf" <<CONF
$nginx_user
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log $work/nginx/access.log;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
CONF
start_server "$work/nginx/stderr.log" nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf"

wait_for_http "the program" "$zorv_port" "$work/zorvcli.log"
wait_for_http "the program (--sync)" "$sync_port" "$work/zorvcli-sync.log"
wait_for_http "node (close)" "$close_port" "$work/node-close.log"
wait_for_http "node (keep-alive)" "$keep_port" "$work/node-keep.log"
wait_for_http nginx "$nginx_port" "$work/nginx/error.log"

# Each peer must give the same answer before its speed means anything.
expected=$(curl -s -d "$call" "http://127.0.0.1:$zorv_port/" | json_return)
for port in "$sync_port" "$close_port" "$keep_port"; do
  answer=$(curl -s -d "$call" "http://127.0.0.1:$port/" | json_return)
  [ "$answer" = "$expected" ] || { echo "the server on port $port answered $answer, the program $expected" >&2; exit 1; }
done
for port in "$zorv_port" "$nginx_port"; do
  cmp -s <(curl -s "http://127.0.0.1:$port/file.bin") "$work/www/file.bin" \
    || { echo "the file served on port $port differs" >&2; cat "$work/zorvcli.log" "$work/nginx/error.log" >&2; exit 1; }
done

# Usage: load NAME URL BODY [WRK-OPTION...], a GET when BODY is empty, with $connections
# connections; the output goes to the terminal and is added to NAME-cCONNECTIONS.wrk.
load() {
  local name=$1 url=$2 body=$3 threads=2
  shift 3
  [ "$connections" -gt 1 ] || threads=1
  echo "== wrk $name, $connections connections (round $round of $rounds): ${body:+POST }$url $*"
  ZORV_BENCH_BODY=$body wrk -t "$threads" -c "$connections" -d "$duration" --timeout 5s --latency -s "$here/wrk.lua" "$@" "$url" \
    | tee -a "$work/$name-c$connections.wrk"
}
# Usage: row WHAT INPUT NAME OUT-NAME PEER PEER-OUT-NAME: one row of the table for each
# number of connections.
row() {
  local what=$1 input=$2 name=$3 out=$4 peer=$5 peer_out=$6 c threads
  for c in $clients; do
    threads=2
    [ "$c" -gt 1 ] || threads=1
    "$python" "$here/ratios.py" wrk "$ZORV_BENCH_ROWS" "${what/@LOAD@/wrk -t$threads -c$c, $rounds × $duration on loopback}" \
      "$input" "$name" "$work/$out-c$c.wrk" "$peer" "$work/$peer_out-c$c.wrk"
  done
}
for round in $(seq "$rounds"); do
  for connections in $clients; do
    load program-post "http://127.0.0.1:$zorv_port/" "$call"
    load program-post-sync "http://127.0.0.1:$sync_port/" "$call"
    load node-close "http://127.0.0.1:$close_port/" "$call"
    load node-keep "http://127.0.0.1:$keep_port/" "$call"
    load program-get "http://127.0.0.1:$zorv_port/file.bin" ""
    load nginx-get "http://127.0.0.1:$nginx_port/file.bin" ""
    load nginx-get-close "http://127.0.0.1:$nginx_port/file.bin" "" -H "Connection: close"
  done
done

post="POST of a module call, @LOAD@"
row "$post, peer closing each connection" "$call (examples/scripts/report.js)" "zorvcli -s" program-post \
  "node http, Connection: close" node-close
row "$post, program with --sync, peer closing each connection" "$call (examples/scripts/report.js)" \
  "zorvcli -s --sync" program-post-sync "node http, Connection: close" node-close
row "$post, peer with keep-alive" "$call (examples/scripts/report.js)" "zorvcli -s" program-post \
  "node http, keep-alive" node-keep
get="GET of a file, @LOAD@"
row "$get, peer with keep-alive" "1 MiB file (1048576 random bytes)" "zorvcli -s --server-root" program-get \
  "nginx, 1 worker, sendfile, keep-alive" nginx-get
row "$get, peer closing each connection" "1 MiB file (1048576 random bytes)" "zorvcli -s --server-root" program-get \
  "nginx, 1 worker, sendfile, Connection: close" nginx-get-close

# The same POSTs on a busy machine: one busy loop for each processor (each one ended by
# timeout at the latest, and stopped by its process id), the servers taking turns as above.
# A request that passes from thread to thread waits for a free processor at each hand-off.
busy=${ZORV_BENCH_BUSY:-$(nproc)}
busy_pids=()
for i in $(seq "$busy"); do
  timeout 600 sh -c 'while :; do :; done' &
  busy_pids+=("$!")
done
server_pids+=("${busy_pids[@]}")
sleep 1
echo "== $busy busy loops, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  for connections in $clients; do
    load program-post-busy "http://127.0.0.1:$zorv_port/" "$call"
    load program-post-sync-busy "http://127.0.0.1:$sync_port/" "$call"
    load node-close-busy "http://127.0.0.1:$close_port/" "$call"
  done
done
echo "== load average at the end of the busy rounds $(cut -d' ' -f1-3 /proc/loadavg)"
kill "${busy_pids[@]}" 2>/dev/null || true
wait "${busy_pids[@]}" 2>/dev/null || true
# Ended: their process ids are no longer ours to stop.
remaining=()
for pid in "${server_pids[@]}"; do
  [[ " ${busy_pids[*]} " == *" $pid "* ]] || remaining+=("$pid")
done
server_pids=("${remaining[@]}")
busy_post="POST of a module call on a machine with $busy busy loops (one a processor), @LOAD@"
row "$busy_post, peer closing each connection" "$call (examples/scripts/report.js)" "zorvcli -s" program-post-busy \
  "node http, Connection: close" node-close-busy
row "$busy_post, program with --sync, peer closing each connection" "$call (examples/scripts/report.js)" \
  "zorvcli -s --sync" program-post-sync-busy "node http, Connection: close" node-close-busy

# A POST while 1,000 clients trickle header lines that never end (one every 5 s, each
# client opening its connection again when the server closes it), against the program and
# node's server closing each connection, after the load above.
slow_clients=${ZORV_BENCH_SLOW_CLIENTS:-1000}
slow_every=${ZORV_BENCH_SLOW_EVERY:-5}
"$python" "$here/slowclients.py" "$zorv_port" "$call" "$work/program-slow.json" "$slow_clients" "$slow_every"
"$python" "$here/slowclients.py" "$close_port" "$call" "$work/node-slow.json" "$slow_clients" "$slow_every"
"$python" "$here/ratios.py" latency "$ZORV_BENCH_ROWS" \
  "POST of a module call while $slow_clients clients trickle header lines (one every $slow_every s, reopening closed connections), 20 POSTs half a second apart on loopback" \
  "$call (examples/scripts/report.js)" "zorvcli -s" "$work/program-slow.json" \
  "node http, Connection: close" "$work/node-slow.json"
own_rows
