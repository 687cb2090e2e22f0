#!/usr/bin/env python3
"""Sheets, tubes and packages of imported parts through the program's bundled hook modules:
the nesting of flat parts on stock sheets (the nesting drawing written as DXF, read by
ezdxf and measured by shapely), the sheet a part takes and shares, the stock tube of a tube
part, and the package of a packaging vertex.

Usage: sheethooks.py ZORVCLI SAMPLE_DATA_DIR
"""

import math
import os
import re
import sys
import tempfile

import ezdxf
from ezdxf import path as ezpath
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union

from fsscript import Checks, SampleRun, sample

COMMON = r"""
function importPart(file) {
    zorv.graphManipulator.clear();
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}]);
}
function vertexOf(type) {
    return zorv.graph.vertices().find(v => zorv.node.workStepType(v) === type);
}
function nestingOf(sheet) {
    const rep = sheet === undefined ? undefined : zorv.node.twoDimRep(sheet);
    const nesting = rep === undefined ? undefined : zorv.cam.util.extractNesting(rep);
    return nesting === undefined ? "no nesting" : nesting.sheets.map(s => [s.dimX, s.dimY, s.multiplicity]);
}
"""

BRACKET_SHEET = COMMON + r"""
export function run() {
    importPart("BRACKET");
    const sheet = vertexOf("sheet");
    const out = {nesting: nestingOf(sheet), deduced: zorv.node.deducedData(sheet)};
    // The only sheet of the bracket's material and thickness is narrower than its flat part
    // in one direction or the other.
    const narrow = (dimX, dimY) => {
        zorv.tables.setInternalTable({type: "sheet", content: [{identifier: "narrow", name: "narrow",
            sheetMaterialId: "global-1.0038", dimX: dimX, dimY: dimY, thickness: 2, description: ""}]});
        importPart("BRACKET");
        const box = zorv.cam.util.boundingBox2(zorv.node.twoDimRep(vertexOf("sheetCutting")));
        return [zorv.node.deducedData(vertexOf("sheet")).targetsFitOnSheet,
                box.upper.entries[0] - box.lower.entries[0], box.upper.entries[1] - box.lower.entries[1]];
    };
    out.narrow = [narrow(3000, 20), narrow(20, 3000), narrow(3000, 1500)];
    return out;
}
"""

# The cover assembly, its flange forced to be bent; the nesting drawing of every sheet that
# has one, written as DXF.
ASSEMBLY = COMMON + r"""
export function run() {
    const distance = zorv.sharedData.positionalArguments()[0];
    if (distance !== undefined) {
        zorv.tables.setInternalTable({type: "setting", content: [{key: "sheetNestingDistance", value: distance}]});
    }
    importPart("ASSEMBLY");
    const flange = zorv.graph.vertices().find(v => zorv.node.workStepType(v) === "userDefinedBase" &&
                                                   zorv.node.multiplicity(v) === 2);
    const forced = zorv.graphManipulator.changeProcess(flange, "dieBendingId", true);
    const g = zorv.geo.util;
    // The flange's bend lines, drawn as DXF.
    const bent = zorv.graph.vertices().find(v => zorv.node.workStepType(v) === "sheetBending" &&
                                                 zorv.node.multiplicity(v) === 2);
    const lines = zorv.node.computeBendLineData(bent);
    zorv.io.fs.writeFile("bendlines.dxf", g.renderScene(g.addBendLinesToScene(
        g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}), false, lines,
        lines.map(l => ({zValue: 1, bendAngle: l.bendAngle, innerRadius: l.constructedInnerRadius, upperDieGroup: "",
                         lowerDieGroup: "", sharpDeduction: 0}))), "dxf", {}));
    const sheets = zorv.graph.vertices().filter(v => zorv.node.workStepType(v) === "sheet").map(s => {
        const rep = zorv.node.twoDimRep(s);
        const nesting = nestingOf(s);
        if (nesting !== "no nesting") {
            const scene = zorv.cam.util.addNestingToScene(
                g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}), rep, {});
            zorv.io.fs.writeFile("nesting" + zorv.node.sheetThickness(s) + ".dxf", g.renderScene(scene, "dxf", {}));
        }
        return [zorv.node.sheetThickness(s), zorv.graph.targets(s).map(t => zorv.node.multiplicity(t)).sort(), nesting];
    });
    sheets.sort((a, b) => a[0] - b[0]);
    return {forced: forced, sheets: sheets};
}
"""

