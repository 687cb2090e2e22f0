#!/usr/bin/env bash
# make run: the program against the local stand-in table server. The server's folder
# (build/standin) is set up once and kept, so that tables committed in one run are there in
# the next; the server runs only while the program does.
# Usage: scripts/runstandin.sh BUILD_DIR [program options...]
set -euo pipefail
build=$1
shift
here=$(cd "$(dirname "$0")/.." && pwd)
dir="$build/standin"
# Only the program writes to standard output.
if [ ! -f "$dir/account.json" ]; then
  python3 "$here/tests/standin/tableserver.py" setup "$dir" >&2
fi
rm -f "$dir/port"
python3 "$here/tests/standin/tableserver.py" serve "$dir" >&2 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  [ -f "$dir/port" ] && break
  sleep 0.05
done
if [ ! -f "$dir/port" ]; then
  echo "The stand-in table server did not start" >&2
  exit 1
fi
status=0
ZORV_ACCOUNT_FILE="$dir/account.json" "$build/cli/zorvcli" "$@" || status=$?
exit "$status"
