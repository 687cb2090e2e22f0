#!/usr/bin/env python3
"""Script arguments that are not what a function takes are refused through the program.

Every list parameter of the script API, given a number, a text or an object with a length,
throws the conversion error naming its list type, where an array of the same place is read
(the call then goes on to its own checks). A list inside an object argument (the holes of
an inner/outer polygon, the path of a polygon) is refused the same way. Vertex numbers,
root ids and descriptors that are not whole numbers within their range (NaN, an infinity,
1e308, a fraction, -1, a text) throw the conversion error of their type, and the graph is
the same after each refused call: vertex count, arcs, graph and node user data. A number
where a path or a handle is expected, no scenes to combine, and no points for a tour are
refused at the call.

Usage: strictarguments.py ZORVCLI TESTDATA_DIR
"""

import json
import os
import re
import sys
import tempfile

from fsscript import ATTEMPT, Checks, conversion, run_module, sample

HELPERS = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function seg(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function poly(c) { return {path: c.map((p, i) => seg(p, c[(i + 1) % c.length]))}; }
function line(p, q) { return {type: "line", content: {from: v(p), to: v(q)}}; }
const square = poly([[0, 0], [20, 0], [20, 20], [0, 20]]);
const hole = poly([[5, 5], [5, 15], [15, 15], [15, 5]]);
const layered = {layers: [{name: "contour", number: 1}, {name: "mark", number: 2}],
                 layeredPaths: [{first: 0, second: square.path}], layerToLayeredPathDescriptors: [[0], []]};
const emptyScene = () => zorv.geo.util.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
// The error of a call, or "read" when its arguments were read (whatever it did then).
function conversionOf(f) {
    const got = attempt(f);
    return got && typeof got === "object" && typeof got.error === "string" &&
           got.error.startsWith("Error converting script argument") ? got.error : "read";
}
"""

LISTS = HELPERS + r"""
export function run() {
    const g = zorv.geo.util, d = zorv.documentCreator, gm = zorv.graphManipulator;
    const scene = emptyScene();
    const rep = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep;
    const assembly = zorv.geo.assembly.fromIop({outerPolygon: square, innerPolygons: []}, 2, "plate");
    const vertex = {vertex: 0, documentGraph: ""};
    const query = {thickness: 2, bendAngle: 1, maxOpeningWidth: 20};
    const portrait = {orientation: "portrait"};
    const bin = {box: {lower: v([0, 0, 0]), upper: v([100, 100, 100])}, maxWeight: 5};
    // Each list parameter as a function of the value given in its place; the others valid.
    const calls = {
        "geo.assembly.setEntityColors": L => zorv.geo.assembly.setEntityColors(assembly, L, v([1, 0, 0])),
        "cam.bend.selectDieGroups options": L => zorv.cam.bend.selectDieGroups(L, [], [], [], query, 3),
        "cam.bend.selectDieGroups upperDieGroups": L => zorv.cam.bend.selectDieGroups([], L, [], [], query, 3),
        "cam.bend.selectDieGroups lowerDieGroups": L => zorv.cam.bend.selectDieGroups([], [], L, [], query, 3),
        "cam.bend.selectDieGroups dieGroupPriorities": L => zorv.cam.bend.selectDieGroups([], [], [], L, query, 3),
        "cam.bend.computeLowerDieAffectZones": L => zorv.cam.bend.computeLowerDieAffectZones(rep, L),
        "cam.bend.affectedSegments": L => zorv.cam.bend.affectedSegments(rep, L),
        "cam.laser.computeSegmentsTime": L => zorv.cam.laser.computeSegmentsTime(L, 833.3, 5000),
        "cam.laser.computePointsTime": L => zorv.cam.laser.computePointsTime(L, 833.3, 5000),
        "cam.util.twoDimRepFromLayered cuttingLayers": L => zorv.cam.util.twoDimRepFromLayered(layered, L, [], 0.001),
        "cam.util.twoDimRepFromLayered engravingLayers": L => zorv.cam.util.twoDimRepFromLayered(layered, [0], L, 0.001),
        "documentCreator.addRow": L => d.addRow(L),
        "documentCreator.renderIntoPdf": L => d.renderIntoPdf(L, portrait),
        "documentCreator.renderIntoHtml": L => d.renderIntoHtml(L, portrait),
        "graphManipulator.add": L => gm.add(L),
        "graphManipulator.changeImportMultiplicities": L => gm.changeImportMultiplicities(L),
        "graphManipulator.changeNodesUserData": L => gm.changeNodesUserData(L),
        "graphManipulator.changeDieChoiceMap": L => gm.changeDieChoiceMap(vertex, L),
        "graphManipulator.deleteNodes": L => gm.deleteNodes(L),
        "graphManipulator.changeNodesProcess": L => gm.changeNodesProcess(L),
        "graphManipulator.setCommands": L => gm.setCommands(vertex, L),
        "geo.util.addInnerOuterPolygonsToScene": L => g.addInnerOuterPolygonsToScene(scene, L, {}),
        "geo.util.addPolygonsToScene": L => g.addPolygonsToScene(scene, L, {}),
        "geo.util.addSegmentsToScene": L => g.addSegmentsToScene(scene, L, {}),
        "geo.util.addBendLinesToScene bendLines": L => g.addBendLinesToScene(scene, false, L, []),
        "geo.util.addBendLinesToScene objectDatas": L => g.addBendLinesToScene(scene, false, [], L),
        "geo.util.addLabelsToScene": L => g.addLabelsToScene(scene, L),
        "geo.util.combineScenes": L => g.combineScenes(L),
        "geo.util.pathLength": L => g.pathLength(L),
        "geo.util.layersToScene": L => g.layersToScene(layered, L, {}),
        "geo.util.addLayersToScene": L => g.addLayersToScene(scene, layered, L, {}),
        "geo.util.createIop": L => g.createIop(L),
        "geo.util.tsp": L => g.tsp(L),
        "geo.util.pathsIsomorphic lhs": L => g.pathsIsomorphic(L, [], 0.1),
        "geo.util.pathsIsomorphic rhs": L => g.pathsIsomorphic([], L, 0.1),
        "node.checkWorkStepAvailability": L => zorv.node.checkWorkStepAvailability(vertex, L),
        "cam.nest3.asyncNest": L => zorv.cam.nest3.asyncNest(bin, L, 100),
        "io.sql.execBoundQuery": L => zorv.io.sql.execBoundQuery("none", "SELECT ?", L),
        "tables.serialize": L => zorv.tables.serialize(L),
    };
    const out = {};
    for (const [name, call] of Object.entries(calls)) {
        out[name] = {array: conversionOf(() => call([])),
                     others: [7, "abc", {length: 3, 0: 1, 1: 2, 2: 3}, null].map(x => conversionOf(() => call(x)))};
    }
    // Lists inside an object argument.
    const iop = {outerPolygon: square, innerPolygons: [hole]};
    out.members = {
        holes: [conversionOf(() => g.volume(iop)), conversionOf(() => g.volume({outerPolygon: square, innerPolygons: 7})),
                conversionOf(() => g.volume({outerPolygon: square, innerPolygons: {0: hole, length: 1}}))],
        area: [g.volume(iop), g.volume({outerPolygon: square, innerPolygons: []})],
        path: [conversionOf(() => g.circumference({path: 20})), conversionOf(() => g.circumference(square))],
        entries: [conversionOf(() => g.tsp([{entries: 7}, v([1, 1])])), conversionOf(() => g.tsp([v([0, 0]), v([1, 1])]))],
    };
    // A number where a path or a handle is expected, and calls that would make an empty stand-in.
    out.standIns = [attempt(() => g.pathLength(-1)), attempt(() => g.boundingBox2d(NaN)),
                    attempt(() => g.combineScenes(NaN)), attempt(() => g.combineScenes([])), attempt(() => g.tsp(NaN)),
                    g.pathLength([line([0, 0], [3, 4])]), g.tsp([v([0, 0]), v([3, 0]), v([1, 0])])];
    return out;
}
"""

# A graph of two imports; then each call with each bad number, then the valid calls.
NUMBERS = HELPERS + r"""
const BAD = [NaN, Infinity, -Infinity, 1e308, 0.5, 4294967296, "", "x", true, null];
function state() {
    const g = zorv.graph;
    return {vertices: g.vertices().length, arcs: g.vertices().map(v => zorv.graph.targets(v).length),
            userData: g.userData(), nodeUserData: g.vertices().map(v => zorv.node.userData(v)),
            multiplicities: g.vertices().map(v => zorv.node.importMultiplicity(v))};
}
export function run() {
    const gm = zorv.graphManipulator, n = zorv.cam.nest2, g = zorv.geo.util;
    const added = gm.add([{type: "assembly", content: {data: zorv.io.fs.readFile("bracket.step"), id: "bracket"}},
                          {type: "assembly", content: {data: zorv.io.fs.readFile("tube.step"), id: "tube"}}]);
    const key = zorv.graph.vertices()[0].documentGraph;
    const vertex = b => ({documentGraph: key, vertex: b});
    // A change makes a new graph value: its vertices have a new key.
    const current = i => zorv.graph.vertices()[i];
    const rootId = zorv.node.rootId(zorv.graph.vertices()[1]);
    const nesting = zorv.util.getFutureResult(n.asyncNest(
        {parts: [{iop: {outerPolygon: square, innerPolygons: []}, minCount: 1, maxCount: 2, fixedRotations: []}],
         targetBoundary: poly([[0, 0], [100, 0], [100, 60], [0, 60]]), nestingDistance: 1},
        {timeout: 300, numRelevantNestings: 0}));
    const rep = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep;
    const before = state();
    const calls = {
        deleteNode: b => gm.deleteNode(vertex(b)),
        addArc: b => gm.addArc(vertex(b), zorv.graph.vertices()[1]),
        changeNodeUserData: b => gm.changeNodeUserData(vertex(b), {written: true}),
        changeImportMultiplicity: b => gm.changeImportMultiplicity(vertex(b), 5),
        vertexFromRootId: b => zorv.node.vertexFromRootId({graphNodeRootId: b}),
        nesting: b => n.nesting(nesting, b),
        nestingMultiplicity: b => n.nestingMultiplicity(nesting, b),
        partIop: b => n.partIop(nesting, b),
        bendDescriptor: b => zorv.cam.bend.computeLowerDieAffectZones(rep, [{bendDescriptor: b, affectDistance: 1}]),
        isLayerEmpty: b => g.isLayerEmpty(layered, b),
        layerPaths: b => g.layerPaths(layered, b),
        layersToScene: b => g.layersToScene(layered, [b], {}),
        cuttingLayers: b => zorv.cam.util.twoDimRepFromLayered(layered, [b], [], 0.001),
    };
    const out = {added: added.map(a => a.status), refused: {}};
    for (const [name, call] of Object.entries(calls))
        out.refused[name] = BAD.map(b => attempt(() => call(b)));
    // Below the range of a vertex number and a root id; a layer descriptor of -1 names no layer.
    out.negative = ["deleteNode", "addArc", "vertexFromRootId", "isLayerEmpty"].map(name => attempt(() => calls[name](-1)));
    out.unchanged = JSON.stringify(state()) === JSON.stringify(before);
    out.before = before;
    // The valid calls of the same functions.
    out.valid = {
        vertexFromRootId: zorv.node.vertexFromRootId(rootId).vertex,
        nesting: n.nesting(nesting, 0).length > 0, nestingMultiplicity: n.nestingMultiplicity(nesting, 0),
        partIop: n.partIop(nesting, 0).innerPolygons.length,
        isLayerEmpty: [g.isLayerEmpty(layered, 0), g.isLayerEmpty(layered, 1)],
        layerPaths: g.layerPaths(layered, 0).length,
        changeNodeUserData: gm.changeNodeUserData(current(1), {written: true}),
        changeImportMultiplicity: gm.changeImportMultiplicity(current(0), 5),
    };
    out.afterValid = state();
    out.deleteNode = gm.deleteNode(zorv.graph.vertices()[0]);
    out.afterDelete = zorv.graph.vertices().length;
    return out;
}
"""

EMPTY_LIST_REFUSED = {"geo.util.createIop"}
LIST_TYPE = re.compile(r'Error converting script argument of type (\S.*) for function "(\w+)"$')


def check_lists(check, zorvcli, home, work):
    out, _ = run_module(zorvcli, home, work, LISTS)
    for name, got in out.items():
        if name in ("members", "standIns"):
            continue
        function = name.split(" ")[0].rsplit(".", 1)[1]
        # An array reads (the empty one makes no contour of createIop: refused as the others
        # are); every other value fails with the same error, naming a list type.
        if name in EMPTY_LIST_REFUSED:
            check(f"{name}: the empty array is refused", got["array"], got["others"][0])
        else:
            check(f"{name}: an array is read", got["array"], "read")
        errors = set(got["others"])
        check(f"{name}: each value that is no array fails alike", len(errors), 1)
        match = LIST_TYPE.match(got["others"][0])
        check(f"{name}: the error is the conversion error of the function", bool(match) and match.group(2), function)
        list_type = match.group(1) if match else ""
        check(f"{name}: the type is a list type ({list_type})",
              bool(re.search(r"ApiReadonlyVector|vector|QList|Readonly", list_type)), True)

    members = out["members"]
    iop_error = conversion("zorv::backend::ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, "
                           "std::shared_ptr<vngeo::d3::Assembly const> >", "volume")
    check("holes no array", members["holes"], ["read", iop_error, iop_error])
    # The holes count: 20 x 20 less 10 x 10.
    check("area with and without the hole", members["area"], [300, 400])
    check("path no array", members["path"], [conversion("vngeo::d2::Polygon", "circumference"), "read"])
    check("entries no array", members["entries"],
          [conversion("zorv::backend::ApiReadonlyVector<vngeo::Point<double, 2ul> >", "tsp"), "read"])

    segments = "zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, " \
               "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >"
    check("stand-ins refused", out["standIns"][:5], [
        {"error": conversion(segments, "pathLength")},
        {"error": conversion("zorv::backend::ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, "
                             "vngeo::d2::Layered, zorv::backend::ApiReadonlyVector<vngeo::d2::InnerOuterPolygon> >",
                             "boundingBox2d")},
        {"error": conversion("zorv::backend::ApiReadonlyVector<std::shared_ptr<vngeo::d2::Scene const> >",
                             "combineScenes")},
        {"error": "geo.util.combineScenes(): No scene to combine"},
        {"error": conversion("zorv::backend::ApiReadonlyVector<vngeo::Point<double, 2ul> >", "tsp")}])
    check("valid path length and tour", (out["standIns"][5], sorted(out["standIns"][6])), (5, [0, 1, 2]))


def check_numbers(check, zorvcli, data, home, work):
    for name, path in (("bracket.step", ("step", "ender3_E_motor_bracket.step")),
                       ("tube.step", ("step", "ender3_Support_tube.step"))):
        with open(sample(data, *path), "rb") as source, open(os.path.join(work, name), "wb") as target:
            target.write(source.read())
    out, _ = run_module(zorvcli, home, work, NUMBERS)
    check("imports", out["added"], ["success", "success"])
    vertex = conversion("zorv::backend::VertexObject", "{}")
    expected = {
        "deleteNode": vertex.format("deleteNode"), "addArc": vertex.format("addArc"),
        "changeNodeUserData": vertex.format("changeNodeUserData"),
        "changeImportMultiplicity": vertex.format("changeImportMultiplicity"),
        "vertexFromRootId": conversion("zorv::api::GraphNodeRootIdObject", "vertexFromRootId"),
        # zorv.cam.nest2 names its types in their mangled form.
        "nesting": conversion("int", "nesting"), "nestingMultiplicity": conversion("int", "nestingMultiplicity"),
        "partIop": conversion("int", "partIop"),
        "bendDescriptor": conversion("zorv::backend::ApiReadonlyVector<zorv::backend::BendDieAffectDistanceEntry>",
                                     "computeLowerDieAffectZones"),
        "isLayerEmpty": conversion("int", "isLayerEmpty"), "layerPaths": conversion("int", "layerPaths"),
        "layersToScene": conversion("zorv::backend::ApiReadonlyVector<int>", "layersToScene"),
        "cuttingLayers": conversion("zorv::backend::ApiReadonlyVector<int>", "twoDimRepFromLayered"),
    }
    for name, text in expected.items():
        got = out["refused"][name]
        check(f"{name}: every bad number refused", [g.get("error") if isinstance(g, dict) else g for g in got],
              [text] * len(got))
    check("below the range", [g.get("error") if isinstance(g, dict) else g for g in out["negative"]],
          [expected["deleteNode"], expected["addArc"], expected["vertexFromRootId"],
           "geo.util.isLayerEmptyImpl():  Invalid layer descriptor submitted"])
    check("graph unchanged after the refused calls", out["unchanged"], True)
    check("two vertices, no arcs, no node user data", (out["before"]["vertices"], out["before"]["arcs"]), (2, [0, 0]))
    valid = out["valid"]
    check("root id of the second vertex", valid["vertexFromRootId"], 1)
    check("nesting read", (valid["nesting"], valid["nestingMultiplicity"], valid["partIop"]), (True, 1, 0))
    check("layers", (valid["isLayerEmpty"], valid["layerPaths"]), ([False, True], 1))
    check("valid changes", (valid["changeNodeUserData"], valid["changeImportMultiplicity"]), (True, True))
    after = out["afterValid"]
    check("the valid changes took effect", (after["nodeUserData"][1], after["multiplicities"][0]), ({"written": True}, 5))
    check("a valid delete", (out["deleteNode"], out["afterDelete"]), (True, 1))


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        check_lists(check, zorvcli, home, work)
        check_numbers(check, zorvcli, data, home, work)
    check.finish("strict arguments: all checks passed")


if __name__ == "__main__":
    main()
