#!/usr/bin/env python3
"""zorv.cam.nest2 and zorv.cam.nest3 through the program, with threads and with --sync.

Nesting: rectangles, an L-shape, a part with a hole and a part turned only by 0 or 90
degrees go onto a 100 x 60 sheet at distance 1, and the script reads the result back with
every function. shapely places every part by its transformation and checks that it lies in
the sheet, keeps the distance to every other part and is placed as often as asked; the box
and the net areas are recomputed from the same polygons, and xmllint counts the placed
parts in the SVG drawing. Then the edge cases: conversion messages, closed-path tolerance,
descriptors out of bounds, bad handles, exact contour lookup, net areas of a square with a
hole, a part too large for the sheet (no nesting, and the log says why) and refused distances.

Far from the origin: a plate drawn by ezdxf at offsets beyond what the integer grid of its
sheet holds there is nested as at the origin (the placed outlines coincide, none overlaps,
the LST jobs are the same), with the search bounded by its generation counts (timeout 0)
so that the layouts do not depend on the clock; a sheet or a hole beyond the grid is
refused with its reason.

Packing: a sample STEP part imported through the graph is packed in copies, also as a
prism with its shadow; every package lies in the bin and the weights add up to the masses.
The part's shadows from its side and along its axis are the outlines of shapely's union of
its projected mesh triangles.

Usage: nestscript.py ZORVCLI TESTDATA_DIR
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile

from shapely.affinity import affine_transform
from shapely.geometry import Polygon
from shapely.ops import unary_union

import ezdxf

from fsscript import ATTEMPT, Checks, conversion, run_module, run_module_on_file, sample

REP = "std::shared_ptr<zorv::cam::TwoDimRepresentation const>"
INPUT_TYPE = "zorv::cam::NestorInput"
CONFIG_TYPE = "zorv::cam::NestorConfig"
BIN_TYPE = "zorv::cam::nest3::InputBin"
PARTS_TYPE = "zorv::backend::ApiReadonlyVector<zorv::backend::Nest3Part>"

HELPERS = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function seg(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function poly(c) { return {path: c.map((p, i) => seg(p, c[(i + 1) % c.length]))}; }
function rect(x0, y0, x1, y1) { return poly([[x0, y0], [x1, y0], [x1, y1], [x0, y1]]); }
function hole(x0, y0, x1, y1) { return poly([[x0, y0], [x0, y1], [x1, y1], [x1, y0]]); }
function part(outer, holes, minCount, maxCount, fixedRotations) {
    return {iop: {outerPolygon: outer, innerPolygons: holes}, minCount, maxCount, fixedRotations};
}
function text(buffer) { return String.fromCharCode(...new Uint8Array(buffer)); }
const emptyScene = () => zorv.geo.util.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
const quick = {timeout: 300, numRelevantNestings: 0};
"""

# The parts of the main nesting: (outline, holes, minCount, maxCount, fixedRotations).
PARTS = [
    ([(0, 0), (30, 0), (30, 20), (0, 20)], [], 1, 2, []),
    ([(0, 0), (15, 0), (15, 10), (0, 10)], [], 1, 3, []),
    ([(0, 0), (25, 0), (25, 8), (8, 8), (8, 20), (0, 20)], [], 1, 1, []),
    ([(0, 0), (20, 0), (20, 20), (0, 20)], [[(6, 6), (6, 14), (14, 14), (14, 6)]], 1, 1, []),
    ([(0, 0), (40, 0), (40, 8), (0, 8)], [], 1, 1, [0, 90]),
]
HOLE_AREA = 64

