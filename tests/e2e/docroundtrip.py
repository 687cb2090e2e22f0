#!/usr/bin/env python3
"""Every change of zorv.graphManipulator leaves a document that saves and loads: one row per
change function applies the change to graphs of the STEP samples, the graph is written with
zorv.graph.serialize, cleared, added back, and then answers the same as before it was saved:
the same vertices with their work-step types, roots, processes, multiplicities, thicknesses,
user data, article attributes, arcs, work-step data (joining, die choices, sheet filter,
commands), flat parts and bend lines. The graph before saving is also checked to take a
further change, as a graph fit to be processed does.

Usage: docroundtrip.py ZORVCLI SAMPLE_DATA_DIR
"""

import sys

from fsscript import Checks, SampleRun

MODULE = r"""
const gm = zorv.graphManipulator, g = zorv.graph, n = zorv.node;

function value(f) {
    try {
        const x = f();
        return x === undefined ? null : x;
    } catch (e) {
        return {error: e.message};
    }
}

function snapshot() {
    return {userData: g.userData(), vertices: g.vertices().map(v => {
        const type = n.workStepType(v);
        const rep = n.twoDimRep(v);
        return {
            type: type, initial: n.isInitial(v),
            process: [n.processId(v), n.processType(v), n.forcedProcessType(v)],
            imported: n.isImport(v) ? n.importMultiplicity(v) : null, multiplicity: n.multiplicity(v),
            thickness: value(() => n.sheetThickness(v)), userData: n.userData(v), article: n.articleAttributes(v),
            sources: g.sources(v).map(s => [s.vertex, g.sourceMultiplicity(s, v)]),
            targets: g.targets(v).map(t => t.vertex),
            flipSide: value(() => n.flipSide(v)), bendCorrection: value(() => n.bendCorrection(v)),
            joining: type === "joining" ? n.joining(v) : null,
            dieChoices: type === "sheetBending" ? n.dieChoiceMap(v) : null,
            bendLines: type === "sheetBending" ? value(() => n.computeBendLineData(v)) : null,
            sheetFilter: type === "sheet" ? n.sheetFilter(v) : null,
            commands: type === "transform" ? n.commands(v) : null,
            replies: n.camReplyStateIndicators(v),
            flat: rep === undefined || type === "sheet" ? null
                : [zorv.cam.util.twoDimRepVolume(rep), zorv.cam.util.boundingBox2(rep)],
        };
    })};
}

// A layered drawing of one w x h rectangle, as DXF and GEO drawings are read.
function rectangle(w, h) {
    const corners = [[0, 0], [w, 0], [w, h], [0, h]];
    const segments = corners.map((p, i) => {
        const q = corners[(i + 1) % 4];
        return {from: {entries: p}, to: {entries: q}, center: {entries: [0, 0]}, radius: -1,
                length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1};
    });
    return {layers: [{name: "0", number: 0}], layeredPaths: [{first: 0, second: segments}],
            layerToLayeredPathDescriptors: [[0]]};
}
function drawn() {
    return gm.add([{type: "layered", content: {data: rectangle(120, 80), thickness: 1, tolerance: 0.1, name: "plate",
                                                id: "plate"}}])[0].vertices[0];
}
function imported(file) {
    return gm.add([{type: "assembly", content: {data: zorv.io.fs.readFile(file), id: file}}])[0].vertices[0];
}
function ofType(type, pick) {
    return g.vertices().filter(v => n.workStepType(v) === type && (pick === undefined || pick(v)));
}
const importOf = () => g.vertices().find(v => n.isImport(v));
const parts = () => ofType("userDefinedBase");
const color = {type: "setColor", content: {entities: [], color: {entries: [1, 0, 0]}}};

// Each row builds its graph, makes one change and answers whether the change was taken.
const rows = {
    changeImportMultiplicity: () => (imported("bracket"), gm.changeImportMultiplicity(importOf(), 3)),
    changeImportMultiplicities: () => (imported("cover"),
        gm.changeImportMultiplicities([{vertex: importOf(), multiplicity: 2}])),
    changeNodeThickness: () => (imported("cover"), gm.changeNodeThickness(ofType("sheetCutting", n.isInitial)[0], 2)),
    "changeNodeThickness of a drawing": () => (drawn(), gm.changeNodeThickness(ofType("sheetCutting", n.isInitial)[0], 3)),
    "changeNodeThickness twice": () => (imported("cover"),
        gm.changeNodeThickness(ofType("sheetCutting", n.isInitial)[0], 2) &&
        gm.changeNodeThickness(ofType("sheetCutting", n.isInitial)[0], 1.5)),
    changeFlipSideUsage: () => (imported("bracket"), gm.changeFlipSideUsage(ofType("sheetBending")[0], true)),
    changeBendCorrectionFlag: () => (imported("bracket"), gm.changeBendCorrectionFlag(ofType("sheetBending")[0], true)),
    changeNodeUserData: () => (imported("bracket"), gm.changeNodeUserData(ofType("sheetBending")[0], {note: "a"})),
    changeNodesUserData: () => (imported("cover"),
        gm.changeNodesUserData(parts().map((v, i) => ({vertex: v, userData: {i: i}})))),
    changeJoining: () => {
        imported("cover");
        const v = ofType("joining")[0];
        return gm.changeJoining(v, {joiningSteps: n.joining(v).joiningSteps.slice().reverse()});
    },
    changeDieChoiceMap: () => {
        imported("bracket");
        const v = ofType("sheetBending")[0];
        return gm.changeDieChoiceMap(v, n.dieChoiceMap(v).map(e => Object.assign({}, e, {
            bendDieChoice: Object.assign({}, e.bendDieChoice, {sharpDeduction: e.bendDieChoice.sharpDeduction + 0.25})})));
    },
    changeSheetFilter: () => {
        imported("bracket");
        const v = ofType("sheet")[0];
        return gm.changeSheetFilter(v, {ids: [zorv.tables.getDefault("sheet").content[0].identifier]});
    },
    changeArticleAttributes: () => (imported("bracket"),
        gm.changeArticleAttributes(ofType("sheetBending")[0], {userData: {article: "A-1"}})),
    deleteReducibleComponent: () => (imported("cover"), gm.deleteReducibleComponent(parts()[0])),
    createNode: () => (imported("bracket"), gm.createNode("manufacturing", "manufacturingId") !== undefined),
    createImportNode: () => (imported("bracket"), gm.createImportNode("externalPart", "externalPartId") !== undefined),
    deleteNode: () => (imported("cover"), gm.deleteNode(parts()[0])),
    deleteNodes: () => (imported("cover"), gm.deleteNodes(parts().slice(0, 2))),
    "deleteNode of the joining": () => (imported("cover"), gm.deleteNode(ofType("joining")[0])),
    changeProcess: () => (imported("panel"), gm.changeProcess(importOf(), "dieBendingId", true)),
    changeNodesProcess: () => (imported("cover"),
        gm.changeNodesProcess([{vertex: parts()[0], processId: "externalPartId", forced: true}])),
    injectNode: () => {
        imported("bracket");
        const root = n.rootId(gm.createNode("manufacturing", "manufacturingId"));
        return gm.injectNode(ofType("sheetCutting")[0], ofType("sheetBending")[0], n.vertexFromRootId(root));
    },
    addArc: () => {
        imported("bracket");
        const root = n.rootId(gm.createNode("manufacturing", "manufacturingId"));
        return gm.addArc(ofType("sheetBending")[0], n.vertexFromRootId(root));
    },
    deleteArc: () => (imported("cover"), gm.deleteArc(parts()[0], ofType("joining")[0])),
    changeGraphUserData: () => (imported("bracket"), gm.changeGraphUserData({project: "P-7", parts: [1, 2]})),
    setCommands: () => {
        imported("bracket");
        const root = n.rootId(gm.createNode("powderCoating", "powderCoatingId"));
        gm.addArc(ofType("sheetBending")[0], n.vertexFromRootId(root));
        return gm.setCommands(n.vertexFromRootId(root), [color]);
    },
    undo: () => {
        gm.setMaxHistorySize(3);
        imported("bracket");
        gm.changeImportMultiplicity(importOf(), 4);
        return gm.undo();
    },
    redo: () => {
        gm.setMaxHistorySize(3);
        imported("bracket");
        gm.changeImportMultiplicity(importOf(), 4);
        return gm.undo() && gm.redo();
    },
};

export function run() {
    const out = {};
    for (const name of Object.keys(rows)) {
        gm.clear();
        gm.setMaxHistorySize(1);
        const applied = value(rows[name]);
        const before = snapshot();
        const data = g.serialize();
        // A graph that is consistent takes a further change (one that is not is refused).
        const graphData = g.userData();
        const further = gm.changeGraphUserData(Object.assign({}, graphData, {further: 1}));
        gm.changeGraphUserData(graphData);
        gm.clear();
        const added = gm.add([{type: "documentGraph", content: {data: data, id: name}}])[0].status;
        out[name] = {applied: applied, further: further, added: added, before: before, after: snapshot()};
    }
    return out;
}
"""

