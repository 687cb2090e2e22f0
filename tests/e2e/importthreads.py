#!/usr/bin/env python3
"""Imports through the program with one pool thread, with eight and in single-thread mode:
- an assembly of many solids, then its parts forced to be bent one after the other: the
  document graph written by zorv.graph.serialize after each, every flat part's DXF and
  every sheet's LST job are the same bytes each time, and the import made the sheet-metal
  steps it should;
- one add of ten STEP inputs (five single-part samples, twice), whose translations,
  finalizing and steps run side by side on threads: the graph, every flat part's DXF and
  every sheet's LST job are the same bytes each time, the vertices in input order;
- one add of the assembly and then a single part: the same, the part's vertex where it is
  with one thread.

Usage: importthreads.py ZORVCLI SAMPLE_DATA_DIR
"""

import json
import os
import shutil
import sys
import tempfile

from fsscript import Checks, run_module, run_module_on_file, sample

COVER = "openamr_MMP.01.00.00.000_Cover_assembly.STEP"

# untimedNestings: the sheets' nestings end by their generation limits, not by their time
# limit (100 ms unless the shared data says otherwise): a nesting cut off by time depends on
# the machine's speed, so two runs of one thread already differ where the program runs slower
# (a sanitizer build).
# writeFlats: writes every sheet's LST job and every flat part's DXF, named by vertex index;
# the names written.
WRITE_FLATS = r"""
function untimedNestings() {
    zorv.sharedData.write({nestorTimeLimit: 600000});
}

function writeFlats() {
    const node = zorv.node, g = zorv.geo.util;
    const written = [];
    zorv.graph.vertices().forEach((v, k) => {
        const type = node.workStepType(v), flat = node.twoDimRep(v);
        if (flat === undefined) {
            return;
        }
        if (type === "sheet") {
            written.push("sheet" + k + ".lst");
            zorv.io.fs.writeFile("sheet" + k + ".lst", zorv.cam.util.createLst(flat, {programName: "S" + k,
                lttIdentifier: "X1-020-LS-N2S-30-2", sheetThickness: node.sheetThickness(v), sheetMaterial: "St37",
                measureSheet: false, loadingSystem: "manual", evaporate: "none", measuringCorner: "lowerLeft",
                sheetMetalStop: "lowerRight"}));
        } else if (type === "sheetCutting" || type === "sheetBending") {
            const scene = g.addInnerOuterPolygonsToScene(
                g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}),
                zorv.cam.util.extractInnerOuterPolygons(flat), {});
            written.push("flat" + k + ".dxf");
            zorv.io.fs.writeFile("flat" + k + ".dxf", g.renderScene(scene, "dxf", {}));
        }
    });
    return written;
}
"""

# The cover assembly added, then its bought-in parts that can be bent forced to be, one
# change after the other (as bench/hooks.sh's module does): the graph after each, and the
# flat parts and sheets at the end.
MODULE = WRITE_FLATS + r"""
export function run() {
    untimedNestings();
    const [added] = zorv.graphManipulator.add([{type: "assembly",
        content: {data: zorv.io.fs.readFile("cover.step"), id: "cover"}}]);
    zorv.io.fs.writeFile("graph.bin", zorv.graph.serialize());
    const node = zorv.node;
    const steps = zorv.graph.vertices().map(v => node.workStepType(v));
    steps.sort();
    const roots = zorv.graph.vertices().filter(v => node.workStepType(v) === "userDefinedBase"
        && zorv.graph.sources(v).length === 0).map(v => node.rootId(v).graphNodeRootId);
    let forced = 0;
    roots.forEach(root => {
        const u = zorv.graph.vertices().find(x => node.rootId(x).graphNodeRootId === root);
        if (node.checkWorkStepAvailability(u, ["sheetBending"]).length > 0) {
            zorv.graphManipulator.changeProcess(u, "dieBendingId", true);
            zorv.io.fs.writeFile("forced" + forced + ".bin", zorv.graph.serialize());
            ++forced;
        }
    });
    return {status: added.status, steps, forced, written: writeFlats()};
}
"""


PARTS = ["openamr_MMP.03.00.00.003_Motor_bracket.STEP", "openamr_MMP.00.00.00.001_Front_panel.STEP",
         "openamr_MMP.01.00.00.001_Cover.STEP", "ender3_Sheetmetal_enclosure_bottom.step",
         "ender3_Support_frame.step"]

