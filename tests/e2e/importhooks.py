#!/usr/bin/env python3
"""Imported STEP parts through the program's bundled hook modules: the work steps and
processes they get, the die choice of every bend, the flat parts under the maker's bend
data (written as DXF, read by ezdxf, measured by shapely), user-data changes, and modules
of the user's script folder that replace or wrap the built-in ones.

Usage: importhooks.py ZORVCLI SAMPLE_DATA_DIR FLATORACLE_PY
"""

import importlib.util
import math
import os
import sys
import tempfile

from fsscript import ATTEMPT, Checks, SampleRun

BRACKET = "openamr_MMP.03.00.00.003_Motor_bracket.STEP"
COVER = "openamr_MMP.01.00.00.001_Cover.STEP"
PANEL = "openamr_MMP.00.00.00.001_Front_panel.STEP"
BOTTOM = "ender3_Sheetmetal_enclosure_bottom.step"

# Imports a sample into an empty graph; the vertices from the product down to the sheet.
COMMON = ATTEMPT + r"""
function importPart(file) {
    zorv.graphManipulator.clear();
    return zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}]);
}
function chain() {
    let v = zorv.graph.vertices().find(u => zorv.graph.targets(u).length === 0);
    const out = [];
    while (v !== undefined) {
        out.push(v);
        v = zorv.graph.sources(v)[0];
    }
    return out;
}
function bending() {
    return zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
}
"""

CHAIN = COMMON + r"""
function defaultIds(type) {
    return zorv.tables.getDefault(type).content.map(r => r.identifier);
}
function describe() {
    const upper = defaultIds("upperDieGroup"), lower = defaultIds("lowerDieGroup");
    const b = bending();
    return {
        steps: chain().map(v => [zorv.node.workStepType(v), zorv.node.processId(v), zorv.node.userData(v)]),
        lines: b === undefined ? [] : zorv.node.computeBendLineData(b).map(l => [Math.abs(l.bendAngle), l.constructedInnerRadius]),
        dies: b === undefined ? [] : zorv.node.dieChoiceMap(b).map(e => [e.bendDescriptor, e.bendDieChoice.type,
            upper.indexOf(e.bendDieChoice.upperDieGroupId) >= 0 && lower.indexOf(e.bendDieChoice.lowerDieGroupId) >= 0]),
    };
}
export function run() {
    const out = {};
    FILES.forEach(file => {
        importPart(file);
        const entry = {name: zorv.graph.userData(), imported: describe()};
        if (zorv.graph.vertices().length === 1) {
            entry.forced = zorv.graphManipulator.changeProcess(zorv.graph.vertices()[0], "dieBendingId", true);
            entry.after = describe();
        }
        out[file] = entry;
    });
    return out;
}
"""

# The flats: a one-pair bend deduction table made from the maker's K factor, or an
# override module that bends around the maker's neutral axis.
FLATS = COMMON + r"""
function oneDiePair(t, r) {
    const theta = Math.PI / 2, R = r + t;
    zorv.tables.setInternalTable({type: "bendDeduction", content: [{sheetBendingMaterialId: "1.0038",
        upperDieGroupId: "Trumpf_OWR2.3", lowerDieGroupId: "Trumpf_EVG12W30", thickness: t, bendAngle: 90,
        innerRadius: r, sharpDeduction: -theta * t * 0.53 + theta * R - 2 * R}]});
}
function writeFlat(name) {
    let v = bending();
    if (v === undefined) {
        zorv.graphManipulator.changeProcess(zorv.graph.vertices()[0], "dieBendingId", true);
        v = bending();
    }
    const g = zorv.geo.util;
    const scene = g.addInnerOuterPolygonsToScene(
        g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}),
        zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(v)), {});
    zorv.io.fs.writeFile(name, g.renderScene(scene, "dxf", {}));
    return zorv.node.dieChoiceMap(v).map(e => [e.bendDieChoice.type, e.bendDieChoice.baseClass.roundDeduction]);
}
export function run() {
    const t = 2, r = 2.4;
    oneDiePair(t, r);
    const out = {};
    [["bracket", "BRACKET"], ["panel", "PANEL"]].forEach(([name, file]) => {
        importPart(file);
        out[name] = {dies: writeFlat(name + ".dxf"), expected: -Math.PI / 2 * t * 0.53};
    });
    return out;
}
"""

