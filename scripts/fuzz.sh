#!/usr/bin/env bash
# Runs every libFuzzer target of a ZORV_FUZZ build for a while, each on a scratch copy of
# its seed corpus, with bounded memory; then, given a release build that holds it, the
# differential check of the plain geometry against GEOS on new seeds for as long.
# Usage: scripts/fuzz.sh [fuzz-build-dir] [seconds] [release-build-dir]
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-300}
release=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)

build=$(cd "$build" && pwd)
mkdir -p "$build/fuzz-artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# The leaks of the libraries' one-time set-up in cmake/sanitizerleaks.txt are not reported.
# Its entries name library functions, which only whole stacks show (Qt and Open CASCADE are
# built without frame pointers): every allocation is unwound in full, at some cost in runs
# a second, so that a leak of the program's own code below a library frame is still found.
export ASAN_OPTIONS="fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/cmake/sanitizerleaks.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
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
# Every finding of the check is printed with the family, operation, seed and size that
# run it again (vngeo_differential_check --family F --seed S --size N).
if [ -n "$release" ]; then
  check=$(find "$release" -name vngeo_differential_check -type f -executable | head -n 1)
  echo "== vngeo_differential_check ($seconds s)"
  "$check" --seconds "$seconds" --quiet || status=1
fi
exit $status