NEST2 = HELPERS + r"""
export function run() {
    const n = zorv.cam.nest2;
    const input = {parts: PARTS.map(p => part(poly(p[0]), p[1].map(poly), p[2], p[3], p[4])),
                   targetBoundary: rect(0, 0, 100, 60), nestingDistance: 1};
    const future = n.asyncNest(input, quick);
    const rep = zorv.util.getFutureResult(future);
    const out = {future};
    out.nestings = n.nestingDescriptors(rep);
    out.parts = n.partDescriptors(rep);
    out.iops = out.parts.map(d => n.partIop(rep, d));
    out.fromInput = input.parts.map(p => n.partDescriptorFromIop(rep, p.iop));
    out.fromOwn = out.iops.map(iop => n.partDescriptorFromIop(rep, iop));
    out.layouts = out.nestings.map(d => ({
        placed: n.nesting(rep, d), box: n.nestingBoundingBox(rep, d), boundary: n.nestingTargetBoundary(rep, d),
        multiplicity: n.nestingMultiplicity(rep, d), net: [0, HOLE_AREA + 1].map(t => n.netVolumeNestedParts(rep, d, t)),
        svg: text(zorv.geo.util.renderScene(n.addNestingToScene(emptyScene(), rep, d, {}), "svg", {}))}));
    return out;
}
""".replace("PARTS", json.dumps([[p[0], p[1], p[2], p[3], p[4]] for p in PARTS])).replace("HOLE_AREA", str(HOLE_AREA))

EDGES = HELPERS + r"""
function square(side) { return rect(0, 0, side, side); }
function input(parts, side, distance) { return {parts, targetBoundary: square(side), nestingDistance: distance}; }
function nested(i, c) { return zorv.util.getFutureResult(zorv.cam.nest2.asyncNest(i, c === undefined ? quick : c)); }
// The path of a square whose last corner misses the start by the gap.
function gapped(gap) {
    const c = [[0, 0], [20, 0], [20, 20], [gap, 0]];
    return {path: [seg(c[0], c[1]), seg(c[1], c[2]), seg(c[2], [0, 20]), seg([0, 20], c[3])]};
}
export function run() {
    const n = zorv.cam.nest2;
    const g = zorv.geo.util;
    const out = {};
    const one = [part(square(20), [], 1, 1, [])];
    out.inputs = [
        nested(input(one, 100, 1), {timeout: 300, numRelevantNestings: 1}) !== undefined,
        nested(input(one, 100, 1), [{timeout: 300, numRelevantNestings: 1}]) !== undefined,
        nested(input([], 100, 1)) === undefined,
        // Rotations that are no array are no list of rotations.
        attempt(() => n.asyncNest(input([part(square(20), [], 1, 1, 90)], 100, 1), quick)).error ===
            'Error converting script argument of type INPUT_TYPE for function "asyncNest"',
        nested(input([part(gapped(0.5e-4), [], 1, 1, [])], 100, 1)) !== undefined,
        nested(input([part(square(120), [], 1, 1, [])], 100, 1)) === undefined,
        nested(input(one, 100, 0)) !== undefined,
    ];
    const attemptNest = (i, c) => attempt(() => n.asyncNest(i, c));
    out.refused = [
        attemptNest(input(one, 100, 1), {timeout: 300}),
        attemptNest(input([part(gapped(2e-4), [], 1, 1, [])], 100, 1), quick),
        attemptNest(input([part({path: []}, [], 1, 1, [])], 100, 1), quick),
        attemptNest(input(one, 100, -1), quick),
        attemptNest(input(one, 100, Infinity), quick),
        attemptNest({parts: one}, quick),
        attemptNest(input(one, 100, -1), {}),
    ];

    // A 100 x 100 square with a 10 x 10 hole, unturned; and a part with two holes.
    const holed = nested(input([part(square(100), [hole(45, 45, 55, 55)], 1, 1, [0])], 200, 1));
    out.net = [0, 50, 200].map(t => n.netVolumeNestedParts(holed, 0, t));
    const twoHoles = nested(input([part(square(40), [hole(5, 5, 15, 15), hole(25, 25, 35, 35)], 1, 1, [0])], 100, 1));
    const iop = n.partIop(twoHoles, 0);
    const turned = {outerPolygon: {path: iop.outerPolygon.path.slice(1).concat(iop.outerPolygon.path.slice(0, 1))},
                    innerPolygons: iop.innerPolygons};
    const reordered = {outerPolygon: iop.outerPolygon, innerPolygons: iop.innerPolygons.slice().reverse()};
    out.lookups = [n.partDescriptorFromIop(twoHoles, iop), n.partDescriptorFromIop(twoHoles, turned),
                   n.partDescriptorFromIop(twoHoles, reordered)].map(d => d === undefined ? "undefined" : d);

    // A flat part made from a drawing: one contour, no nesting.
    const layered = {layers: [{name: "contour", number: 1}],
                     layeredPaths: [{first: 0, second: square(20).path}], layerToLayeredPathDescriptors: [[0]]};
    const flat = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep;
    const scene = emptyScene();
    const count = n.nestingDescriptors(holed).length;
    out.checks = [
        attempt(() => n.nestingDescriptors(flat)), attempt(() => n.partDescriptors(flat)),
        attempt(() => n.nestingMultiplicity(flat, 0)), attempt(() => n.partDescriptorFromTwoDimRep(flat, flat)),
        attempt(() => n.partDescriptorFromTwoDimRep(holed, holed)),
        attempt(() => n.partDescriptorFromTwoDimRep(holed, flat)),
        attempt(() => n.nesting(holed, -1)), attempt(() => n.nestingMultiplicity(holed, count)),
        attempt(() => n.nestingBoundingBox(holed, count)), attempt(() => n.addNestingToScene(scene, holed, -1, {})),
        attempt(() => n.partIop(holed, -1)), attempt(() => n.partIop(holed, 1)),
        attempt(() => n.nestingDescriptors({_type: flat._type, _referenceId: -1})),
        attempt(() => n.nestingMultiplicity(scene, 0)), attempt(() => n.nesting(holed, {})),
        attempt(() => n.netVolumeNestedParts(holed, 0, {})),
    ];
    const a = n.asyncNest(input(one, 100, 1), quick);
    const b = n.asyncNest(input(one, 100, 1), quick);
    out.ids = [a._referenceId !== b._referenceId, zorv.util.getFutureResult(a) !== undefined];
    out.profiled = [attempt(() => n.nestingMultiplicity(5, 0)), n.nestingMultiplicity(holed, 0)];
    return out;
}
""".replace("INPUT_TYPE", INPUT_TYPE)