ROWS = ["changeImportMultiplicity", "changeImportMultiplicities", "changeNodeThickness",
        "changeNodeThickness of a drawing", "changeNodeThickness twice", "changeFlipSideUsage",
        "changeBendCorrectionFlag", "changeNodeUserData", "changeNodesUserData", "changeJoining", "changeDieChoiceMap",
        "changeSheetFilter", "changeArticleAttributes", "deleteReducibleComponent", "createNode", "createImportNode",
        "deleteNode", "deleteNodes", "deleteNode of the joining", "changeProcess", "changeNodesProcess", "injectNode", "addArc", "deleteArc",
        "changeGraphUserData", "setCommands", "undo", "redo"]


def handles_out(value):
    """The value with every script handle (an object that stands for a native one, such as an
    assembly) as the same mark: handles are numbered afresh in every graph."""
    if isinstance(value, dict):
        return "handle" if "_referenceId" in value else {k: handles_out(v) for k, v in value.items()}
    if isinstance(value, list):
        return [handles_out(v) for v in value]
    return value


def differences(before, after, path=""):
    """Where the two values differ, as paths into them."""
    if isinstance(before, dict) and isinstance(after, dict):
        return [d for k in sorted(set(before) | set(after))
                for d in differences(before.get(k), after.get(k), f"{path}.{k}")]
    if isinstance(before, list) and isinstance(after, list) and len(before) == len(after):
        return [d for i, (b, a) in enumerate(zip(before, after)) for d in differences(b, a, f"{path}[{i}]")]
    return [] if before == after else [f"{path}: {before!r} became {after!r}"]


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    run = SampleRun(data, {"bracket": "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                           "cover": "openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                           "panel": "openamr_MMP.00.00.00.001_Front_panel.STEP"})
    out, _ = run(zorvcli, MODULE)
    check("the rows run", sorted(out), sorted(ROWS))
    for name in ROWS:
        row = out.get(name)
        if row is None:
            continue
        check(f"{name}: the change is taken", row["applied"], True)
        check(f"{name}: the changed graph takes a further change", row["further"], True)
        check(f"{name}: added back", row["added"], "success")
        check(f"{name}: vertices", len(row["after"]["vertices"]), len(row["before"]["vertices"]))
        check(f"{name}: what differs after loading",
              differences(handles_out(row["before"]), handles_out(row["after"])), [])
    check.finish("every change of the graph manipulator saves a document that loads: ok")


if __name__ == "__main__":
    main()
