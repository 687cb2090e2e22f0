#!/usr/bin/env bash
# Imported STEP parts through the hook modules, as a shop runs them: one-shot runs of a
# module that reads the STEP text, imports it (forcing a bend where the part is an
# external part), and writes the flat part of every bent or cut part as DXF text, beside
# Open CASCADE reading and meshing the same file. The program's time counts less that of
# an empty module (start-up, tables, quit); the hooks' share is the time of the hook
# engines' calls (--profile-func add and changeNodesProcess, the forcing) over that.
# Usage: bench/hooks.sh [build-dir]
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/common.sh"

peer="$build/lib/backend/stepmeshpeer"
[ -x "$peer" ] || { echo "no peer at $peer: build with ZORV_BUILD_BENCH" >&2; exit 1; }
scripts="$work/scripts"
mkdir -p "$scripts"
cat > "$scripts/empty.js" <<'JS'
export function run() { return 0; }
JS
cat > "$scripts/flats.js" <<'JS'
export function run() {
    // One add of every file named, in their order (a file named twice is added twice).
    const files = zorv.sharedData.positionalArguments();
    zorv.graphManipulator.add(files.map((file, i) =>
        ({type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file + " " + i}})));
    const node = zorv.node, g = zorv.geo.util;
    // External parts that can be bent are forced to be (the front panel, the cover's flanges),
    // unless the run asks for the parts as typed (--script-arg as-typed).
    const forced = zorv.sharedData.scriptArgs().indexOf("as-typed") < 0;
    zorv.graph.vertices().filter(v => forced && node.workStepType(v) === "userDefinedBase" && zorv.graph.sources(v).length === 0)
        .map(v => node.rootId(v).graphNodeRootId)
        .forEach(root => {
            const u = zorv.graph.vertices().find(x => node.rootId(x).graphNodeRootId === root);
            if (node.checkWorkStepAvailability(u, ["sheetBending"]).length > 0)
                zorv.graphManipulator.changeProcess(u, "dieBendingId", true);
        });
    let bytes = 0, parts = 0;
    zorv.graph.vertices().forEach(v => {
        const type = node.workStepType(v);
        const bent = zorv.graph.targets(v).some(t => node.workStepType(t) === "sheetBending");
        // A forced bend that cannot be unfolded has no flat part (its reply state says why).
        const flat = node.twoDimRep(v);
        if (flat !== undefined && (type === "sheetBending" || (type === "sheetCutting" && !bent))) {
            const scene = g.addInnerOuterPolygonsToScene(
                g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}),
                zorv.cam.util.extractInnerOuterPolygons(flat), {});
            bytes += g.renderScene(scene, "dxf", {}).byteLength;
            ++parts;
        }
    });
    return {parts: parts, bytes: bytes};
}
JS