NEST3 = ATTEMPT + r"""
function v(e) { return {entries: e}; }
export function run() {
    const added = zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("part.step"), id: "part"}}]);
    const assembly = zorv.node.inputAssembly(added[0].vertices[0]);
    const own = zorv.geo.util.boundingBox3d(assembly);
    const size = [0, 1, 2].map(i => own.upper.entries[i] - own.lower.entries[i]).sort((p, q) => q - p);
    const bin = {box: {lower: v([0, 0, 0]), upper: v([size[0] * 1.1, size[1] * 2.2, size[2] * 2.2])}, maxWeight: 5};
    const n = zorv.cam.nest3;
    const camera = {eye: v([0, 0, 1000]), center: v([0, 0, 0]), up: v([0, 1, 0])};
    const shadow = zorv.geo.util.asyncShadow(assembly, camera);
    const plain = n.asyncNest(bin, [{assembly, multiplicity: 6, mass: 1.5}], 200);
    const prism = n.asyncNest(bin, [{assembly, multiplicity: 6, mass: 1.5, prismBodyShadow: shadow, prismBodyCamera: camera}], 200);
    const heavy = n.asyncNest(bin, [{assembly, multiplicity: 1, mass: 1}, {assembly, multiplicity: 1, mass: 5.5}], 200);
    // The shadows of the part seen from its side and along its axis, beside the meshes of its
    // solids placed in the world.
    const views = [[[0, 0, 500], [0, 1, 0]], [[0, 500, 0], [0, 0, 1]]];
    const shadows = views.map(([eye, up]) => zorv.util.getFutureResult(zorv.geo.util.asyncShadow(
        assembly, {eye: v(eye), center: v([0, 0, 0]), up: v(up)})).path.map(s => s.from.entries));
    const meshes = zorv.geo.assembly.recursiveSubAssemblies(assembly)
        .filter(a => zorv.geo.assembly.brep(a) !== undefined).map(a => ({world: zorv.geo.assembly.worldCoordinateSystem(a),
                    mesh: JSON.parse(zorv.geo.brep.toPolyJson(zorv.geo.assembly.brep(a)))}));
    const read = future => zorv.util.getFutureResult(future).map(p => ({
        weight: p.weight, box: zorv.geo.util.boundingBox3d(p.assembly),
        bodies: zorv.geo.assembly.recursiveSubAssemblies(p.assembly).filter(a => zorv.geo.assembly.brep(a) !== undefined).length}));
    return {
        shadows, meshes,
        bin: bin.box.upper.entries, plain: read(plain), prism: read(prism), heavy: read(heavy),
        empty: read(n.asyncNest(bin, [], 200)), ids: plain._referenceId !== prism._referenceId,
        errors: [attempt(() => n.asyncNest(bin, [{assembly, multiplicity: 1, mass: 1}], undefined)),
                 attempt(() => n.asyncNest(5, {}, {})),
                 attempt(() => n.asyncNest(bin, [{assembly: {_type: assembly._type, _referenceId: -1}, multiplicity: 1, mass: 1}], 0)),
                 attempt(() => n.asyncNest(bin, [{assembly, multiplicity: 1, mass: 1, prismBodyShadow: plain}], 0)),
                 attempt(() => n.asyncNest({box: bin.box}, [{assembly, multiplicity: 1, mass: 1}], 0))],
    };
}
"""


