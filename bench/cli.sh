#!/usr/bin/env bash
# Start-up cost of the program: the version option, and a one-shot module run.
set -euo pipefail
build=${1:-build}
zorvcli="$build/cli/zorvcli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf 'export function run() { return 1; }\n' > "$work/m.js"

hyperfine --warmup 3 --runs 30 -N --ignore-failure \
  --export-json "$work/cli.json" \
  "$zorvcli --version" \
  "$zorvcli -c -m m.js --script-dir $work"
/usr/bin/python3 - "$work/cli.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"median {r['median'] * 1000:8.1f} ms  {r['command']}")
PY
