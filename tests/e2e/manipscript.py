#!/usr/bin/env python3
"""zorv.graphManipulator through the program: the undo history, node creation and the
structure edits, with the arc list after each edit compared by networkx against the
expected DAG, and the texts of refused calls.

Usage: manipscript.py ZORVCLI [SAMPLE_DATA_DIR]
"""

import math
import os
import random
import re
import sys
import tempfile

import networkx as nx

from fsscript import ATTEMPT, Checks, conversion, run_module, sample

MODULE = ATTEMPT + r"""
const gm = zorv.graphManipulator;
// Vertex objects of the current graph value, found through root ids (vertex objects of an
// earlier value are stale).
function fresh(roots) {
    return roots.map(r => zorv.node.vertexFromRootId(r));
}
function arcs(roots) {
    const vertices = fresh(roots);
    const result = [];
    vertices.forEach((v, i) => zorv.graph.sources(v).forEach(s => {
        const j = vertices.findIndex(w => w.vertex === s.vertex);
        result.push([j, i]);
    }));
    return result;
}
export function run() {
    const out = {};
    out.history = {initialSize: gm.maxHistorySize(), undoFresh: gm.undo(),
                   negative: gm.setMaxHistorySize(-1), object: attempt(() => gm.setMaxHistorySize({})),
                   sizeAfterRefusals: gm.maxHistorySize(), two: gm.setMaxHistorySize(2)};
    const steps = [];
    steps.push(gm.changeGraphUserData({step: 1}), zorv.graph.userData());
    steps.push(gm.changeGraphUserData({step: 2}), zorv.graph.userData());
    steps.push(gm.undo(), zorv.graph.userData());
    steps.push(gm.undo(), zorv.graph.userData());
    steps.push(gm.redo(), zorv.graph.userData());
    steps.push(gm.redo());
    out.history.steps = steps;
    out.history.clearHistory = [gm.clearUndoHistory(), gm.undo()];
    out.history.unlimited = [gm.setMaxHistorySize(0), gm.maxHistorySize()];
    gm.setMaxHistorySize(1);

    const a = gm.createNode("undefined", "");
    const rootA = zorv.node.rootId(a);
    const b = gm.createNode("manufacturing", "p1");
    const rootB = zorv.node.rootId(b);
    const c = gm.createImportNode("externalPart", "x");
    const rootC = zorv.node.rootId(c);
    const roots = [rootA, rootB, rootC];
    out.created = {import: [zorv.node.isImport(fresh(roots)[0]), zorv.node.isImport(fresh(roots)[2])],
                   process: [zorv.node.processType(fresh(roots)[1]), zorv.node.processId(fresh(roots)[1])],
                   staleA: attempt(() => zorv.graph.sources(a))};
    out.badType = attempt(() => gm.createNode("Manufacturing", "p"));
    out.arcSteps = [];
    const step = (name, value) => out.arcSteps.push({name: name, value: value, arcs: arcs(roots)});
    let [va, vb, vc] = fresh(roots);
    step("addArc b->a", gm.addArc(vb, va));
    [va, vb, vc] = fresh(roots);
    step("addArc c->b", gm.addArc(vc, vb));
    [va, vb, vc] = fresh(roots);
    step("addArc self", gm.addArc(va, va));
    step("sources", zorv.graph.sources(fresh(roots)[0]).length);
    [va, vb, vc] = fresh(roots);
    step("deleteArc c->b", gm.deleteArc(vc, vb));

    out.stale = [attempt(() => gm.addArc(a, fresh(roots)[0])), attempt(() => gm.addArc(fresh(roots)[0], a)),
                 attempt(() => gm.deleteArc(a, fresh(roots)[0])), attempt(() => gm.deleteArc(fresh(roots)[0], a)),
                 attempt(() => gm.deleteNode(a)), attempt(() => gm.deleteNodes([fresh(roots)[0], a])),
                 attempt(() => gm.deleteReducibleComponent(a)),
                 attempt(() => gm.injectNode(a, fresh(roots)[0], fresh(roots)[1])),
                 attempt(() => gm.injectNode(fresh(roots)[0], a, fresh(roots)[1])),
                 attempt(() => gm.injectNode(fresh(roots)[0], fresh(roots)[1], a)),
                 attempt(() => gm.changeNodeUserData(a, {})),
                 attempt(() => gm.changeNodesUserData([{vertex: a, userData: {}}])),
                 attempt(() => gm.changeImportMultiplicity(a, 2)),
                 attempt(() => gm.changeNodeThickness(a, 2)),
                 attempt(() => gm.changeFlipSideUsage(a, true)),
                 attempt(() => gm.changeBendCorrectionFlag(a, true))];
    out.refused = [gm.deleteNodes([]),
                   attempt(() => gm.changeImportMultiplicity(fresh(roots)[2], 0)),
                   attempt(() => gm.changeImportMultiplicities([{vertex: fresh(roots)[2], multiplicity: 2},
                                                                {vertex: fresh(roots)[2], multiplicity: -1}])),
                   attempt(() => gm.changeImportMultiplicities([{vertex: fresh(roots)[2]}])),
                   gm.changeImportMultiplicity(fresh(roots)[0], 2),
                   attempt(() => gm.changeNodeThickness(fresh(roots)[0], 2)),
                   attempt(() => gm.changeFlipSideUsage(fresh(roots)[0], true)),
                   gm.changeNodesUserData([])];
    out.userData = [gm.changeNodeUserData(fresh(roots)[1], {k: [1, "two"]}), zorv.node.userData(fresh(roots)[1])];
    out.multiplicity = gm.changeImportMultiplicity(fresh(roots)[2], 3);
    // Data of another work-step type than the node's (a userDefined node) is refused.
    out.otherType = [gm.changeJoining(fresh(roots)[0], {joiningSteps: []}),
                     gm.changeDieChoiceMap(fresh(roots)[0], []),
                     gm.changeSheetFilter(fresh(roots)[0], {ids: ["s1"]}),
                     gm.setCommands(fresh(roots)[0], [])];
    out.staleData = [attempt(() => gm.changeJoining(a, {joiningSteps: []})),
                     attempt(() => gm.changeDieChoiceMap(a, [])),
                     attempt(() => gm.changeSheetFilter(a, {ids: []})),
                     attempt(() => gm.setCommands(a, [])),
                     attempt(() => gm.changeArticleAttributes(a, {userData: {}})),
                     attempt(() => gm.changeProcess(a, "", false)),
                     attempt(() => gm.changeNodesProcess([{vertex: fresh(roots)[0], processId: "", forced: false},
                                                          {vertex: a, processId: "", forced: false}])),
                     attempt(() => gm.changeProcess(fresh(roots)[0], "no such process", true))];
    out.article = [gm.changeArticleAttributes(fresh(roots)[1], {userData: {n: 1}}),
                   zorv.node.articleAttributes(fresh(roots)[1])];

    const d = gm.createNode("undefined", "");
    const rootD = zorv.node.rootId(d);
    roots.push(rootD);
    const [ia, ib, ic, id] = fresh(roots);
    step("injectNode d into b->a", gm.injectNode(ib, ia, id));
    out.deleteB = gm.deleteNode(fresh(roots)[1]);
    out.vertexCount = zorv.graph.vertices().length;
    out.cleared = [attempt(() => gm.clear()), zorv.graph.vertices().length, zorv.graph.userData()];
    return out;
}
"""