# The plate: 100 x 50 mm with a 20 x 10 hole, drawn at these offsets along both axes. The
# offsets are whole, so every drawing holds the same plate exactly; from 4.7e7 mm on, its
# coordinates on the grid of a 1000 x 500 sheet (23 units a mm) would pass 2^30. The last
# stays within the 1e8 mm that a drawing may reach.
PLATE_OFFSETS = [0, 6e7, -9e7]
PLATE_SHEET = (1000, 500)
PLATE_DISTANCE = 10
LST_PARAMETERS = {"programName": "Plate", "lttIdentifier": "X1-015-LS-N2S-30-2", "sheetThickness": 1.5,
                  "sheetMaterial": "1.4301", "measureSheet": False, "loadingSystem": "manual", "evaporate": "none",
                  "measuringCorner": "lowerLeft", "sheetMetalStop": "lowerRight"}

FAR = HELPERS + r"""
// Bounded by the generation counts, not by a clock: the same input gives the same layouts.
const counted = {timeout: 0, numRelevantNestings: 0};
function nested(parts, sheet, distance) {
    return zorv.util.getFutureResult(zorv.cam.nest2.asyncNest({parts, targetBoundary: sheet, nestingDistance: distance}, counted));
}
function layouts(rep) {
    const n = zorv.cam.nest2;
    return rep === undefined ? "undefined" : n.nestingDescriptors(rep).map(d => n.nesting(rep, d));
}
export function run() {
    const c = zorv.cam.util;
    const plates = FILES.map(name => {
        const layered = zorv.geo.util.createLayered(zorv.io.fs.readFile(name));
        const iop = c.extractInnerOuterPolygons(c.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep)[0];
        const rep = nested([{iop, minCount: 5, maxCount: 5, fixedRotations: [0, 90]}], rect(0, 0, SHEET[0], SHEET[1]), DISTANCE);
        return {iop, layouts: layouts(rep), lst: rep === undefined ? "" : c.createLst(rep, PARAMETERS)};
    });
    // A 5 x 5 square twice on a 10 x 10 sheet, at the origin and half a kilometre away.
    const squares = [0, 500000].map(x => {
        const iop = {outerPolygon: rect(x, x, x + 5, x + 5), innerPolygons: []};
        return {iop, layouts: layouts(nested([{iop, minCount: 2, maxCount: 2, fixedRotations: []}], rect(0, 0, 10, 10), 0))};
    });
    const square = {outerPolygon: rect(0, 0, 5, 5), innerPolygons: []};
    const strayHole = {outerPolygon: rect(0, 0, 5, 5), innerPolygons: [hole(1e9, 1e9, 1e9 + 1, 1e9 + 1)]};
    const refused = [
        attempt(() => nested([{iop: square, minCount: 2, maxCount: 2, fixedRotations: []}], rect(1e9, 0, 1e9 + 10, 10), 0)),
        attempt(() => nested([{iop: strayHole, minCount: 2, maxCount: 2, fixedRotations: []}], rect(0, 0, 10, 10), 0)),
    ];
    return {plates, squares, refused};
}
"""


