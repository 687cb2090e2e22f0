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
# Open CASCADE's one-time set-up is not freed at exit, nor are the leaks of the system's
# libraries in scripts/fuzzleaks.supp: see the files. The sanitizer takes one suppression
# file, so both go into one.
cat "$here/cmake/sanitizerleaks.txt" "$here/scripts/fuzzleaks.supp" > "$work/leaks.supp"
export LSAN_OPTIONS="suppressions=$work/leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Seeds: the table readers' corpora in the repository; the DXF and GEO imports start from
# the samples of the tests, the STEP reader from small models of its own corpus, the
# argument conversion from small programs that build script values.
seedsOf() {
  case "$1" in
    vngeo_dxf) echo "$here/tests/data/dxf" ;;
    vngeo_geo) echo "$here/tests/data/geo" ;;
    brepkit_step) echo "$here/subprojects/brepkit/fuzz/corpus" ;;
    backend_scriptvalue) echo "$here/lib/backend/fuzz/corpus/scriptvalue" ;;
    *) echo "$here/lib/base/fuzz/corpus/${1#base_}" ;;
  esac
}
for target in base_blobtables base_legacytables base_tablejson base_documentfile vngeo_dxf vngeo_geo brepkit_step \
  backend_scriptvalue; do
  fuzzer=$(find "$build" -name "${target}_fuzz" -type f -executable | head -n 1)
  seeds=$(seedsOf "$target")
  mkdir -p "$work/$target"
  echo "== $target ($seconds s)"
  (cd "$work" && "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$work/$target" "$seeds") || status=1
done
exit $status
