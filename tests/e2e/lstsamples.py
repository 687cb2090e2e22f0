#!/usr/bin/env python3
"""LST jobs of the sheet-metal samples through the program: every sheet part of the STEP
samples (forced to be bent where the bundled hooks make it an external part) is imported,
its flat part nested three times on a sheet and written as an LST job by
zorv.cam.util.createLst. The tests' own LST reader (subprojects/vncam/tests/lstreader.py)
reads the job back, and shapely finds every contour of the placed parts cut once and every
pierce point and lead-in in the scrap. A part
whose outline has only pieces shorter than the laser correction allows at a laser off
gets no job, and the reason stands in the log in the log's own format.

Usage: lstsamples.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import os
import re
import sys
import tempfile

from camutil import line
from fsscript import Checks, SampleRun, run_module
from lstscript import SHAPES, placed_contours, placed_material

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "subprojects", "vncam",
                                "tests"))
import lstcuts  # noqa: E402
import lstleadins  # noqa: E402

# File, and the multiplicity of the part in it (0: the only part).
PARTS = [("openamr_MMP.03.00.00.003_Motor_bracket.STEP", 0), ("openamr_MMP.00.00.00.001_Front_panel.STEP", 0),
         ("openamr_MMP.01.00.00.001_Cover.STEP", 0), ("ender3_Sheetmetal_enclosure_bottom.step", 0),
         ("openamr_MMP.01.00.00.000_Cover_assembly.STEP", 2)]
SHEET = (3000, 1500)
# The job's technology table names no cut size: the program cuts with a kerf of 0.2 mm.
KERF = 0.2
CHECK_MESSAGE = "Error: segment of length less than 0.2mm immediately before TC_LASER_OFF with turned on laser correction."

COMMON = SHAPES + r"""
function job(iop, thickness) {
    const n = zorv.cam.nest2;
    const rep = zorv.util.getFutureResult(n.asyncNest(
        {parts: [{iop, minCount: 3, maxCount: 3, fixedRotations: []}], targetBoundary: rect(0, 0, SHEET[0], SHEET[1]),
         nestingDistance: 8}, {timeout: 1000, numRelevantNestings: 0}));
    const P = {programName: "SAMPLE", lttIdentifier: "X1-015-LS-N2S-30-2", sheetThickness: thickness,
               sheetMaterial: "1.0038", measureSheet: false, loadingSystem: "manual", evaporate: "none",
               measuringCorner: "lowerLeft", sheetMetalStop: "lowerRight"};
    return {iops: n.partDescriptors(rep).map(d => n.partIop(rep, d)),
            layouts: n.nestingDescriptors(rep).map(d => ({placed: n.nesting(rep, d)})),
            lst: zorv.cam.util.createLst(rep, P)};
}
"""

IMPORTS = COMMON + r"""
export function run() {
    const out = [];
    PARTS.forEach(([file, multiplicity]) => {
        zorv.graphManipulator.clear();
        zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}]);
        const ours = (type) => zorv.graph.vertices().find(u => zorv.node.workStepType(u) === type &&
                                                              (multiplicity === 0 || zorv.node.multiplicity(u) === multiplicity));
        const external = ours("userDefinedBase");
        const forced = external !== undefined && zorv.graphManipulator.changeProcess(external, "dieBendingId", true);
        const bent = ours("sheetBending");
        const cutting = zorv.graph.sources(bent).find(u => zorv.node.workStepType(u) === "sheetCutting");
        const iop = zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(cutting))[0];
        const entry = job(iop, zorv.node.sheetThickness(cutting));
        entry.file = file;
        entry.forced = forced;
        out.push(entry);
    });
    return out;
}
"""

# A disc of radius 3 as one chord of 0.19 mm and 99 of 0.1885 mm: whatever the start, the
# cut ends on a piece shorter than 0.2 mm.
CHORDS = COMMON + r"""
export function run() {
    const layered = {layers: [{name: "contour", number: 10}], layeredPaths: [{first: 0, second: CHORD_PATH}],
                     layerToLayeredPathDescriptors: [[0]]};
    const part = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep;
    const iop = zorv.cam.util.extractInnerOuterPolygons(part)[0];
    return {lengths: iop.outerPolygon.path.map(s => s.length), lst: job(iop, 2).lst};
}
"""


def chord_path():
    import math
    first = 2 * math.asin(0.19 / 6)

    def at(k):
        a = 0.0 if k in (0, 100) else first + (2 * math.pi - first) * (k - 1) / 99
        return (20 + 3 * math.cos(a), 20 + 3 * math.sin(a))
    return [line(at(k), at(k + 1)) for k in range(100)]


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    run = SampleRun(data, {f"P{i}": file for i, (file, _) in enumerate(PARTS)})
    text = IMPORTS.replace("PARTS", json.dumps(PARTS)).replace("SHEET", json.dumps(SHEET))
    out, log = run(zorvcli, text)
    check("no bare line of the laser correction check", [l for l in log.splitlines() if l.startswith("Error")], [])
    for entry in out:
        name = entry["file"]
        check(f"{name}: an LST job", len(entry["lst"]) > 0, True)
        if not entry["lst"]:
            continue
        jobs = lstcuts.sections(entry["lst"])
        check(f"{name}: the job block and one section per nesting", len(jobs), 1 + len(entry["layouts"]))
        for i, (job, layout) in enumerate(zip(jobs[1:], entry["layouts"])):
            programs = job.blocks()["PROGRAMM"][0].rows
            contours = placed_contours(entry["iops"], layout["placed"])
            flat = [c for outline, holes in contours for c in [outline] + holes]
            found, _ = lstcuts.cut_order(programs[0].text, flat)
            check(f"{name}, sheet {i}: three parts", len(contours), 3)
            check(f"{name}, sheet {i}: every contour cut", [k for k, (hits, share) in enumerate(found)
                                                             if not hits or share < 0.9], [])
            check(f"{name}, sheet {i}: no contour cut twice", [k for k, (hits, share) in enumerate(found)
                                                                if len(hits) > 1 or share > 1.2], [])
            check(f"{name}, sheet {i}: every pierce point and lead-in in the scrap",
                  lstleadins.check(programs[0].text, placed_material(entry["iops"], layout["placed"]), KERF), [])

    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        chords, log = run_module(zorvcli, home, work, CHORDS.replace("CHORD_PATH", json.dumps(chord_path()))
                                 .replace("SHEET", json.dumps(SHEET)))
    check("the chords stay pieces shorter than 0.2 mm", max(chords["lengths"]) < 0.2 and len(chords["lengths"]) > 50,
          True)
    check("no job when every piece is short", chords["lst"], "")
    logged = [l for l in log.splitlines() if l.endswith(CHECK_MESSAGE)]
    check("the check's message once, in the log's format",
          [bool(re.match(r"^\[[0-9-]+ [0-9:.]+\] \[error\] ", l)) for l in logged], [True])
    check.finish("LST jobs of the samples: all checks passed")


if __name__ == "__main__":
    main()