def point(value):
    return value["entries"]


def placed_polygon(iop, transformation):
    """The part's polygon with holes, mapped as the placement maps it (entries column-major)."""
    ring = lambda polygon: [tuple(point(s["from"])) for s in polygon["path"]]
    shape = Polygon(ring(iop["outerPolygon"]), [ring(h) for h in iop["innerPolygons"]])
    m = point(transformation["unitaryMatrix"])
    o = point(transformation["origin"])
    return affine_transform(shape, [m[0], m[2], m[1], m[3], o[0], o[1]])


def svg_paths(svg):
    run = subprocess.run(["xmllint", "--xpath", "count(//*[local-name()='path'][@fill-rule='evenodd'])", "-"],
                         input=svg.encode("utf-8"), capture_output=True)
    return run.stdout.decode().strip() if run.returncode == 0 else run.stderr.decode()


def check_nesting(check, label, out):
    check(f"{label}: a future handle", out["future"]["_type"],
          "St10shared_ptrIKN8vnqtbase6FutureISt8optionalIS_IKN4zorv3cam20TwoDimRepresentationEEEEEE")
    check(f"{label}: one descriptor per part", out["parts"], list(range(len(PARTS))))
    check(f"{label}: descriptors", out["nestings"], list(range(len(out["layouts"]))))
    check(f"{label}: every input part is found", sorted(out["fromInput"]), list(range(len(PARTS))))
    check(f"{label}: every part finds itself", out["fromOwn"], list(range(len(PARTS))))
    source = {d: i for i, d in enumerate(out["fromInput"])}
    placed_count = [0] * len(PARTS)
    for n, layout in enumerate(out["layouts"]):
        where = f"{label}, layout {n}"
        sheet = Polygon([tuple(point(s["from"])) for s in layout["boundary"]["path"]])
        check(f"{where}: the sheet", sheet.bounds, (0.0, 0.0, 100.0, 60.0))
        shapes = [(p["descriptor"], placed_polygon(out["iops"][p["descriptor"]], p["transformation"]))
                  for p in layout["placed"]]
        check(f"{where}: versions on the first record only", json.dumps(layout["placed"]).count("serialization_version"),
              4 if layout["placed"] else 0)
        for d, shape in shapes:
            placed_count[source[d]] += layout["multiplicity"]
            check(f"{where}: part {d} on the sheet", sheet.buffer(1e-6).contains(shape), True)
            fixed = PARTS[source[d]][4]
            if fixed:
                m = point(next(p for p in layout["placed"] if p["descriptor"] == d)["transformation"]["unitaryMatrix"])
                angle = round(math.degrees(math.atan2(m[1], m[0]))) % 360
                check(f"{where}: part {d} turned by an allowed angle", angle in fixed, True)
        close = [(a[0], b[0], a[1].distance(b[1])) for i, a in enumerate(shapes) for b in shapes[i + 1:]
                 if a[1].distance(b[1]) < 1 - 1e-6]
        check(f"{where}: parts keep the distance", close, [])
        union = unary_union([s for _, s in shapes])
        box = layout["box"]
        apart = lambda got, expected: [(g, e) for g, e in zip(got, expected) if abs(g - e) > 1e-9 * max(1, abs(e))]
        check(f"{where}: box of the placed parts", apart(point(box["lower"]) + point(box["upper"]), union.bounds), [])
        net = sum(s.area for _, s in shapes)
        material = sum(Polygon(s.exterior).area for _, s in shapes)
        width, height = union.bounds[2] - union.bounds[0], union.bounds[3] - union.bounds[1]
        check(f"{where}: net areas", apart(layout["net"], [net, min(material, width * height)]), [])
        check(f"{where}: one even-odd path per placed part", svg_paths(layout["svg"]), str(len(shapes)))
    check(f"{label}: every part placed maxCount times", placed_count, [p[3] for p in PARTS])


