#!/usr/bin/env bash
# Runs every libFuzzer target of a ZORV_FUZZ build for a while, each on a scratch copy of
# its seed corpus, with bounded memory. Usage: scripts/fuzz.sh [fuzz-build-dir] [seconds]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-300}
here=$(cd "$(dirname "$0")/.." && pwd)

build=$(cd "$build" && pwd)
mkdir -p "$build/fuzz-artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# Seeds: the table readers' corpora in the repository; the DXF import starts from the
# DXF and GEO samples of the tests.
seedsOf() {
  case "$1" in
    vngeo_dxf) echo "$here/tests/data/dxf" ;;
    vngeo_geo) echo "$here/tests/data/geo" ;;
    *) echo "$here/lib/base/fuzz/corpus/${1#base_}" ;;
  esac
}
for target in base_blobtables base_legacytables base_tablejson base_documentfile vngeo_dxf vngeo_geo; do
  fuzzer=$(find "$build" -name "${target}_fuzz" -type f -executable | head -n 1)
  seeds=$(seedsOf "$target")
  mkdir -p "$work/$target"
  echo "== $target ($seconds s)"
  (cd "$work" && LSAN_OPTIONS="suppressions=$here/scripts/fuzzleaks.supp" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$work/$target" "$seeds") || status=1
done
exit $status
