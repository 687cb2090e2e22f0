#!/usr/bin/env bash
# Documents of many parts (documents.py): request servers fill documents of 10, 100 and 500
# motor brackets by imports (repeated, moved, and turned and moved; the turned ones up to
# 1,000), save each once right after its imports, then take turns at one more import, a
# change of one part, a save and a load; each operation on the larger documents is compared
# with the same on the document of 10 parts, and saving and loading beside the kit's binary
# shape writer and reader on the same solids (docsolidspeer). ZORV_BENCH_DOCUMENT_SIZES and
# ZORV_BENCH_TURNED_SIZES set other sizes (the first is the peer of the larger ones),
# ZORV_BENCH_DOCUMENT_KINDS the kinds (same, moved, turned).
# Usage: bench/documents.sh [build-dir]
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/common.sh"

read -r -a sizes <<<"${ZORV_BENCH_DOCUMENT_SIZES:-10 100 500}"
cp "$checkout/tests/data/step/openamr_MMP.03.00.00.003_Motor_bracket.STEP" "$work/bracket.step"
peer="$build/subprojects/brepkit/docsolidspeer"
[ -x "$peer" ] || { echo "no peer at $peer: build docsolidspeer first" >&2; exit 1; }
"$python" "$here/documents.py" "$zorvcli" "$peer" "$ZORV_BENCH_ROWS" "$work" "$work/bracket.step" "${sizes[@]}"
own_rows