def check_edges(check, out, log):
    check("inputs read", out["inputs"], [True] * 7)
    check("inputs refused", out["refused"],
          [{"error": conversion(t, "asyncNest")} for t in
           (CONFIG_TYPE, INPUT_TYPE, INPUT_TYPE, INPUT_TYPE, INPUT_TYPE, INPUT_TYPE, CONFIG_TYPE)])
    check("net areas of a square with a hole", out["net"], [9900, 9900, 10000])
    check("lookups: exact, turned start, reordered holes", out["lookups"], [0, "undefined", "undefined"])
    invalid = "(): TwoDimRepresentation invalid"
    bounds = "(): nestingDescriptor out of bounds"
    part = "partDescriptorFromTwoDimRepImpl(): partTwoDimRep invalid"
    error = lambda text: {"error": "cam.nest2." + text}
    check("checks", out["checks"],
          [error("nestingDescriptorsImpl" + invalid), error("partDescriptorsImpl" + invalid),
           error("nestingMultiplicityImpl" + invalid), error("partDescriptorFromTwoDimRepImpl" + invalid),
           error(part), "undefined", error("nestingImpl" + bounds), error("nestingMultiplicityImpl" + bounds),
           error("nestingBoundingBoxImpl" + bounds), error("addNestingToSceneImpl" + bounds),
           error("partIopImpl(): part descriptor out of bounds"), error("partIopImpl(): part descriptor out of bounds"),
           {"error": conversion(REP, "nestingDescriptors")}, {"error": conversion(REP, "nestingMultiplicity")},
           {"error": conversion("int", "nesting")}, {"error": conversion("double", "netVolumeNestedParts")}])
    check("two calls, two futures", out["ids"], [True, True])
    check("profiled calls", out["profiled"], [{"error": conversion(REP, "nestingMultiplicity")}, 1])
    check("both calls counted", re.search(r"^\s*cam\.nest2\.nestingMultiplicity\s+5\s", log, re.M) is not None, True)
    # Where no layout remains, the log says why.
    for reason in ("cam.nest2: no nesting: the input has no parts",
                   "cam.nest2: no nesting: parts 0 fit the sheet at none of their rotations"):
        check(f"in the log: {reason}", reason in log, True)


def plate_drawing(path, offset):
    """The plate as LWPOLYLINEs in millimetres, moved by the offset along both axes."""
    doc = ezdxf.new(units=4)
    space = doc.modelspace()
    corners = lambda x0, y0, x1, y1: [(x0 + offset, y0 + offset), (x1 + offset, y0 + offset),
                                      (x1 + offset, y1 + offset), (x0 + offset, y1 + offset)]
    space.add_lwpolyline(corners(0, 0, 100, 50), close=True)
    space.add_lwpolyline(corners(40, 20, 60, 30), close=True)
    doc.saveas(path)