# Bends around the neutral axis at K 0.47 for sheet-bending vertices; the built-in
# module for everything else.
NEUTRAL_OVERRIDE = r"""
import * as builtIn from "qrc:/js/src/backend_hooks_node_pre_processing.js";
export const createWorkStep = builtIn.createWorkStep;
export const fillFromSources = builtIn.fillFromSources;
export const afterFillFromSources = builtIn.afterFillFromSources;
export function updateWorkStep(vertex) {
    if (zorv.node.workStepType(vertex) !== "sheetBending") {
        return builtIn.updateWorkStep(vertex);
    }
    const t = zorv.node.sheetThickness(vertex);
    return zorv.node.computeBendLineData(vertex).map(l => ({bendDescriptor: l.bendDescriptor, bendDieChoice: {
        baseClass: {roundDeduction: -Math.abs(l.bendAngle) * t * 0.53, innerRadius: l.constructedInnerRadius},
        upperDieGroupId: "", lowerDieGroupId: "", thickness: t, type: "neutralAxis", sharpDeduction: 0}}));
}
"""

COVER_FLAT = FLATS.replace("export function run()", "export function unused()") + r"""
export function run() {
    importPart("COVER");
    const b = bending();
    return {steps: chain().map(v => [zorv.node.workStepType(v), zorv.node.processId(v)]), dies: writeFlat("cover.dxf"),
            expected: zorv.node.computeBendLineData(b).map(l => -Math.abs(l.bendAngle) * zorv.node.sheetThickness(b) * 0.53)};
}
"""

# Material, die choice and comment changes on the bent bracket.
CHANGES = COMMON + r"""
import {offeredDieChoices} from "qrc:/js/lib/bend_utils.js";
function pairs(v) {
    return zorv.node.dieChoiceMap(v).map(e => [e.bendDieChoice.upperDieGroupId, e.bendDieChoice.lowerDieGroupId,
                                               e.bendDieChoice.thickness, e.bendDieChoice.type]);
}
export function run() {
    importPart("BRACKET");
    const out = {before: pairs(bending())};
    out.changed = zorv.graphManipulator.changeNodeUserData(bending(), {sheetMaterialId: "global-1.4301"});
    const steel = zorv.tables.getDefault("bendDeduction").content.filter(r => r.sheetBendingMaterialId === "1.4301");
    out.steelPairs = pairs(bending());
    out.steel = pairs(bending()).map(p => steel.some(r => r.upperDieGroupId === p[0] && r.lowerDieGroupId === p[1] &&
                                                            Math.abs(r.thickness - p[2]) < 0.05));
    // The user picks the second offered pair for bend 1 and a neutral axis of their own for bend 2.
    const map = zorv.node.dieChoiceMap(bending());
    const second = offeredDieChoices(bending())[1].choices[1];
    map[1].bendDieChoice = second;
    map[2].bendDieChoice = {baseClass: {roundDeduction: -1.25, innerRadius: 2.5}, upperDieGroupId: "",
                            lowerDieGroupId: "", thickness: 2, type: "neutralAxis", sharpDeduction: 0};
    out.picked = zorv.graphManipulator.changeDieChoiceMap(bending(), map);
    const kept = zorv.node.dieChoiceMap(bending());
    out.keptSecond = [kept[1].bendDieChoice.upperDieGroupId, kept[1].bendDieChoice.lowerDieGroupId] + "" ===
                     [second.upperDieGroupId, second.lowerDieGroupId] + "" && second.type === "database";
    out.keptNeutral = kept[2].bendDieChoice;
    const ids = () => chain().map(v => zorv.node.nodeId(v).graphNodeId);
    const before = ids();
    zorv.graphManipulator.changeNodeUserData(bending(), {sheetMaterialId: "global-1.4301", comment: "deburr"});
    const after = ids();
    out.commentKeepsOthers = after.slice(1) + "" === before.slice(1) + "" && after[0] !== before[0];
    out.commentKeepsDies = JSON.stringify(zorv.node.dieChoiceMap(bending())) === JSON.stringify(kept);
    // This engine outlives table changes: the offered choices follow the bend deductions in effect.
    zorv.tables.setInternalTable({type: "bendDeduction", content: [{sheetBendingMaterialId: "1.4301",
        upperDieGroupId: "Trumpf_OWR2.3", lowerDieGroupId: "Trumpf_EVG12W30", thickness: 2, bendAngle: 90,
        innerRadius: 2.4, sharpDeduction: -4}]});
    out.offeredAfterTableChange = offeredDieChoices(bending())[0].choices.map(c => [c.type, c.upperDieGroupId, c.lowerDieGroupId]);
    return out;
}
"""

