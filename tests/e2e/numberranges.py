#!/usr/bin/env python3
"""Numbers and texts out of range inside otherwise valid calls, through the program.

One table: for each function, the valid call and the same call with each bad value of
one parameter, with the error text it must give. A graph holding the motor bracket and
the cover assembly (13 vertices) must be unchanged by every refused call: its vertex
count, every node's user data and the joining steps of its joining node.

A thin but valid solid (depth 1e-3) goes through every function that takes an assembly;
its volume and its box are checked against the plate's own measures.

Usage: numberranges.py ZORVCLI SAMPLE_DATA_DIR
"""

import math
import sys

from fsscript import ATTEMPT, Checks, SampleRun, conversion

LARGEST = 100000000  # the longest length of the model, in the messages as written

# The module's helpers: the graph's state, one attempted call, a flat plate, a nesting.
HELPERS = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function seg(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function rect(w, h) {
    const c = [[0, 0], [w, 0], [w, h], [0, h]];
    return {path: c.map((p, i) => seg(p, c[(i + 1) % 4]))};
}
const plate = {outerPolygon: rect(10, 5), innerPolygons: []};
const gm = zorv.graphManipulator;
const byType = type => zorv.graph.vertices().find(x => zorv.node.workStepType(x) === type);
// The initial vertex of the type (the one whose thickness may change), wherever it lies.
const initialByType = type => zorv.graph.vertices().find(x => zorv.node.workStepType(x) === type && zorv.node.isInitial(x));
function state() {
    const vertices = zorv.graph.vertices();
    return {vertices: vertices.length, userData: vertices.map(x => zorv.node.userData(x)),
            joiningSteps: zorv.node.joining(byType("joining")).joiningSteps};
}
const quick = {timeout: 300, numRelevantNestings: 0};
function nestInput(minCount, maxCount, rotations) {
    return {parts: [{iop: plate, minCount, maxCount, fixedRotations: rotations}], targetBoundary: rect(100, 60),
            nestingDistance: 1};
}
const lines = rect(10, 5).path.map(x => ({type: "line", content: {from: x.from, to: x.to}}));
const drawing = {layers: [{name: "0", number: 0}],
                 layeredPaths: [{first: 0, second: rect(10, 5).path.map(x => Object.assign({serialization_version: 1}, x))}],
                 layerToLayeredPathDescriptors: [[0]]};
const bin = {box: {lower: v([0, 0, 0]), upper: v([60, 40, 30])}, maxWeight: 30};
const lstParameters = {programName: "P", lttIdentifier: "X1-015-LS-N2S-30-2", sheetThickness: 1.5, sheetMaterial: "1.4301",
                       measureSheet: false, loadingSystem: "manual", evaporate: "none", measuringCorner: "lowerLeft",
                       sheetMetalStop: "lowerRight"};
"""

MODULE = HELPERS + r"""
export function run() {
    gm.add([{type: "assembly", content: {data: zorv.io.fs.readFile("BRACKET"), id: "bracket"}},
            {type: "assembly", content: {data: zorv.io.fs.readFile("COVER"), id: "cover"}}]);
    const bent = () => byType("sheetBending");
    const rep = zorv.node.twoDimRep(bent());
    const steps = state().joiningSteps;
    const nesting = zorv.util.getFutureResult(zorv.cam.nest2.asyncNest(nestInput(1, 2, []), quick));
    const rows = ROWS;
    const out = {initial: state(), rows: []};
    for (const row of rows) {
        out.rows.push(row.values.map(x => {
            const before = state();
            const value = attempt(() => row.call(x));
            return {value: value, unchanged: JSON.stringify(state()) === JSON.stringify(before)};
        }));
    }
    return out;
}
"""

# Each row: (name, the call of x in the module, the valid value, what the valid call gives
# as a predicate on its result, [(bad value, expected error text)]). Values are JavaScript.
NAN, INF = "NaN", "Infinity"


def finite(prefix, name, value, lower, upper=LARGEST):
    bound = f" and at most {upper}" if upper is not None else ""
    return f"{prefix}(): {name} must be a finite number {lower}{bound}, not {value}"


def whole(prefix, name, value, upper):
    return f"{prefix}(): {name} must be a whole number from 0 to {upper}, not {value}"


def digits(prefix, name, value):
    return whole(prefix, name, value, 1074)


def or_integer(text, function, type_name="int"):
    """A number that is no whole number in an integer's range: refused either by its range or,
    where the argument's conversion refuses such numbers for every integer, as no integer
    (the packing's time limit)."""
    return (text, conversion(type_name, function))


def laser(function, name, value):
    return finite(f"cam.laser.{function}", name, value, "above 0")


def depth(value):
    return finite("geo.assembly.fromIop", "|depth|", value, "above 0")


def font(function, value):
    return finite(f"node.{function}", "fontSize", value, "above 0", 1200)


def distance(function, value):
    return finite(f"cam.bend.{function}", "affectDistance", value, "of at least 0")


PLACEMENT = ("geo.assembly.setCoordinateSystem(): coordinateSystem must place a solid: a finite origin of "
             "coordinates at most 1e8 in size and a unitary matrix")
SEGMENTS = ("zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, "
            "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >")
TEN_MB = '"p".repeat(10 * 1024 * 1024)'
SHOWN_ID = "p" * 64 + "..."


def is_handle(value):
    return isinstance(value, dict) and value.get("_referenceId", -1) >= 0


def is_vertex(value):
    return isinstance(value, dict) and value.get("vertex", 4294967295) != 4294967295


def added(value):
    return isinstance(value, dict) and value.get("status") == "success" and len(value["vertices"]) == 1


def scenes(value):
    return isinstance(value, list) and len(value) > 0 and all(is_handle(s["scene"]) for s in value)


def ROWS():
    create = lambda fn: [(NAN, conversion("QString", fn)), ("-1", conversion("QString", fn)),
                         ("{}", conversion("QString", fn))]
    with_process = "addConstAssemblyWithProcess"
    lst = conversion("zorv::cam::sheet::LstCreationParameters", "createLst")
    nest = conversion("zorv::cam::NestorInput", "asyncNest")
    entries = lambda fn: conversion("zorv::backend::ApiReadonlyVector<zorv::backend::BendDieAffectDistanceEntry>", fn)
    area = lambda value: finite("cam.nest2.netVolumeNestedParts", "innerContourAreaThreshold", value, "of at least 0")
    no_bytes = conversion("QByteArray", "createLayered")
    no_box = "geo.util.boundingBox2d(): The geometric object holds no segment and so has no bounding box"
    joining = conversion("zorv::cam::joining::Joining", "changeJoining")
    return [
        ("fromIop depth", 'zorv.geo.assembly.fromIop(plate, x, "plate")', "2", is_handle,
         [("0", depth(0)), (NAN, depth("nan")), (INF, depth("inf")), ("1e308", depth("1e+308")),
          ("-1e9", depth(1000000000)), ('"five"', conversion("double", "fromIop")),
          ("1e-5", "geo.assembly.fromIop(): The contour swept by 1e-05 gives no solid")]),
        ("fromIop of a contour without area", "zorv.geo.assembly.fromIop(x, 2, \"line\")",
         "plate", is_handle,
         [("{outerPolygon: {path: [seg([0, 0], [10, 0]), seg([10, 0], [0, 0])]}, innerPolygons: []}",
           "geo.assembly.fromIop(): Area construction failed: loop finding: the loop through (5, 0) encloses no area")]),
        ("changeJoining joiningSteps", "gm.changeJoining(byType(\"joining\"), {joiningSteps: x})", "steps",
         lambda value: value is True,
         [(NAN, joining), (INF, joining), ("-1", joining), ("1e308", joining), ('""', joining), ('"7"', joining)]),
        ("createNode processId", 'gm.createNode("manufacturing", x)', '"laserSheetCuttingId"', is_vertex,
         create("createNode")),
        ("createImportNode processId", 'gm.createImportNode("externalPart", x)', '"externalPartId"', is_vertex,
         create("createImportNode")),
        ("createNode of a node without process", 'gm.createNode("undefined", x)', '""', is_vertex, []),
        # Neither the type nor the id is compared with the other: the empty id is one that no
        # table holds.
        ("createNode of the empty id with a process type", 'gm.createNode("userDefinedMachining", x)', '""',
         is_vertex, []),
        ("createImportNode of the empty id", 'gm.createImportNode("externalPart", x)', '""', is_vertex, []),
        # Ids that no process table holds are kept for created nodes (tables may come later).
        ("createNode of an id no table holds", 'gm.createNode("manufacturing", x)', '"noSuchProcess"', is_vertex, []),
        ("createImportNode of the same id", 'gm.createImportNode("externalPart", x)', '"noSuchProcess"', is_vertex,
         []),
        ("createNode of a 10 MB id", 'gm.createNode("manufacturing", x)', TEN_MB, is_vertex, []),
        (f"{with_process} processId", f'gm.{with_process}(zorv.geo.assembly.fromIop(plate, 2, "p"), "sheetCutting", x)',
         '"laserSheetCuttingId"', added,
         [(NAN, conversion("QString", with_process)), ("-1", conversion("QString", with_process)),
          ('""', f'graphManipulator.{with_process}(): No process type found for id ""'),
          ('"noSuchProcess"', f'graphManipulator.{with_process}(): No process type found for id "noSuchProcess"'),
          (TEN_MB, f'graphManipulator.{with_process}(): No process type found for id "{SHOWN_ID}"')]),
        ("bendMeasurementScenes fontSize", "zorv.node.bendMeasurementScenes(bent(), x)", "30", scenes,
         [(NAN, font("bendMeasurementScenes", "nan")), ("-1", font("bendMeasurementScenes", -1)),
          ("0", font("bendMeasurementScenes", 0)), ("1e308", font("bendMeasurementScenes", "1e+308")),
          ('""', conversion("double", "bendMeasurementScenes")), ("1201", font("bendMeasurementScenes", 1201))]),
        ("asyncBendMeasurementScenes fontSize", "zorv.node.asyncBendMeasurementScenes(bent(), x)", "30", is_handle,
         [(NAN, font("asyncBendMeasurementScenes", "nan")), ("1e308", font("asyncBendMeasurementScenes", "1e+308"))]),
        ("computeLowerDieAffectZones affectDistance",
         "zorv.cam.bend.computeLowerDieAffectZones(rep, [{bendDescriptor: 0, affectDistance: x}])", "1",
         lambda value: isinstance(value, list) and len(value) == 1,
         [(NAN, distance("computeLowerDieAffectZones", "nan")), ("-1", distance("computeLowerDieAffectZones", -1)),
          (INF, distance("computeLowerDieAffectZones", "inf")),
          ("1e308", distance("computeLowerDieAffectZones", "1e+308")),
          # A text or a boolean is no distance (nor is a text a descriptor, below).
          ('""', entries("computeLowerDieAffectZones")), ("true", entries("computeLowerDieAffectZones"))]),
        ("computeLowerDieAffectZones bendDescriptor",
         "zorv.cam.bend.computeLowerDieAffectZones(rep, [{bendDescriptor: x, affectDistance: 1}])", "0",
         lambda value: isinstance(value, list) and len(value) == 1,
         [('""', entries("computeLowerDieAffectZones")), ("false", entries("computeLowerDieAffectZones"))]),
        ("affectedSegments affectDistance",
         "zorv.cam.bend.affectedSegments(rep, [{bendDescriptor: 0, affectDistance: x}])", "1",
         lambda value: isinstance(value, list),
         [(NAN, distance("affectedSegments", "nan")), ("-1", distance("affectedSegments", -1)),
          ("1e308", distance("affectedSegments", "1e+308")), ('""', entries("affectedSegments"))]),
        ("createLst sheetThickness",
         "zorv.cam.util.createLst(nesting, Object.assign({}, lstParameters, {sheetThickness: x}))", "1.5",
         lambda value: isinstance(value, str) and len(value) > 0,
         [("1e308", lst), ("1e9", lst), (NAN, lst), (INF, lst), ("-1", lst), ("0", lst)]),
        ("asyncNest minCount", "zorv.cam.nest2.asyncNest(nestInput(x, 2, []), quick)", "1", is_handle,
         [("-1", nest), (NAN, nest), (INF, nest), ("1e308", nest), ("2.5", nest), ("5", nest), ('""', nest)]),
        ("asyncNest maxCount", "zorv.cam.nest2.asyncNest(nestInput(0, x, []), quick)", "2", is_handle,
         [("-1", nest), (NAN, nest), (INF, nest), ("1e308", nest), ('""', nest)]),
        ("asyncNest fixedRotations", "zorv.cam.nest2.asyncNest(nestInput(1, 2, [x]), quick)", "90", is_handle,
         [(NAN, nest), ("1e308", nest), ("-400", nest), ('""', nest)]),
        ("asyncNest nestingDistance",
         "zorv.cam.nest2.asyncNest(Object.assign(nestInput(1, 2, []), {nestingDistance: x}), quick)", "1", is_handle,
         [("-1", nest), (INF, nest), ("1e9", nest), ("1e308", nest), ('""', nest)]),
        ("toNumberString digits", "zorv.util.toNumberString(1, x)", "2", lambda value: value == "1.00",
         [("1e10", or_integer(digits("util.toNumberString", "digits", 10000000000), "toNumberString")),
          ("2147483647", digits("util.toNumberString", "digits", 2147483647)),
          (NAN, or_integer(digits("util.toNumberString", "digits", "nan"), "toNumberString")),
          ("-1", digits("util.toNumberString", "digits", -1)), ("1075", digits("util.toNumberString", "digits", 1075)),
          ("2.5", or_integer(digits("util.toNumberString", "digits", 2.5), "toNumberString"))]),
        ("toCurrencyString digits", "zorv.util.toCurrencyString(1, x)", "2", lambda value: isinstance(value, str),
         [("1e10", or_integer(digits("util.toCurrencyString", "digits", 10000000000), "toCurrencyString")),
          ("-1", digits("util.toCurrencyString", "digits", -1))]),
        ("floatToString precision", 'zorv.locale.floatToString(1, "de_DE", x)', "2", lambda value: value == "1,00",
         [("1e10", or_integer(digits("locale.floatToString", "precision", 10000000000), "floatToString")),
          ("-1", digits("locale.floatToString", "precision", -1))]),
        ("computeContourTime vMax", "zorv.cam.laser.computeContourTime(rect(10, 5), x, 5000)", "833.3",
         lambda value: isinstance(value, float) and value > 0,
         [(NAN, laser("computeContourTime", "vMax", "nan")), ("0", laser("computeContourTime", "vMax", 0)),
          ("-1", laser("computeContourTime", "vMax", -1)), ("1e308", laser("computeContourTime", "vMax", "1e+308"))]),
        ("computeSegmentsTime aMax", "zorv.cam.laser.computeSegmentsTime(lines, 833.3, x)", "5000",
         lambda value: isinstance(value, float) and value > 0,
         [(NAN, laser("computeSegmentsTime", "aMax", "nan")), ("-1", laser("computeSegmentsTime", "aMax", -1))]),
        ("computePointsTime vMax", "zorv.cam.laser.computePointsTime([v([0, 0]), v([10, 0])], x, 5000)", "833.3",
         lambda value: isinstance(value, float) and value > 0, [("0", laser("computePointsTime", "vMax", 0))]),
        ("pathsIsomorphic tol", "zorv.geo.util.pathsIsomorphic([lines], [lines], x)", "0.01", lambda value: value is True,
         [("-1", finite("geo.util.pathsIsomorphic", "tol", -1, "of at least 0")),
          (NAN, finite("geo.util.pathsIsomorphic", "tol", "nan", "of at least 0"))]),
        ("twoDimRepFromLayered tolerance", "zorv.cam.util.twoDimRepFromLayered(drawing, [0], [], x)", "0.001",
         lambda value: value.get("type") == "success",
         [(NAN, finite("cam.util.twoDimRepFromLayered", "tolerance", "nan", "above 0")),
          ("0", finite("cam.util.twoDimRepFromLayered", "tolerance", 0, "above 0"))]),
        ("netVolumeNestedParts innerContourAreaThreshold", "zorv.cam.nest2.netVolumeNestedParts(nesting, 0, x)", "0",
         lambda value: value == 100,
         [(NAN, area("nan")), (INF, area("inf")), ("-1", area(-1)), ("2 ** 31", area(2147483648)),
          ("2 ** 53", area(9007199254740992)), ("1e308", area("1e+308"))]),
        ("netVolumeNestedParts of a threshold above every hole", "zorv.cam.nest2.netVolumeNestedParts(nesting, 0, x)",
         "1e8", lambda value: value == 100, []),
        ("createLayered inputData", "zorv.geo.util.createLayered(x)", 'zorv.io.fs.readFile("FLAT")',
         lambda value: isinstance(value, dict) and len(value["layers"]) > 0,
         [(NAN, no_bytes), ("0", no_bytes), ('""', no_bytes), ("7", no_bytes), ("[]", no_bytes),
          ('"0\\nSECTION"', no_bytes)]),
        ("createIop segments", "zorv.geo.util.createIop(x)", "lines", lambda value: isinstance(value, dict),
         [("[]", conversion(SEGMENTS, "createIop"))]),
        ("boundingBox2d geometricObject", "zorv.geo.util.boundingBox2d(x)", "plate",
         lambda value: value == {"lower": {"entries": [0, 0]}, "upper": {"entries": [10, 5]}},
         [("[]", no_box)]),
        ("nest3 asyncNest timeLimitInMilliseconds",
         "zorv.cam.nest3.asyncNest(bin, [{assembly: zorv.geo.assembly.fromIop(plate, 2, \"p\"), multiplicity: 1, mass: 1}], x)",
         "200", is_handle,
         [("-1", whole("cam.nest3.asyncNest", "timeLimitInMilliseconds", -1, 2147483647)),
          (NAN, or_integer(whole("cam.nest3.asyncNest", "timeLimitInMilliseconds", "nan", 2147483647), "asyncNest"))]),
        ("setCoordinateSystem coordinateSystem",
         'zorv.geo.assembly.setCoordinateSystem(zorv.geo.assembly.fromIop(plate, 2, "p"), x)',
         "{origin: v([1, 2, 3]), unitaryMatrix: v([0, 1, 0, -1, 0, 0, 0, 0, 1])}", is_handle,
         [(f"{{origin: v([{bad}, 0, 0]), unitaryMatrix: v([1, 0, 0, 0, 1, 0, 0, 0, 1])}}", PLACEMENT)
          for bad in (NAN, "1e308")]
         + [(f"{{origin: v([0, 0, 0]), unitaryMatrix: v([{m}])}}", PLACEMENT)
            for m in ("0, 0, 0, 0, 0, 0, 0, 0, 0", "2, 0, 0, 0, 2, 0, 0, 0, 2", "NaN, 0, 0, 0, 1, 0, 0, 0, 1")]),
        ("setEntityColors color",
         'zorv.geo.assembly.setEntityColors(zorv.geo.assembly.fromIop(plate, 2, "p"), '
         '[{assemblyPath: {indices: []}, descriptor: {type: "face", content: {value: 0}}}], x)',
         "v([1, 0.5, 0])", is_handle,
         [(f"v([{bad}, 0, 0])", finite("geo.assembly.setEntityColors", "color component", text, "of at least 0", 1))
          for bad, text in ((NAN, "nan"), ("-1", -1), ("2", 2), ("1e308", "1e+308"))]),
        ("changeNodeThickness thickness", "gm.changeNodeThickness(initialByType(\"sheetCutting\"), x)", "2",
         lambda value: value is True,
         [(NAN, finite("graphManipulator.changeNodeThickness", "thickness", "nan", "above 0")),
          ("0", finite("graphManipulator.changeNodeThickness", "thickness", 0, "above 0")),
          ("1e308", finite("graphManipulator.changeNodeThickness", "thickness", "1e+308", "above 0"))]),
    ]


# Every function that takes an assembly, on a plate 10 x 5 and 1e-3 thin; each must answer.
THIN = HELPERS + r"""
export function run() {
    const a = zorv.geo.assembly;
    const thin = a.fromIop(plate, 1e-3, "thin");
    const brep = a.brep(thin);
    const camera = a.computeDefaultCamera(thin);
    const calls = {
        brep: () => brep._referenceId >= 0, subAssemblies: () => a.subAssemblies(thin).length,
        recursiveSubAssemblies: () => a.recursiveSubAssemblies(thin).length, name: () => a.name(thin),
        createStep: () => a.createStep(thin).byteLength > 0, gltf: () => a.gltf(thin).byteLength > 0,
        asyncGltf: () => zorv.util.getFutureResult(a.asyncGltf(thin)).byteLength > 0,
        resolvePath: () => a.name(a.resolvePath(thin, a.computePath(thin, thin))), computeDefaultCamera: () => camera !== undefined,
        coordinateSystem: () => a.coordinateSystem(thin) !== undefined,
        worldCoordinateSystem: () => a.worldCoordinateSystem(thin) !== undefined,
        setCoordinateSystem: () => a.name(a.setCoordinateSystem(thin, a.coordinateSystem(thin))),
        setEntityColors: () => a.name(a.setEntityColors(thin, [], v([1, 0, 0]))),
        createFileContent: () => a.createFileContent(thin, "step").byteLength > 0,
        renderIntoPng: () => a.renderIntoPng(thin, camera).byteLength > 0,
        asyncRenderIntoPng: () => zorv.util.getFutureResult(a.asyncRenderIntoPng(thin, camera)).byteLength > 0,
        addConstAssembly: () => gm.addConstAssembly(thin).status,
        addConstAssemblyWithProcess: () => gm.addConstAssemblyWithProcess(thin, "sheetCutting", "laserSheetCuttingId").status,
        isIsomorphic: () => zorv.geo.util.isIsomorphic(thin, thin),
        asyncShadow: () => zorv.util.getFutureResult(zorv.geo.util.asyncShadow(thin, camera)) !== undefined,
        boundingBox3d: () => zorv.geo.util.boundingBox3d(thin), volume: () => zorv.geo.util.volume(thin),
        toKey: () => zorv.util.toKey(thin).length > 0,
    };
    const out = {};
    for (const name of Object.keys(calls)) {
        out[name] = attempt(calls[name]);
    }
    return out;
}
"""


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    check = Checks()
    run = SampleRun(data, {"BRACKET": "openamr_MMP.03.00.00.003_Motor_bracket.STEP",
                           "COVER": "openamr_MMP.01.00.00.000_Cover_assembly.STEP",
                           "FLAT": "dxf/openamr_MMP.03.00.00.003_Motor_bracket_flat.DXF"})
    table = ROWS()
    rows = ",\n".join(
        "{call: x => %s, values: [%s]}" % (call, ", ".join([valid] + [bad for bad, _ in refused]))
        for _, call, valid, _, refused in table)
    # The joining row's valid value is the node's own sequence.
    out, log = run(zorvcli, MODULE.replace("ROWS", "[" + rows + "]"))
    check("graph of the two samples", out["initial"]["vertices"], 13)
    check("joining steps of the cover", len(out["initial"]["joiningSteps"]) > 0, True)
    for (name, _, valid, accepts, refused), results in zip(table, out["rows"]):
        check(f"{name}: the valid call {valid}", accepts(results[0]["value"]), True)
        for (bad, expected), result in zip(refused, results[1:]):
            texts = expected if isinstance(expected, tuple) else (expected,)
            if result["value"] not in [{"error": text} for text in texts]:
                check(f"{name} = {bad[:40]}: refused", result["value"], {"error": texts[0]})
            check(f"{name} = {bad[:40]}: graph unchanged", result["unchanged"], True)
    # Each unknown id of a created node is logged once, a long one cut.
    unknown = [line.split("] ", 3)[-1] for line in log.splitlines()
               if "No process type found for id" in line and "[warning]" in line]
    check("unknown process ids logged once each", unknown,
          [f'graphManipulator.createNode(): No process type found for id "{i}"; the node keeps the id'
           for i in ("", "noSuchProcess", SHOWN_ID)])

    thin, log = run(zorvcli, THIN)
    for name, value in thin.items():
        check(f"{name} of the thin plate answers", isinstance(value, dict) and "error" in value, False)
    check("volume of the thin plate", math.isclose(thin["volume"], 10 * 5 * 1e-3, rel_tol=1e-9), True)
    box = thin["boundingBox3d"]
    extents = [u - l for l, u in zip(box["lower"]["entries"], box["upper"]["entries"])]
    # The box is grown by the kit's tolerance on every side.
    check("box of the thin plate", [round(e - extents[2] + 1e-3, 6) for e in extents], [10.0, 5.0, 1e-3])
    check.finish("number ranges: every bad value refused, the graph unchanged; the thin plate answers")


if __name__ == "__main__":
    main()