def placed_layouts(entry):
    """Per layout the placed outlines with holes, in the order of their bounds."""
    return [sorted((placed_polygon(entry["iop"], p["transformation"]) for p in layout), key=lambda s: s.bounds)
            for layout in entry["layouts"]]


def check_apart(check, where, shapes, sheet, distance):
    check(f"{where}: every part on the sheet", [k for k, s in enumerate(shapes) if not sheet.buffer(1e-6).contains(s)],
          [])
    close = [(i, j) for i, a in enumerate(shapes) for j, b in enumerate(shapes[i + 1:], i + 1)
             if a.intersection(b).area > 1e-9 or a.distance(b) < distance - 1e-6]
    check(f"{where}: no two parts overlap or come nearer than {distance}", close, [])


def check_far(check, out, log):
    """The same layouts wherever the part was drawn; what the grid cannot hold refused."""
    sheet = Polygon([(0, 0), (PLATE_SHEET[0], 0), PLATE_SHEET, (0, PLATE_SHEET[1])])
    home = placed_layouts(out["plates"][0])
    check("plate at the origin: five placed", sum(len(layout) for layout in home), 5)
    for offset, entry in zip(PLATE_OFFSETS, out["plates"]):
        where = f"plate at {offset:g}"
        check(f"{where}: nested", entry["layouts"] != "undefined", True)
        if entry["layouts"] == "undefined":
            continue
        layouts = placed_layouts(entry)
        check(f"{where}: as many layouts and parts as at the origin", [len(layout) for layout in layouts],
              [len(layout) for layout in home])
        for n, (shapes, expected) in enumerate(zip(layouts, home)):
            check(f"{where}, layout {n}: the outlines of the origin's layout",
                  [k for k, (a, b) in enumerate(zip(shapes, expected)) if a.symmetric_difference(b).area > 1e-6], [])
            check_apart(check, f"{where}, layout {n}", shapes, sheet, PLATE_DISTANCE)
        check(f"{where}: the LST job of the origin's layout", entry["lst"] == out["plates"][0]["lst"] != "", True)
    small = Polygon([(0, 0), (10, 0), (10, 10), (0, 10)])
    squares = [placed_layouts(entry) for entry in out["squares"]]
    for offset, layouts in zip((0, 500000), squares):
        check(f"square at {offset}: twice on one sheet", [len(layout) for layout in layouts], [2])
        for shapes in layouts:
            check_apart(check, f"square at {offset}", shapes, small, 0)
    bounds = lambda layouts: [[tuple(round(b, 6) + 0 for b in s.bounds) for s in layout] for layout in layouts]
    check("squares: the same layout", bounds(squares[1]), bounds(squares[0]))
    reasons = ["nesting: the boundary reaches 1e+09 from the grid's origin",
               "nesting: a part's contour, moved onto the grid, reaches 1e+09 from the grid's origin"]
    for reason, got in zip(reasons, out["refused"]):
        check(f"refused: {reason}", isinstance(got, dict) and reason in got.get("error", ""), True)
        check(f"refused, in the log: {reason}", reason in log, True)


def projected_outline(meshes, right, up):
    """The union of the mesh triangles placed in the world and projected onto the image plane
    whose axes are right and up."""
    triangles = []
    for entry in meshes:
        m = point(entry["world"]["unitaryMatrix"])
        o = point(entry["world"]["origin"])
        vertices = entry["mesh"]["vertices"]
        faces = entry["mesh"]["faces"]
        world = []
        for i in range(0, len(vertices), 3):
            p = vertices[i:i + 3]
            world.append([o[r] + sum(m[c * 3 + r] * p[c] for c in range(3)) for r in range(3)])
        for f in range(0, len(faces), 8):
            corners = [world[k] for k in faces[f + 1:f + 4]]
            flat = Polygon([(sum(a * b for a, b in zip(c, right)), sum(a * b for a, b in zip(c, up))) for c in corners])
            if flat.area > 1e-12:
                triangles.append(flat.buffer(0))
    return unary_union(triangles)