# Die choices whose deductions make the bracket's flat fall apart (bend zones of negative
# length), then the choices of the import again.
FAILED_UPDATE = COMMON + r"""
function state() {
    const b = bending();
    const rep = zorv.node.twoDimRep(b);
    return {indicators: zorv.node.camReplyStateIndicators(b).sheetBending.replyStateIndicators,
            types: zorv.graph.vertices().map(v => zorv.node.workStepType(v)),
            rep: rep === undefined || rep === null ? "none" : zorv.cam.util.twoDimRepVolume(rep),
            lines: attempt(() => zorv.node.computeBendLineData(b)), volume: attempt(() => zorv.cam.util.twoDimRepVolume(rep))};
}
export function run() {
    importPart("BRACKET");
    const before = state();
    const good = zorv.node.dieChoiceMap(bending());
    const apart = JSON.parse(JSON.stringify(good));
    apart.forEach(e => { e.bendDieChoice = {baseClass: {roundDeduction: -300, innerRadius: 2.4}, upperDieGroupId: "",
                                           lowerDieGroupId: "", thickness: 2, type: "neutralAxis", sharpDeduction: 0}; });
    const changed = zorv.graphManipulator.changeDieChoiceMap(bending(), apart);
    const failed = state();
    const restored = zorv.graphManipulator.changeDieChoiceMap(bending(), good);
    return {before: before, changed: changed, failed: failed, restored: restored, after: state()};
}
"""

GRAPH_UTILS_OVERRIDE = r"""
export function setProjectNameIfEmpty(name) {
    return {name: "shop: " + name};
}
"""

# A createWorkStep hook that adds a process of the shop's own to the table it answers.
EXTENDING_OVERRIDE = r"""
import * as builtIn from "qrc:/js/src/backend_hooks_node_pre_processing.js";
export const updateWorkStep = builtIn.updateWorkStep;
export const fillFromSources = builtIn.fillFromSources;
export const afterFillFromSources = builtIn.afterFillFromSources;
export function createWorkStep(vertex) {
    const answer = builtIn.createWorkStep(vertex);
    answer.processTable.push({identifier: "shopPaintingId", parentIdentifier: "sprayPaintingId", type: "sprayPainting",
                              name: "shop painting", costCenter: "", active: true, childrenActive: true, description: ""});
    return answer;
}
"""

EXTENDED_IMPORT = COMMON + r"""
export function run() {
    importPart("BRACKET");
    return chain().map(v => zorv.node.workStepType(v));
}
"""

# A name hook that answers a text where the graph's data belongs.
NAME_AS_TEXT = r"""
export function setProjectNameIfEmpty(name) {
    return "shop: " + name;
}
"""

GRAPH_DATA_KEPT = r"""
export function run() {
    zorv.graphManipulator.changeGraphUserData({customer: "ACME"});
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("BRACKET"), id: "BRACKET"}}]);
    return zorv.graph.userData();
}
"""

# A createWorkStep hook that throws while the shared data asks it to.
THROWING_OVERRIDE = r"""
import * as builtIn from "qrc:/js/src/backend_hooks_node_pre_processing.js";
export const updateWorkStep = builtIn.updateWorkStep;
export const fillFromSources = builtIn.fillFromSources;
export const afterFillFromSources = builtIn.afterFillFromSources;
export function createWorkStep(vertex) {
    if (zorv.sharedData.read().refuse) {
        throw new Error("no processes today");
    }
    return builtIn.createWorkStep(vertex);
}
"""

OVERRIDES = COMMON + r"""
import {usableProcesses} from "qrc:/js/lib/process_utils.js";
function typeAfterImport() {
    const added = importPart("BRACKET");
    return [added[0].status, zorv.graph.vertices().map(v => zorv.node.workStepType(v)), zorv.graph.userData()];
}
export function run() {
    zorv.sharedData.write({refuse: true});
    const refused = typeAfterImport();
    // An untyped vertex gets no process: those of no work-step type group the tree's
    // processes and are allowed for no vertex.
    zorv.tables.setInternalTable(zorv.tables.getDefault("process"));
    const untyped = zorv.graph.vertices().map(v => [zorv.node.processType(v), zorv.node.processId(v),
                                                    zorv.node.allowedProcessIds(v)]);
    zorv.sharedData.write({refuse: false});
    const next = typeAfterImport();
    const rows = zorv.tables.getDefault("process").content;
    rows.push(rows[0]);
    zorv.tables.setInternalTable({type: "process", content: rows});
    const repeated = typeAfterImport();
    // A user table whose parents name each other: the walk up the tree ends.
    const row = (id, parent) => ({identifier: id, parentIdentifier: parent, type: "joining", name: id, costCenter: "",
                                  active: true, childrenActive: true, description: ""});
    const loop = usableProcesses([row("a", "b"), row("b", "a"), row("c", "")]).map(r => r.identifier);
    return {refused: refused, untyped: untyped, next: next, repeated: repeated, loop: loop};
}
"""