for name in openamr_MMP.03.00.00.003_Motor_bracket.STEP openamr_MMP.01.00.00.001_Cover.STEP \
            openamr_MMP.00.00.00.001_Front_panel.STEP openamr_MMP.01.00.00.000_Cover_assembly.STEP \
            ender3_Sheetmetal_enclosure_bottom.step; do
  step="$checkout/tests/data/step/$name"
  cp "$step" "$work/$name"
  program=("$zorvcli" -c --script-dir "$scripts" -m flats.js "$work/$name")
  parts=$("${program[@]}" 2>/dev/null | "$python" -c 'import json, sys; print(json.load(sys.stdin)["return"]["parts"])')
  [ "$parts" -gt 0 ] || { echo "no flat part of $name" >&2; exit 1; }
  # The hooks' time: every hook engine's profile of one run, summed.
  hooks=$("${program[@]}" --profile-func add --profile-func changeNodesProcess 2>&1 >/dev/null |
          "$python" -c 'import re, sys; print(sum(float(m) for m in re.findall(r"Σ Combined time:\s*([0-9.]+)s", sys.stdin.read())))')
  hyperfine --warmup 2 --runs 10 -N --export-json "$work/hooks.json" \
    -n "zorvcli -m flats.js $name" -n "stepmeshpeer $name" -n "zorvcli -m empty.js" \
    "${program[*]}" "$peer $work/$name" "$zorvcli -c --script-dir $scripts -m empty.js"
  note=$("$python" -c 'import json, sys
r = json.load(open(sys.argv[1]))["results"]
net = r[0]["median"] - r[2]["median"]
print(f"flat parts: {sys.argv[2]}; hooks {float(sys.argv[3]) * 1000:.1f} ms, {100 * float(sys.argv[3]) / net:.1f} % of it")' \
    "$work/hooks.json" "$parts" "$hooks")
  "$python" "$here/ratios.py" hyperfine-net "$ZORV_BENCH_ROWS" "$work/hooks.json" \
    "STEP text to flat DXF text through the hook modules (program: one-shot run importing, typing, choosing dies, unfolding and writing; peer: Open CASCADE reading and meshing the same file, the import benchmark's settings)" \
    "$name" "$note"
done

# The same run of the assembly of 53 solids on 2, 4 and 8 pool threads beside one: the
# ratio is the speed-up of the whole one-shot run.
name=openamr_MMP.01.00.00.000_Cover_assembly.STEP
for j in 2 4 8; do
  run() { echo "$zorvcli -j $1 -c --script-dir $scripts -m flats.js $work/$name"; }
  hyperfine --warmup 2 --runs 10 -N --export-json "$work/threads.json" \
    -n "zorvcli -j $j -m flats.js $name" -n "zorvcli -j 1 -m flats.js $name" "$(run "$j")" "$(run 1)"
  "$python" "$here/ratios.py" hyperfine "$ZORV_BENCH_ROWS" "$work/threads.json" \
    "STEP text to flat DXF text through the hook modules on more pool threads (program: the one-shot run of the rows above with -j $j; peer: the same with -j 1; the ratio is the speed-up)" \
    "$name, 53 solids of 6 kinds"
done

# One add of ten STEP inputs (five single-part samples, twice) and the flat DXF of every
# bent or cut part as typed (no part forced), on 4 and 8 pool threads beside one: the
# import alone, without commands one after the other. The texts are translated side by
# side (worker processes beside the program's own translation), finalized and typed on the
# pool; the results are those of one thread (test e2e_importthreads).
# The samples named after the array's name copied into the work folder, their copies' paths
# appended to the array. Usage: copied ARRAY NAME...
copied() {
  local -n into=$1
  shift
  local name
  for name in "$@"; do
    cp "$checkout/tests/data/step/$name" "$work/$name"
    into+=("$work/$name")
  done
}
# The one-shot run of the flat parts as typed of the inputs on $1 pool threads.
astyped() { echo "$zorvcli -j $1 -c --script-dir $scripts --script-arg as-typed -m flats.js ${*:2}"; }
ten=()
copied ten openamr_MMP.03.00.00.003_Motor_bracket.STEP openamr_MMP.00.00.00.001_Front_panel.STEP \
  openamr_MMP.01.00.00.001_Cover.STEP ender3_Sheetmetal_enclosure_bottom.step ender3_Support_frame.step
for j in 4 8; do
  hyperfine --warmup 1 --runs 10 -N --export-json "$work/threads.json" \
    -n "zorvcli -j $j -m flats.js (10 inputs)" -n "zorvcli -j 1 -m flats.js (10 inputs)" \
    "$(astyped "$j" "${ten[@]}" "${ten[@]}")" "$(astyped 1 "${ten[@]}" "${ten[@]}")"
  "$python" "$here/ratios.py" hyperfine "$ZORV_BENCH_ROWS" "$work/threads.json" \
    "one add of ten STEP inputs and their flat DXF texts on more pool threads (program: -j $j; peer: the same with -j 1; the ratio is the speed-up)" \
    "the five single-part samples (motor bracket, front panel, cover, enclosure bottom, support frame), twice"
done
# One add of inputs of unequal sizes, the parts as typed: the eight production files of the
# samples, from the support tube (27 kB) to the cover assembly of 53 solids (897 kB), whose
# run alone bounds the speed-up: the add on 4 and 8 pool threads beside one, and the cover
# assembly alone on as many threads as the add.
unequal=()
copied unequal openamr_MMP.01.00.00.000_Cover_assembly.STEP openamr_MMP.01.00.00.001_Cover.STEP \
  openamr_MMP.00.00.00.001_Front_panel.STEP openamr_MMP.03.00.00.003_Motor_bracket.STEP \
  ender3_Sheetmetal_enclosure_bottom.step ender3_Support_frame.step ender3_E_motor_bracket.step \
  ender3_Support_tube.step
for j in 4 8; do
  hyperfine --warmup 1 --runs 10 -N --export-json "$work/threads.json" \
    -n "zorvcli -j $j -m flats.js (8 inputs)" -n "zorvcli -j 1 -m flats.js (8 inputs)" \
    -n "zorvcli -j $j -m flats.js (the cover assembly alone)" \
    "$(astyped "$j" "${unequal[@]}")" "$(astyped 1 "${unequal[@]}")" "$(astyped "$j" "${unequal[0]}")"
  "$python" "$here/ratios.py" hyperfine-bound "$ZORV_BENCH_ROWS" "$work/threads.json" \
    "one add of STEP inputs of unequal sizes and their flat DXF texts on more pool threads (program: -j $j; peer: the same with -j 1; the ratio is the speed-up, bounded by the longest input alone)" \
    "the eight production samples, 27 to 897 kB, the cover assembly of 53 solids the longest"
done
own_rows