# One add of the files, each given `times` times in a row of the list.
INPUTS_MODULE = WRITE_FLATS + r"""
export function run() {
    untimedNestings();
    const files = %s;
    const node = zorv.node;
    const inputs = [];
    for (let t = 0; t < %d; ++t) {
        inputs.push(...files);
    }
    const added = zorv.graphManipulator.add(inputs.map((file, i) =>
        ({type: "assembly", content: {data: zorv.io.fs.readFile(file), id: "input" + i}})));
    zorv.io.fs.writeFile("graph.bin", zorv.graph.serialize());
    const written = writeFlats();
    const root = v => node.rootId(v).graphNodeRootId;
    const imported = added.map(a => a.vertices.map(v => zorv.graph.vertices().findIndex(u => root(u) === root(v))));
    return {statuses: added.map(a => a.id + " " + a.status), imported, written};
}
"""


def several_inputs(zorvcli, shared, check, parts, times):
    """One add of the parts, `times` times over, with one pool thread, eight and in
    single-thread mode: the files written, each run's outputs (the vertices of each input
    among them), the statuses."""
    outputs = {}
    for options in (["-j", "1"], ["-j", "8"], ["--sync"]):
        name = " ".join(options)
        with tempfile.TemporaryDirectory() as home:
            work = os.path.join(home, "work")
            os.makedirs(work)
            for part in parts:
                shutil.copy(sample(shared, "step", part), os.path.join(work, part))
            out, log = run_module(zorvcli, home, work, INPUTS_MODULE % (json.dumps(parts), times), options=options)
            files = {}
            for written in ["graph.bin"] + out["written"]:
                with open(os.path.join(work, written), "rb") as f:
                    files[written] = f.read()
        outputs[name] = (files, out)
        check(f"{name}: every input added", out["statuses"],
              [f"input{i} success" for i in range(len(parts) * times)])
        check(f"{name}: no script error", "[js]" in log, False)
    reference, first = outputs["-j 1"]
    for name, (files, out) in outputs.items():
        check(f"{name}: the vertices of each input as with one thread", out["imported"], first["imported"])
        check(f"{name}: the same files as with one thread", sorted(files), sorted(reference))
        for written, data in files.items():
            check(f"{name}: {written} the same bytes as with one thread", data == reference.get(written), True)
    return reference, first


def ten_inputs(zorvcli, shared, check):
    reference, first = several_inputs(zorvcli, shared, check, PARTS, 2)
    check("the imported vertices in input order", first["imported"], [[i] for i in range(10)])
    check("flat parts and sheets were written",
          (sum(n.endswith(".dxf") for n in reference) >= 4, sum(n.endswith(".lst") for n in reference) >= 1), (True, True))


def assembly_before_a_part(zorvcli, shared, check):
    """An assembly whose processing adds vertices, then a single part: the part's vertex
    comes where it came when the assembly's solids were finished by the handler (in
    single-thread mode) also where its reading task finished them."""
    reference, first = several_inputs(zorvcli, shared, check, [COVER, PARTS[0]], 1)
    check("the assembly and the part were written", sum(n.endswith(".dxf") for n in reference) >= 2, True)


def main():
    zorvcli, shared = sys.argv[1], sys.argv[2]
    source = sample(shared, "step", COVER)
    check = Checks()
    documents = {}
    for options in (["-j", "1"], ["-j", "8"], ["--sync"]):
        name = " ".join(options)
        with tempfile.TemporaryDirectory() as keep:
            out, log = run_module_on_file(zorvcli, source, "cover.step", MODULE, options=options, keep=keep)
            files = {}
            for written in ["graph.bin"] + [f"forced{i}.bin" for i in range(out["forced"])] + out["written"]:
                with open(os.path.join(keep, written), "rb") as f:
                    files[written] = f.read()
            documents[name] = files
        check(f"{name}: import", out["status"], "success")
        # The cover is bent and cut, its flange cut flat, each from a sheet; the screws, nuts
        # and washers are parts bought in, all joined in one assembly.
        check(f"{name}: work steps", out["steps"],
              sorted(["joining", "sheetBending"] + ["sheetCutting", "sheet"] * 2 + ["userDefinedBase"] * 4))
        check(f"{name}: no script error", "[js]" in log, False)
    reference = documents["-j 1"]
    check("a document was written", len(reference["graph.bin"]) > 100000, True)
    check("a part was forced to be bent, flat parts and sheets were written",
          ("forced0.bin" in reference, sum(n.endswith(".dxf") for n in reference) >= 3,
           sum(n.endswith(".lst") for n in reference) >= 1), (True, True, True))
    for name, files in documents.items():
        check(f"{name}: the same files as with one thread", sorted(files), sorted(reference))
        for written, data in files.items():
            check(f"{name}: {written} the same bytes as with one thread", data == reference.get(written), True)
    ten_inputs(zorvcli, shared, check)
    assembly_before_a_part(zorvcli, shared, check)
    check.finish("import on threads: ok")


if __name__ == "__main__":
    main()