def load_oracle(path):
    spec = importlib.util.spec_from_file_location("flatoracle", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def flat_measures(oracle, path):
    """The flatoracle's measures of a flat-pattern DXF, as a dictionary."""
    import io
    import json
    from contextlib import redirect_stdout
    out = io.StringIO()
    with redirect_stdout(out):
        oracle.dxf(path)
    return json.loads(out.getvalue())


def near(a, b, tolerance):
    return abs(a - b) <= tolerance


def main():
    zorvcli, data, oracle_path = sys.argv[1:4]
    oracle = load_oracle(oracle_path)
    check = Checks()
    run = SampleRun(data, {"BRACKET": BRACKET, "COVER": COVER, "PANEL": PANEL, "BOTTOM": BOTTOM})
    sheet_chain = ["sheetBending", "sheetCutting", "sheet"]
    cutting_data = {"fixedRotations": [], "sheetFilterSheetIds": []}

    # Work steps, processes, names and die choices of the imports.
    files = [BRACKET, COVER, PANEL, BOTTOM]
    out, log = run(zorvcli, CHAIN.replace("FILES", str(files)))
    check("no script error", "[js]" in log, False)
    # Why the panel and the enclosure are external parts: the rule and the feature, one line each.
    rules = {"panel": 'no sheetBending work step unless its process is forced, by rule "only sheet, tube and pocket '
                      'features": a countersinking (faces ',
             "bottom": 'no sheetBending work step unless its process is forced, by rule "sheet area ratio 1": '}
    for name, text in rules.items():
        check(f"{name}: the rule in the log", sum(1 for l in log.splitlines() if text in l) >= 1, True)
    names = {BRACKET: "MMP.03.00.00.003 Motor bracket", COVER: "MMP.01.00.00.001 Cover",
             PANEL: "MMP.00.00.00.001 Front panel", BOTTOM: "Sheetmetal enclosure bottom"}
    bends = {BRACKET: 4, COVER: 10, PANEL: 4, BOTTOM: 3}
    for file in files:
        entry = out[file]
        check(f"{file}: project name", entry["name"], {"name": names[file]})
        bent = entry["imported"] if file in (BRACKET, COVER) else entry.get("after")
        if file in (PANEL, BOTTOM):
            check(f"{file}: imported as", entry["imported"]["steps"], [["userDefinedBase", "externalPartId", {}]])
            check(f"{file}: forced", entry["forced"], True)
        check(f"{file}: steps", [s[0] for s in bent["steps"]], sheet_chain)
        check(f"{file}: processes", [s[1] for s in bent["steps"]], ["dieBendingId", "laserSheetCuttingId", "sheetId"])
        check(f"{file}: user data", [s[2] for s in bent["steps"]], [{}, cutting_data, {}])
        check(f"{file}: bend lines", len(bent["lines"]), bends[file])
        check(f"{file}: one die choice per bend", [d[0] for d in bent["dies"]], list(range(bends[file])))
        check(f"{file}: die choices from the default tables", all(d[1] == "database" and d[2] for d in bent["dies"]), True)
    check("bracket: right angles of radius 2.4",
          all(near(a, math.pi / 2, 1e-9) and near(r, 2.4, 1e-9) for a, r in out[BRACKET]["imported"]["lines"]), True)

    # Flats against the maker's drawings: outline and net area, minimum rectangle.
    expected = {"bracket": (14739.6, 13446.0, 175.79, 90.00, 0.3), "panel": (81286.9, 77030.8, 417.69, 197.89, 0.3),
                "cover": (422837.0, 383025.0, 661.25, 642.15, 1.0)}
    with tempfile.TemporaryDirectory() as flats:
        out, log = run(zorvcli, FLATS, keep=flats)
        for name in ("bracket", "panel"):
            check(f"{name}: the one pair's deduction on every bend",
                  all(d[0] == "database" and near(d[1], out[name]["expected"], 1e-9) for d in out[name]["dies"]), True)
        cover, log = run(zorvcli, COVER_FLAT, scripts={"src/backend_hooks_node_pre_processing.js": NEUTRAL_OVERRIDE},
                         keep=flats)
        check("cover through the wrapping module: steps", cover["steps"],
              [["sheetBending", "dieBendingId"], ["sheetCutting", "laserSheetCuttingId"], ["sheet", "sheetId"]])
        check("cover: neutral-axis deductions", [d[0] for d in cover["dies"]], ["neutralAxis"] * 10)
        check("cover: the override's deductions",
              all(near(d[1], e, 1e-9) for d, e in zip(cover["dies"], cover["expected"])), True)
        for name, (outline, net, long_side, short_side, side_tolerance) in expected.items():
            m = flat_measures(oracle, os.path.join(flats, name + ".dxf"))
            check(f"{name}: outline area {m['outlineArea']}", near(m["outlineArea"], outline, 5e-4 * outline), True)
            check(f"{name}: net area {m['netArea']}", near(m["netArea"], net, 5e-4 * net), True)
            check(f"{name}: rectangle {m['rectLong']} x {m['rectShort']}",
                  near(m["rectLong"], long_side, side_tolerance) and near(m["rectShort"], short_side, side_tolerance), True)

    # User-data and die choice changes.
    out, log = run(zorvcli, CHANGES)
    check("changes: accepted", [out["changed"], out["picked"]], [True, True])
    check("changes: material change gives its die choices", out["steel"], [True] * 4)
    check("changes: steel choices differ from the default material's", out["steelPairs"] != out["before"], True)
    check("changes: a picked die pair survives", out["keptSecond"], True)
    check("changes: a neutral axis of the user survives as it is", out["keptNeutral"],
          {"baseClass": {"roundDeduction": -1.25, "innerRadius": 2.5}, "upperDieGroupId": "", "lowerDieGroupId": "",
           "thickness": 2, "type": "neutralAxis", "sharpDeduction": 0})
    check("changes: a comment recomputes nothing", [out["commentKeepsOthers"], out["commentKeepsDies"]], [True, True])
    check("changes: the offered choices follow a changed table", out["offeredAfterTableChange"],
          [["database", "Trumpf_OWR2.3", "Trumpf_EVG12W30"], ["neutralAxis", "", ""]])

    # A failed update: the reply state says so, and nothing of the earlier flat stands in.
    out, log = run(zorvcli, FAILED_UPDATE)
    failed = out["failed"]
    check("failed update: the command is processed", out["changed"], True)
    check("failed update: undefinedError in the reply state", failed["indicators"], {"undefinedError": []})
    check("failed update: no flat part", [failed["rep"], failed["lines"]], ["none", "undefined"])
    check("failed update: its volume is the script's error", "error" in failed["volume"], True)
    check("failed update: no flat part vertices", failed["types"], ["sheetBending"])
    check("failed update: the reason in the log",
          "The sheetBending work step of vertex 0 failed: Area scaling failed" in log, True)
    check("failed update: good choices again", [out["restored"], out["after"]["types"], out["after"]["indicators"],
                                                out["after"]["rep"]],
          [True, sheet_chain, {}, out["before"]["rep"]])

    # Modules of the user's folder.
    out, log = run(zorvcli, OVERRIDES, scripts={"lib/graph_utils.js": GRAPH_UTILS_OVERRIDE,
                                              "src/backend_hooks_node_pre_processing.js": THROWING_OVERRIDE})
    shop = {"name": "shop: MMP.03.00.00.003 Motor bracket"}
    check("override: a throwing hook leaves the import untyped", out["refused"], ["success", ["undefined"], shop])
    check("override: its failure is logged",
          "Hook createWorkStep of module src/backend_hooks_node_pre_processing.js failed:" in log
          and "no processes today" in log, True)
    check("override: an untyped vertex has no process", out["untyped"], [["undefined", "", ["externalPartId"]]])
    check("override: the next import is typed", out["next"], ["success", sheet_chain, shop])
    check("override: a repeated process identifier types nothing", out["repeated"], ["success", ["undefined"], shop])
    check("override: the invalid table is logged", "Process table invalid" in log, True)
    check("a loop of parents ends the walk", out["loop"], ["c", "a", "b"])
    out, log = run(zorvcli, EXTENDED_IMPORT, scripts={"src/backend_hooks_node_pre_processing.js": EXTENDING_OVERRIDE})
    check("override: a table extended by a wrapping hook", [out, "Process table invalid" in log], [sheet_chain, False])
    out, log = run(zorvcli, GRAPH_DATA_KEPT, scripts={"lib/graph_utils.js": NAME_AS_TEXT})
    check("override: a name hook without a map keeps the graph's data", out, {"customer": "ACME"})
    check("override: the name hook without a map is logged",
          "setProjectNameIfEmpty gave no user data map; the graph keeps its own" in log, True)
    check.finish("import hooks: ok")


if __name__ == "__main__":
    main()
