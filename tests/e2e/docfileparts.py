#!/usr/bin/env python3
"""Sheet-metal parts in document files through the program: the front panel is imported
and bent, the graph saved with zorv.graph.serialize and added back; the bending vertex
answers the same thickness, bend lines and flange lengths. The independent decoder of the
tests reads the parts of the file with their class versions: the sheet first, with two
face graphs and a relation map whose properties pair up, every face use of the maps among
the graph's vertices.

Usage: docfileparts.py ZORVCLI SAMPLE_DATA_DIR DECODER
"""

import json
import os
import subprocess
import sys
import tempfile

from fsscript import Checks, run_module_on_file, sample

MODULE = r"""
const gm = zorv.graphManipulator;
function bent() {
    const v = zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
    return {thickness: zorv.node.sheetThickness(v), lines: JSON.stringify(zorv.node.computeBendLineData(v)),
            flanges: JSON.stringify(zorv.node.computeBendLineFlangeLengths(v)),
            bends: zorv.node.computeBendLineData(v).length};
}
export function run() {
    const fs = zorv.io.fs;
    const added = gm.add([{type: "assembly", content: {data: fs.readFile("panel.step"), id: "panel"}}]);
    gm.changeProcess(added[0].vertices[0], "dieBendingId", true);
    const before = bent();
    fs.writeFile("panel.zorv", zorv.graph.serialize());
    gm.clear();
    const back = gm.add([{type: "documentGraph", content: {data: fs.readFile("panel.zorv"), id: "panel.zorv"}}])
        .map(r => r.status);
    return {before: before, added: back, after: bent()};
}
"""


def pairs(relations):
    """Whether every property of the map names a partner that names it back."""
    by_id = {}

    def collect(pointer):
        if pointer and pointer["first"]:
            by_id[pointer["id"]] = pointer["record"]
            collect(pointer["record"]["opposite"])
    for entry in relations:
        collect(entry["value"])
    for ident, record in by_id.items():
        partner = record["opposite"]
        if partner is None or by_id.get(partner["id"], {}).get("opposite", {}).get("id") != ident:
            return False
    return len(by_id) > 0


def main():
    zorvcli, shared, decoder = sys.argv[1], sys.argv[2], sys.argv[3]
    check = Checks()
    with tempfile.TemporaryDirectory() as work:
        source = sample(shared, "step", "openamr_MMP.00.00.00.001_Front_panel.STEP")
        out, _ = run_module_on_file(zorvcli, source, "panel.step", MODULE, keep=work)
        check("added back", out["added"], ["success"])
        check("the panel's bends", out["before"]["bends"], 4)
        check("thickness, bend lines and flange lengths after loading", out["after"], out["before"])

        decoded = json.loads(subprocess.run([sys.executable, decoder, os.path.join(work, "panel.zorv")],
                                            capture_output=True, check=True).stdout)
        versions = {name: version for name, version, _ in decoded["versions"]}
        check("class versions", [versions.get(k) for k in ("Part", "Sheet", "FaceGraph", "BaseGraph", "NodeBlock")],
              [1, 0, 0, 0, 0])
        check("parts read", len(decoded["parts"]) > 0, True)
        part = decoded["parts"][0]
        sheet = part["features"][0]
        check("the sheet first", sheet["kind"], "Sheet")
        check("the sheet's thickness", abs(sheet["thickness"] - out["before"]["thickness"]) < 1e-9, True)
        check("the sheet on the part's solid", sheet["brep"]["id"] == part["brep"]["id"], True)
        relations = sheet["surfaceRelations"]["record"]
        check("relation properties pair up", pairs(relations), True)
        for name in ("surfaceGraph", "lowerSurfaceGraph"):
            graph = sheet[name]
            check(f"{name}: vertices", len(graph["vertices"]) > 0, True)
            check(f"{name}: map within the vertices",
                  all(v < len(graph["vertices"]) for v in graph["faceUseToVertex"].values()), True)
    check.finish("sheet-metal parts in document files through the program: ok")


if __name__ == "__main__":
    main()