SHEET_CHOICE = COMMON + r"""
const small = {identifier: "small", name: "small", sheetMaterialId: "global-1.0038", dimX: 2000, dimY: 1000,
               thickness: 2, description: ""};
function used() {
    const sheet = vertexOf("sheet");
    return [sheet === undefined ? "no sheet" : zorv.node.deducedData(sheet).sheetMaterial, nestingOf(sheet)];
}
function select(ids) {
    zorv.graphManipulator.changeNodeUserData(vertexOf("sheetCutting"), {sheetFilterSheetIds: ids, fixedRotations: []});
    return used();
}
export function run() {
    const t = zorv.tables, out = {};
    importPart("BRACKET");
    zorv.graphManipulator.changeNodeUserData(vertexOf("sheetBending"), {sheetMaterialId: "global-1.4301"});
    out.steel = used();
    t.setInternalTable({type: "sheet", content: t.getDefault("sheet").content.concat([small])});
    t.setInternalTable({type: "sheetPriority", content: [{sheetId: "small", priority: 5}]});
    importPart("BRACKET");
    out.priority = used();
    t.setInternalTable({type: "sheetStock", content: [{sheetId: "small", count: 0}]});
    importPart("BRACKET");
    out.outOfStock = used();
    t.removeInternalTable("sheetStock");
    t.removeInternalTable("sheetPriority");
    importPart("BRACKET");
    out.selected = select(["small"]);
    out.noneAllowed = select(["3000.0x1500.0-1.4301-2.0"]);
    // Two brackets: a single part is placed even without time, two are not.
    const twoBrackets = limit => {
        zorv.sharedData.write({nestorTimeLimit: limit});
        importPart("BRACKET");
        zorv.graphManipulator.changeImportMultiplicity(vertexOf("sheetBending"), 2);
        return used();
    };
    out.negativeTime = twoBrackets(-5);
    // Past the 32 bits of the nesting's time limit, which would wrap to a negative one.
    out.hugeTime = twoBrackets(3000000000);
    return out;
}
"""

TUBE = COMMON + r"""
export function run() {
    const clamp = zorv.sharedData.positionalArguments()[0];
    if (clamp !== undefined) {
        zorv.tables.setInternalTable({type: "setting", content: [{key: "tubeClampingLength", value: clamp}]});
    }
    importPart("TUBE");
    zorv.graphManipulator.changeImportMultiplicity(vertexOf("tubeCutting"), 12);
    const r = zorv.node.tubeNestingResult(vertexOf("tube"));
    return {steps: zorv.graph.vertices().map(v => [zorv.node.workStepType(v), zorv.node.processId(v)]),
            inputLength: r.inputLength, nestings: r.nestings.map(n => [n.transformations.length, n.multiplicity])};
}
"""

PACKAGING = COMMON + r"""
import {packagingInput} from "qrc:/js/lib/packaging_utils.js";
export function run() {
    importPart("BRACKET");
    zorv.graphManipulator.changeImportMultiplicity(vertexOf("sheetBending"), 40);
    zorv.graphManipulator.createNode("packaging", "packagingId");
    const arc = zorv.graphManipulator.addArc(vertexOf("sheetBending"), vertexOf("packaging"));
    const p = vertexOf("packaging");
    const input = packagingInput(p);
    return {arc: arc, weights: zorv.node.packagingContainerWeights(p), package: input.package.upper.entries,
            maxWeight: input.maxWeight, volume: zorv.geo.util.volume(zorv.node.assembly(vertexOf("sheetBending")))};
}
"""