def check_shadows(check, label, out):
    """Each shadow is the outer outline of what the camera sees: shapely's union of the
    projected triangles of the part's meshes, without its holes."""
    # Seen from +z with up +y the image axes are x and y; seen from +y with up +z, z and x.
    frames = [((1, 0, 0), (0, 1, 0)), ((0, 0, 1), (1, 0, 0))]
    for n, ((right, up), shadow) in enumerate(zip(frames, out["shadows"])):
        union = projected_outline(out["meshes"], right, up)
        expected = Polygon(union.exterior) if union.geom_type == "Polygon" else None
        got = Polygon(shadow) if len(shadow) >= 3 else Polygon()
        check(f"{label}: view {n}: the projection is one region", expected is not None, True)
        if expected is None:
            continue
        check(f"{label}: view {n}: a shadow with area", got.area > 0.5 * expected.area, True)
        # The JSON holds the vertices to two decimals: the outlines differ by that rounding.
        apart = got.symmetric_difference(expected).area / expected.area
        check(f"{label}: view {n}: the shadow is the outline within 0.2 %", apart < 2e-3, True)
        check(f"{label}: view {n}: counter-clockwise", got.exterior.is_ccw, True)


def check_packing(check, label, out):
    upper = out["bin"]
    for kind in ("plain", "prism"):
        packages = out[kind]
        check(f"{label}: {kind} weights add up", round(sum(p["weight"] for p in packages), 9), 9.0)
        check(f"{label}: {kind} copies", sum(p["bodies"] for p in packages), 6)
        check(f"{label}: {kind} packages take at most 5", [p["weight"] for p in packages if p["weight"] > 5], [])
        check(f"{label}: {kind} weights are their copies' masses",
              [p for p in packages if abs(p["weight"] - 1.5 * p["bodies"]) > 1e-9], [])
        tolerance = 1e-3
        outside = [p["box"] for p in packages
                   if min(point(p["box"]["lower"])) < -tolerance or
                   any(u > b + tolerance for u, b in zip(point(p["box"]["upper"]), upper))]
        check(f"{label}: {kind} packages in the bin", outside, [])
    check(f"{label}: a part heavier than the bin packs nothing", out["heavy"], [])
    check(f"{label}: no parts, no packages", out["empty"], [])
    check(f"{label}: two calls, two futures", out["ids"], True)
    check(f"{label}: errors", out["errors"],
          [{"error": conversion(t, "asyncNest")} for t in ("int", "int", PARTS_TYPE, PARTS_TYPE, BIN_TYPE)])


def main():
    zorvcli, data = sys.argv[1], sys.argv[2]
    step = sample(data, "step", "ender3_Support_tube.step")
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        for options in ([], ["--sync"]):
            label = " ".join(options) or "threads"
            out, _ = run_module(zorvcli, home, work, NEST2, options=options)
            check_nesting(check, label, out)
        out, log = run_module(zorvcli, home, work, EDGES, options=["--profile"])
        check_edges(check, out, log)
        files = []
        for k, offset in enumerate(PLATE_OFFSETS):
            files.append(f"plate{k}.dxf")
            plate_drawing(os.path.join(work, files[-1]), offset)
        far = FAR.replace("FILES", json.dumps(files)).replace("SHEET", json.dumps(PLATE_SHEET))
        far = far.replace("DISTANCE", str(PLATE_DISTANCE)).replace("PARAMETERS", json.dumps(LST_PARAMETERS))
        out, log = run_module(zorvcli, home, work, far)
        check_far(check, out, log)
    for options in ([], ["--sync"]):
        out, _ = run_module_on_file(zorvcli, step, "part.step", NEST3, options=options)
        check_packing(check, " ".join(options) or "threads", out)
        check_shadows(check, " ".join(options) or "threads", out)
    check.finish("zorv.cam.nest2 and zorv.cam.nest3 through the program: ok")


if __name__ == "__main__":
    main()