# add with the inputs that a script may give it: STEP text from a file, bytes that are no
# STEP text, damaged STEP text, and inputs the program cannot take.
ADD_MODULE = ATTEMPT + r"""
const gm = zorv.graphManipulator;
// A layered drawing of one layer with a square of the given size.
function square(size) {
    const corners = [[0, 0], [size, 0], [size, size], [0, size]];
    const segments = corners.map((p, i) => {
        const q = corners[(i + 1) % 4];
        return {serialization_version: 1, from: {entries: p}, to: {entries: q}, center: {entries: [0, 0]},
                radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1};
    });
    return {layers: [{name: "0", number: 0}], layeredPaths: [{first: 0, second: segments}],
            layerToLayeredPathDescriptors: [[0]]};
}
function step(path, id) {
    return {type: "assembly", content: {data: zorv.io.fs.readFile(path), id: id}};
}
export function run() {
    const out = {};
    out.undefined = gm.add([{type: "undefined", content: {}}]);
    out.empty = gm.add([]);
    out.capital = attempt(() => gm.add([{type: "Assembly", content: {data: new ArrayBuffer(0), id: "x"}}]));
    out.noContent = attempt(() => gm.add([{type: "undefined"}]));
    out.document = gm.add([{type: "documentGraph", content: {data: new ArrayBuffer(3), id: "doc"}}]);
    out.bad = gm.add([step("random.bin", "random"), step("damaged.step", "damaged"), step("empty.step", "empty")]);
    out.verticesBefore = zorv.graph.vertices().length;
    out.step = gm.add([step("named.step", "/data/parts/named.rev.stp"), {type: "undefined", content: {}},
                       step("unnamed.step", "/tmp/in/housing.rev3.step")]);
    out.vertices = zorv.graph.vertices().length;
    out.names = out.step.filter(r => r.status === "success").map(r => ({
        id: r.id, name: zorv.geo.assembly.name(zorv.node.inputAssembly(zorv.node.vertexFromRootId(
            zorv.node.rootId(r.vertices[0]))))}));
    // The import vertex's assembly walked with zorv.geo.assembly.
    const cover = gm.add([step("cover.step", "cover")])[0];
    const tree = zorv.node.inputAssembly(cover.vertices[0]);
    const nodes = zorv.geo.assembly.recursiveSubAssemblies(tree);
    const breps = nodes.map(n => zorv.geo.assembly.brep(n)).filter(b => b !== undefined);
    out.cover = {status: cover.status, instances: nodes.length - 1, placedSolids: breps.length,
                 solids: new Set(breps.map(b => b._referenceId)).size, volume: zorv.geo.util.volume(tree),
                 partVolumes: nodes.filter(n => zorv.geo.assembly.brep(n) !== undefined)
                                   .reduce((sum, n) => sum + zorv.geo.util.volume(n), 0)};
    // Written as STEP, read from disk and imported again; a deep instance found by its path.
    const written = zorv.io.fs.writeFile("cover-again.step", zorv.geo.assembly.createStep(tree));
    const again = gm.add([step("cover-again.step", "again")])[0];
    const treeAgain = zorv.node.inputAssembly(again.vertices[0]);
    const deep = nodes[nodes.length - 1];
    const path = zorv.geo.assembly.computePath(tree, deep);
    out.again = {written: written, status: again.status,
                 instances: zorv.geo.assembly.recursiveSubAssemblies(treeAgain).length - 1,
                 volume: zorv.geo.util.volume(treeAgain),
                 pathFound: zorv.geo.util.volume(zorv.geo.assembly.resolvePath(tree, path)) === zorv.geo.util.volume(deep)
                            && zorv.geo.assembly.name(zorv.geo.assembly.resolvePath(tree, path)) ===
                                   zorv.geo.assembly.name(deep)};
    out.layered = [[0.01, 0.1, "a"], [0.0101, 0.1, "b"], [1, 0.0005, "c"], [1, 0.001, "d"], [1, 10, "e"],
                   [1, 12, "f"], [1, 0.1, ""]].map(([thickness, tolerance, name]) => {
        const r = gm.add([{type: "layered", content: {data: square(10), thickness: thickness, tolerance: tolerance,
                                                      name: name, id: "layered " + name}}])[0];
        return {status: r.status, name: r.status !== "success" ? null : zorv.geo.assembly.name(
            zorv.node.inputAssembly(zorv.node.vertexFromRootId(zorv.node.rootId(r.vertices[0]))))};
    });
    out.noContour = gm.add([{type: "layered", content: {data: {layers: [], layeredPaths: [],
                                                                layerToLayeredPathDescriptors: []},
                                                          thickness: 1, tolerance: 0.1, name: "x", id: "empty"}}]);
    out.noTolerance = attempt(() => gm.add([{type: "layered", content: {data: square(1), thickness: 1, name: "",
                                                                        id: ""}}]));
    return out;
}
"""