# Copies of one part, each turned about z and moved, in one document: one sheet nests them
# all, drawn as DXF. The copy of the second file is needed three times.
TURNED = COMMON + r"""
export function run() {
    for (const f of zorv.sharedData.positionalArguments()) {
        zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(f), id: f}}]);
    }
    const imports = zorv.graph.vertices().filter(v => zorv.node.isImport(v));
    zorv.graphManipulator.changeImportMultiplicity(imports[1], 3);
    const sheets = zorv.graph.vertices().filter(v => zorv.node.workStepType(v) === "sheet");
    const g = zorv.geo.util;
    const rep = zorv.node.twoDimRep(sheets[0]);
    zorv.io.fs.writeFile("turned.dxf", g.renderScene(zorv.cam.util.addNestingToScene(
        g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}), rep, {}), "dxf", {}));
    return {sheets: sheets.length, nesting: nestingOf(sheets[0]), cut: zorv.graph.targets(sheets[0]).length};
}
"""

# One part imported n times, then one copy's multiplicity changed: the change is profiled
# (--profile-func), and the sheet's nesting drawn as DXF.
CHANGE = COMMON + r"""
export function run() {
    const n = Number(zorv.sharedData.positionalArguments()[0]);
    for (let i = 0; i < n; ++i) {
        zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("BRACKET"), id: "b" + i}}]);
    }
    const imports = zorv.graph.vertices().filter(v => zorv.node.isImport(v));
    zorv.graphManipulator.changeImportMultiplicity(imports[0], 3);
    const sheet = vertexOf("sheet");
    const g = zorv.geo.util;
    zorv.io.fs.writeFile("change.dxf", g.renderScene(zorv.cam.util.addNestingToScene(
        g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}),
        zorv.node.twoDimRep(sheet), {}), "dxf", {}));
    return {cut: zorv.graph.targets(sheet).length, nesting: nestingOf(sheet)};
}
"""

PROFILED = re.compile(r"^\s+(\S+)\s+(\d+)\s+Combined time:", re.MULTILINE)


POINT = re.compile(r"((?:CARTESIAN_POINT|DIRECTION)\s*\(\s*'[^']*'\s*,\s*\()([^()]*)(\))")


