# Shared by the benchmark scripts (sourced): the program, a private home and work folder,
# the servers to stop on exit, free ports, readiness, and the rows of the table of ratios.
# The sourcing script sets `build` first.

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
checkout=$(dirname "$here")
zorvcli="$build/cli/zorvcli"
[ -x "$zorvcli" ] || { echo "no program at $zorvcli: run make build first" >&2; exit 1; }
python=/usr/bin/python3

work=$(mktemp -d)
server_pids=()
stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${server_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  server_pids=()
  rm -rf "$work"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

# The benchmarks never touch the user's settings.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The rows of the table go to the file that bench/run.sh names; a script run on its own
# keeps them in its work folder and prints them at its end (own_rows).
standalone=""
[ -n "${ZORV_BENCH_ROWS:-}" ] || { standalone=1; ZORV_BENCH_ROWS="$work/rows.jsonl"; }
export ZORV_BENCH_ROWS
own_rows() {
  [ -z "$standalone" ] || "$python" "$here/ratios.py" table "$ZORV_BENCH_ROWS"
}

# The "return" member of the script result JSON on standard input, with sorted keys: the
# program and a peer must agree on it before their speeds are compared.
json_return() {
  "$python" -c 'import json, sys; print(json.dumps(json.load(sys.stdin)["return"], sort_keys=True))'
}

# A TCP port on the loopback address that nothing listens on now.
free_port() {
  "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Starts a server in the background, its output going to the log file; remembers its
# process id for stop_servers. Usage: start_server LOG COMMAND...
start_server() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  server_pids+=("$!")
}

# Waits up to ten seconds until the port answers HTTP. Usage: wait_for_http NAME PORT LOG
wait_for_http() {
  local name=$1 port=$2 log=$3 i
  for i in $(seq 100); do
    if curl -s -o /dev/null --max-time 1 "http://127.0.0.1:$port/"; then
      return 0
    fi
    sleep 0.1
  done
  echo "$name did not answer on port $port; its log:" >&2
  cat "$log" >&2
  exit 1
}