def add_checks(check, zorvcli, shared):
    source = sample(shared, "step", "ender3_Support_tube.step")
    with open(source, "rb") as f:
        text = f.read()
    product = re.search(rb"PRODUCT \( '([^']*)'", text).group(1).decode()
    unnamed = re.sub(rb"PRODUCT \( '[^']*', '[^']*'", b"PRODUCT ( '', ''", text)
    cover_path = sample(shared, "step", "openamr_MMP.01.00.00.000_Cover_assembly.STEP")
    with open(cover_path, "rb") as f:
        cover = f.read()
    rng = random.Random(23)
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        for name, data in (("cover.step", cover), ("named.step", text), ("unnamed.step", unnamed), ("empty.step", b""),
                           ("random.bin", bytes(rng.randrange(256) for _ in range(4096))),
                           ("damaged.step", text[: len(text) // 3] + bytes(rng.randrange(256) for _ in range(512)))):
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        out, log = run_module(zorvcli, home, work, ADD_MODULE)
    undefined = {"id": "", "status": "unsupportedFormat", "vertices": []}
    check("undefined input", out["undefined"], [undefined])
    check("no input", out["empty"], [])
    check("type names are exact", out["capital"], {"error": conversion(
        "zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::InputContent<(zorv::InputType)0>, "
        "zorv::backend::InputContent<(zorv::InputType)1>, zorv::backend::InputContent<(zorv::InputType)2>, "
        "zorv::backend::InputContent<(zorv::InputType)3>, zorv::backend::InputContent<(zorv::InputType)4> > >",
        "add")})
    check("content is required", out["noContent"], out["capital"])
    check("document file", out["document"], [{"id": "doc", "status": "undefinedError", "vertices": []}])
    check("logged document file", "Document file cannot be read: no document signature" in log, True)
    check("bytes that are no usable STEP text", out["bad"],
          [{"id": i, "status": "undefinedError", "vertices": []} for i in ("random", "damaged", "empty")])
    check("nothing added by them", out["verticesBefore"], 0)
    results = out["step"]
    check("failures first", results[0], undefined)
    check("one result per input", sorted(r["id"] for r in results),
          ["", "/data/parts/named.rev.stp", "/tmp/in/housing.rev3.step"])
    for r in results[1:]:
        check(f"{r['id']}: one vertex", (r["status"], len(r["vertices"])), ("success", 1))
    check("two import vertices at least", out["vertices"] >= 2, True)
    # Every NEXT_ASSEMBLY_USAGE_OCCURRENCE is one placed instance; every MANIFOLD_SOLID_BREP one
    # solid, shared by the instances of its part. In this file every instance places a part.
    instances = len(re.findall(rb"NEXT_ASSEMBLY_USAGE_OCCURRENCE\s*\(", cover))
    solids = len(re.findall(rb"MANIFOLD_SOLID_BREP\s*\(", cover))
    got = out["cover"]
    check("cover assembly", (got["status"], got["instances"], got["placedSolids"], got["solids"]),
          ("success", instances, instances, solids))
    check("cover volume is the sum of its parts", got["volume"] > 0 and math.isclose(got["volume"], got["partVolumes"],
                                                                                  rel_tol=1e-9), True)
    again = out["again"]
    check("cover written and imported again", (again["written"], again["status"], again["instances"], again["pathFound"]),
          (True, "success", instances, True))
    check("cover volume after the second import", math.isclose(again["volume"], got["volume"], rel_tol=1e-6), True)
    check("layered inputs", out["layered"], [
        {"status": "undefinedError", "name": None}, {"status": "success", "name": "b"},
        {"status": "success", "name": "c"}, {"status": "success", "name": "d"}, {"status": "success", "name": "e"},
        {"status": "success", "name": "f"}, {"status": "success", "name": "unknown"}])
    for line, count in (("graphManipulator::add(): Invalid thickness. Expecting double > 0.01", 1),
                        ("graphManipulator::add(): Invalid tolerance. Expecting double > 0.001. Using min. value.", 1),
                        ("graphManipulator::add(): Invalid tolerance. Expecting double <= 10. Using max. value.", 1),
                        ("graphManipulator.add(): Layered is invalid.", 1)):
        check(f"logged {line!r}", log.count(line), count)
    check("layered without a contour", out["noContour"], [{"id": "empty", "status": "undefinedError", "vertices": []}])
    check("layered without tolerance", out["noTolerance"], out["capital"])
    check("assembly names", sorted((n["id"], n["name"]) for n in out["names"]),
          [("/data/parts/named.rev.stp", product), ("/tmp/in/housing.rev3.step", "housing")])


def dag(edges, count):
    graph = nx.DiGraph()
    graph.add_nodes_from(range(count))
    graph.add_edges_from(tuple(e) for e in edges)
    return graph


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, MODULE)

    history = out["history"]
    check("history at start", [history["initialSize"], history["undoFresh"]], [1, False])
    check("negative size", history["negative"], False)
    check("object as size", history["object"], {"error": conversion("int", "setMaxHistorySize")})
    check("size after refusals", history["sizeAfterRefusals"], 1)
    check("size 2", history["two"], True)
    check("undo and redo steps", history["steps"],
          [True, {"step": 1}, True, {"step": 2}, True, {"step": 1}, False, {"step": 1}, True, {"step": 2}, False])
    check("cleared history", history["clearHistory"], [True, False])
    check("no limit", history["unlimited"], [True, 0])
    for line in ("graphManipulator.undo(): Undo was not possible.", "graphManipulator.redo(): Redo was not possible.",
                 "graphManipulator.setMaxHistorySize(): Invalid size of -1. Size must be larger than 0"):
        check(f"logged {line!r}", line in log, True)

    check("created nodes", out["created"]["import"], [False, True])
    check("process of a created node", out["created"]["process"], ["manufacturing", "p1"])
    check("stale vertex object of a query", out["created"]["staleA"], {"error": "graph.sources(): Invalid vertex."})
    check("process type names are exact", out["badType"], {"error": conversion("zorv::ProcessType", "createNode")})

    # Vertex numbers in the arc lists are positions in the root list: a=0, b=1, c=2, d=3.
    expected = [("addArc b->a", True, [(1, 0)], 3), ("addArc c->b", True, [(1, 0), (2, 1)], 3),
                ("addArc self", False, [(1, 0), (2, 1)], 3), ("sources", 1, [(1, 0), (2, 1)], 3),
                ("deleteArc c->b", True, [(1, 0)], 3),
                ("injectNode d into b->a", True, [(3, 0), (1, 3)], 4)]
    steps = out["arcSteps"]
    for (name, value, edges, count), got in zip(expected, steps):
        check(f"{name}: result", (got["name"], got["value"]), (name, value))
        got_graph = dag([e for e in got["arcs"] if -1 not in e], count)
        check(f"{name}: same DAG", nx.utils.graphs_equal(got_graph, dag(edges, count)), True)
        check(f"{name}: acyclic", nx.is_directed_acyclic_graph(got_graph), True)
    check("all arc steps ran", len(steps), len(expected))
    check("deleteNode b", out["deleteB"], True)
    check("self arc logged", 'graphManipulator.addArc(): Couldn\'t add arc between "0" and "0".' in log, True)

    prefix = "graphManipulator."
    check("stale vertex objects", out["stale"], [{"error": prefix + m} for m in (
        "addArc(): Invalid vertexObject in source.", "addArc(): Invalid vertexObject in target.",
        "deleteArc(): Invalid vertexObject in source.", "deleteArc(): Invalid vertexObject in target.",
        "deleteNodes(): Invalid vertexObject.", "deleteNodes(): Invalid vertexObject.",
        "deleteReducibleComponent(): Invalid vertexObject.",
        "injectNode: Invalid vertexObject in source.", "injectNode: Invalid vertexObject in target.",
        "injectNode: Invalid vertexObject in injection.",
        "changeNodeUserData(): Invalid vertexObject.", "changeNodeUserData(): Invalid vertexObject.",
        "changeImportMultiplicity(): Invalid vertexObject.", "changeNodeThickness(): Invalid vertexObject.",
        "changeFlipSideUsage(): Invalid vertexObject.", "changeBendCorrectionFlag(): Invalid vertexObject.")])
    check("refused calls", out["refused"], [
        False, {"error": prefix + "changeImportMultiplicity(): multiplicity invalid. Expecting value >= 1"},
        {"error": prefix + "changeImportMultiplicities(): At least one multiplicity invalid. Excepting values >= 1."},
        {"error": conversion("zorv::backend::ApiReadonlyVector<zorv::backend::VertexWithMultiplicity>",
                             "changeImportMultiplicities")},
        False, {"error": prefix + "changeNodeThickness(): GraphNode not initial."},
        {"error": prefix + "changeFlipSideUsage(): Missing InitialGraphNodeAttributes."}, False])
    for line in ("graphManipulator.deleteNodes(): Error while deleting",
                 "graphManipulator.changeImportMultiplicity(): Undefined Error.",
                 "graphManipulator.changeNodeUserData(): Undefined Error.",
                 "graphManipulator.deleteReducibleComponent(): This function is deprecated.  "
                 "Use graphManipulator.deleteNode() instead."):
        check(f"logged {line!r}", line in log, True)
    check("node user data", out["userData"], [True, {"k": [1, "two"]}])
    check("data of another work-step type", out["otherType"], [False] * 4)
    for kind, function in (("joining", "changeJoining"), ("sheetBending", "changeDieChoiceMap"),
                           ("sheet", "changeSheetFilter"), ("transform", "setCommands")):
        line = f"graphManipulator.{function}(): Node is not of type {kind}"
        check(f"logged {line!r}", line in log, True)
    check("stale vertex objects of data and process edits", out["staleData"], [{"error": prefix + m} for m in (
        "changeJoining(): Invalid vertexObject.", "changeDieChoiceMap(): Invalid vertexId.",
        "changeSheetFilter(): Invalid vertexId.", "setCommands(): Vertex is invalid",
        "changeArticleAttributes(): Invalid vertexObject.", "changeProcess: Invalid vertexObject.",
        "changeProcess: Invalid vertexObject.")] +
        [{"error": "zorv.changeProcess: ProcessId is not allowed for this node."}])
    check("article attributes", out["article"], [True, {"userData": {"n": 1}}])
    check("import multiplicity", out["multiplicity"], True)
    check("vertices after deleting b", out["vertexCount"] < 4, True)
    check("clear", out["cleared"], ["undefined", 0, {}])
    if len(sys.argv) > 2:
        add_checks(check, zorvcli, sys.argv[2])
    check.finish("the graph manipulator answers through the program" + (" (with add)" if len(sys.argv) > 2 else ""))


if __name__ == "__main__":
    main()