def turned_step(text, degrees, shift):
    """The STEP text turned about z by `degrees` and its points moved by `shift` (points and
    directions of two coordinates are in a surface's parameters and stay)."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))

    def turn(match):
        v = [float(x) for x in match.group(2).split(",")]
        if len(v) != 3:
            return match.group(0)
        w = [c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]]
        if match.group(1).startswith("CARTESIAN_POINT"):
            w = [a + b for a, b in zip(w, shift)]
        return match.group(1) + ", ".join(f"{x:.17E}" for x in w) + match.group(3)
    return POINT.sub(turn, text)


def nesting_drawing(path):
    """The parts (outer outlines) and the sheet outline of a nesting drawing: parts are drawn
    in white, the sheet in blue."""
    lines = {}
    snap = lambda v: (round(v.x, 4), round(v.y, 4))
    for e in ezdxf.readfile(path).modelspace():
        points = [snap(v) for v in ezpath.make_path(e).flattening(0.001)]
        if len(points) >= 2:
            lines.setdefault(e.dxf.layer, []).append(LineString(points))
    shells = [Polygon(f.exterior) for f in polygonize(unary_union(lines.get("WHITE", [])))]
    parts = [s for i, s in enumerate(shells) if not any(j != i and o.contains(s) for j, o in enumerate(shells))]
    sheets = list(polygonize(unary_union(lines.get("BLUE", []))))
    return parts, sheets


def main():
    zorvcli, data = sys.argv[1:3]
    check = Checks()
    run = SampleRun(data, {"BRACKET": "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                           "ASSEMBLY": "openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                           "TUBE": "kit/tube_60x3x1000_halves.step"})

    out, _ = run(zorvcli, BRACKET_SHEET)
    check("bracket: one 3000 x 1500 sheet", out["nesting"], [[3000, 1500, 1]])
    check("bracket: the sheet's record of its part", out["deduced"],
          {"sheetMaterial": "global-1.0038", "sheetCuttingProcessId": "laserSheetCuttingId", "sheetFilterSheetIds": [],
           "laserSheetCuttingGas": "N2", "targetsFitOnSheet": True})
    # The flat part fits a sheet when its box fits it either way round.
    extents = [sorted(e[1:]) for e in out["narrow"]]
    check("bracket: flat part larger than 20 mm both ways", all(e[0] > 20 for e in extents), True)
    check("bracket: fits only the sheet that holds its box", [e[0] for e in out["narrow"]], [False, False, True])

    for distance in (None, 25):
        with tempfile.TemporaryDirectory() as kept:
            out, _ = run(zorvcli, ASSEMBLY, keep=kept, options=() if distance is None else (str(distance),))
            name = f"cover assembly, distance {distance or 'default'}"
            check(f"{name}: flange forced", out["forced"], True)
            # Eight bends (three hems, two of 34 degrees, one of 132 and two of 122.74), each
            # one line across the flat.
            bend_lines = [e for e in ezdxf.readfile(os.path.join(kept, "bendlines.dxf")).modelspace()
                          if e.dxftype() == "LINE"]
            check(f"{name}: the flange's bend lines", len(bend_lines), 8)
            check(f"{name}: bend lines at least 80 mm long",
                  all(math.dist(e.dxf.start, e.dxf.end) >= 80 for e in bend_lines), True)
            # The washers' 0.5 mm sheet: no sheet of that thickness. The cover and its two
            # flanges share one 0.8 mm sheet.
            check(f"{name}: sheets", out["sheets"], [[0.5, [20], "no nesting"], [0.8, [1, 2], [[3000, 1500, 1]]]])
            parts, sheets = nesting_drawing(os.path.join(kept, "nesting0.8.dxf"))
            check(f"{name}: three parts drawn", len(parts), 3)
            check(f"{name}: one sheet outline", [round(s.area) for s in sheets], [3000 * 1500])
            if len(parts) == 3 and len(sheets) == 1:
                outline = sheets[0].buffer(1e-6)
                check(f"{name}: parts on the sheet", all(outline.contains(p) for p in parts), True)
                gaps = [parts[i].distance(parts[j]) for i in range(3) for j in range(i + 1, 3)]
                check(f"{name}: no overlap", all(not parts[i].intersection(parts[j]).area > 0
                                                 for i in range(3) for j in range(i + 1, 3)), True)
                check(f"{name}: gaps {gaps}", min(gaps) >= (distance or 10) - 1e-3, True)

    out, log = run(zorvcli, SHEET_CHOICE)
    check("steel bracket: the steel sheet", out["steel"], ["global-1.4301", [[3000, 1500, 1]]])
    check("a preferred sheet", out["priority"], ["global-1.0038", [[2000, 1000, 1]]])
    check("a preferred sheet out of stock", out["outOfStock"], ["global-1.0038", [[3000, 1500, 1]]])
    check("a selected sheet", out["selected"], ["global-1.0038", [[2000, 1000, 1]]])
    check("a selection of no allowed sheet", out["noneAllowed"], ["global-1.0038", "no nesting"])
    check("a negative time limit nests", out["negativeTime"], ["global-1.0038", [[3000, 1500, 1]]])
    check("a negative time limit is warned of",
          "nestorTimeLimit: -5 is no whole number from 1 to 2147483647; 100 is used" in log, True)
    check("a time limit past 32 bits nests", out["hugeTime"], ["global-1.0038", [[3000, 1500, 1]]])
    check("a time limit past 32 bits is warned of",
          "nestorTimeLimit: 3000000000 is no whole number from 1 to 2147483647; 100 is used" in log, True)

    # The bracket and copies of it turned by a half, a quarter and an odd turn, and moved:
    # turned copies of one part nest as one part, each copy placed by its own contour.
    with tempfile.TemporaryDirectory() as inputs:
        with open(sample(data, "step", "openamr_MMP.03.00.00.003_Motor_bracket.STEP"), encoding="latin-1") as source:
            text = source.read()
        files = []
        for i, (degrees, shift) in enumerate([(0, (0, 0, 0)), (180, (310.5, -20, 4)), (90, (-1200, 35.25, 0)),
                                              (37, (12, 900, -60)), (180, (-5, -5, 0))]):
            files.append(os.path.join(inputs, f"turned{i}.step"))
            with open(files[-1], "w", encoding="latin-1") as out:
                out.write(turned_step(text, degrees, shift))
        with tempfile.TemporaryDirectory() as kept:
            out, _ = run(zorvcli, TURNED, keep=kept, options=tuple(files))
            check("turned brackets: one sheet for all", [out["sheets"], out["cut"], out["nesting"]],
                  [1, 5, [[3000, 1500, 1]]])
            parts, sheets = nesting_drawing(os.path.join(kept, "turned.dxf"))
            check("turned brackets: seven copies drawn", len(parts), 7)
            if len(parts) == 7 and len(sheets) == 1:
                outline = sheets[0].buffer(1e-6)
                check("turned brackets: on the sheet", all(outline.contains(p) for p in parts), True)
                areas = sorted(round(p.area, 1) for p in parts)
                check(f"turned brackets: copies of one outline ({areas})", areas[-1] - areas[0] < 1, True)
                check("turned brackets: no overlap", all(not parts[i].intersection(parts[j]).area > 0
                                                         for i in range(7) for j in range(i + 1, 7)), True)
                gaps = [parts[i].distance(parts[j]) for i in range(7) for j in range(i + 1, 7)]
                check(f"turned brackets: gaps of the nesting distance ({min(gaps):.3f})", min(gaps) >= 10 - 1e-3, True)

    # The hooks of a change ask the graph and the tables the same questions whatever the
    # number of parts on the sheet (one summary of its parts, not a question per part), and
    # the nesting holds every copy.
    calls = {}
    for n in (2, 6):
        with tempfile.TemporaryDirectory() as kept:
            out, log = run(zorvcli, CHANGE, keep=kept,
                           options=("--profile-func", "changeImportMultiplicity", str(n)))
            check(f"{n} brackets: one sheet for all", [out["cut"], out["nesting"]], [n, [[3000, 1500, 1]]])
            parts, sheets = nesting_drawing(os.path.join(kept, "change.dxf"))
            check(f"{n} brackets, one of them 3 times: copies drawn", len(parts), n + 2)
            if len(sheets) == 1:
                outline = sheets[0].buffer(1e-6)
                check(f"{n} brackets: on the sheet", all(outline.contains(p) for p in parts), True)
            calls[n] = dict((name, int(count)) for name, count in PROFILED.findall(log))
    check("a change asks as much at 6 parts as at 2", calls[6], calls[2])
    check("a change asks for the summary of the sheet's parts", calls[2].get("node.sheetPartsSummary", 0) > 0, True)

    for clamp, length in ((None, 6000), (100, 5900)):
        out, _ = run(zorvcli, TUBE, options=() if clamp is None else (str(clamp),))
        check(f"tube, clamping {clamp}: steps", out["steps"], [["tubeCutting", "tubeCuttingN2Id"], ["tube", "tubeId"]])
        check(f"tube, clamping {clamp}: tube length", out["inputLength"], length)
        check(f"tube, clamping {clamp}: twelve parts on three tubes", out["nestings"], [[5, 2], [2, 1]])

    out, _ = run(zorvcli, PACKAGING)
    check("packaging: arc", out["arc"], True)
    check("packaging: box1", [out["package"], out["maxWeight"]], [[200, 200, 200], 29.5])
    weights = out["weights"] or []
    check("packaging: the weights of 40 brackets", abs(sum(weights) - 40 * out["volume"] * 7850e-9) < 1e-9, True)
    check("packaging: no package over its limit", all(w <= 30 for w in weights) and len(weights) > 0, True)
    check.finish("sheet, tube and packaging hooks: ok")


if __name__ == "__main__":
    main()
