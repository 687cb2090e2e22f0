#!/usr/bin/env python3
"""Contours, measures and scene queries of zorv.geo.util through the program: the script
catches every error, python checks the texts and compares the geometry with shapely.

Usage: geocontours.py ZORVCLI
"""

import json
import math
import random
import sys
import tempfile
import os

from shapely.geometry import Polygon as ShapelyPolygon
from shapely.geometry import MultiLineString
from shapely.ops import polygonize, unary_union

from fsscript import ATTEMPT, Checks, conversion, run_module

MODULE = ATTEMPT + r"""
function line(p, q) { return {type: "line", content: {from: {entries: p}, to: {entries: q}}}; }
function arc(p, q, c, ccw) { return {type: "arc", content: {from: {entries: p}, to: {entries: q}, center: {entries: c}, ccw: ccw}}; }
function area(iop) { return iop === undefined ? "undefined" : zorv.geo.util.volume(iop); }
export function run() {
    const g = zorv.geo.util;
    const input = INPUT;
    const out = {};
    out.iops = input.contours.map(segments => {
        const iop = g.createIop(segments);
        if (iop === undefined) return "undefined";
        return {area: g.volume(iop), box: g.boundingBox2d(iop), holes: g.innerPolygons(iop).length,
                centroid: g.centroid(g.outerPolygon(iop)), outer: g.polygonSegments(g.outerPolygon(iop)).length};
    });
    const circle = g.createIop([arc([5, 0], [-5, 0], [0, 0], true), arc([-5, 0], [5, 0], [0, 0], true)]);
    const halfDisc = g.createIop([arc([5, 0], [-5, 0], [0, 0], true), line([-5, 0], [5, 0])]);
    const square = g.createIop(input.contours[0]);
    out.circle = [g.isCircle(g.outerPolygon(circle)), g.circleRadius(g.outerPolygon(circle)),
                  g.circleCenter(g.outerPolygon(circle)), g.isCircle(g.outerPolygon(halfDisc)),
                  g.circumference(g.outerPolygon(circle))];
    out.lengths = [g.pathLength([]), g.pathLength([line([0, 0], [3, 4]), arc([1, 0], [-1, 0], [0, 0], true)])];
    out.errors = [attempt(() => g.circleRadius(g.outerPolygon(square))),
                  attempt(() => g.circleCenter(g.outerPolygon(square))),
                  attempt(() => g.pathLength([arc([0, 0], [1, 1], [0, 0], true)])),
                  attempt(() => g.dump(square)),
                  attempt(() => g.circumference(square)),
                  attempt(() => g.outerPolygon(5)),
                  attempt(() => g.createIop([{type: "circle", content: {}}])),
                  // No segments are no contour, and no geometry has no box (a polygon of no
                  // segments is none).
                  attempt(() => g.createIop([])),
                  attempt(() => g.boundingBox2d([])),
                  attempt(() => g.boundingBox2d({path: []})),
                  attempt(() => g.boundingBox2d({layers: [{name: "0", number: 0}], layeredPaths: [],
                                                 layerToLayeredPathDescriptors: [[]]}))];
    out.boxOfTwo = g.boundingBox2d([square, circle]);
    out.layeredBox = g.boundingBox2d({layers: [{name: "0", number: 0}],
                                      layeredPaths: [{first: 0, second: [input.halfCircle]}],
                                      layerToLayeredPathDescriptors: [[0]]});
    // A drawing whose index points past its paths, or lacks a layer's list, is refused.
    out.badLayered = [attempt(() => g.layerPaths({layers: [{name: "0", number: 0}], layeredPaths: [],
                                                  layerToLayeredPathDescriptors: [[3]]}, 0)),
                      attempt(() => g.isLayerEmpty({layers: [{name: "0", number: 0}], layeredPaths: [],
                                                    layerToLayeredPathDescriptors: []}, 0))];
    const scene0 = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const withSegments = g.addSegmentsToScene(scene0, [line([0, 0], [1, 0]), line([2, 2], [2, 2]), line([1, 0], [1, 1])],
                                              {strokeColor: "engraving", strokeWidth: 1.0000005});
    const mixed = g.addSegmentsToScene(withSegments, [line([5, 5], [6, 6])], {strokeWidth: 1.00001, zValue: 4});
    const polygons = g.addPolygonsToScene(scene0, [g.outerPolygon(square)], {});
    out.scenes = [g.sceneSegments(withSegments).length, g.sceneSegments(mixed).length,
                  g.sceneSegments(polygons).length,
                  g.sceneSegmentsWithStyle(mixed, {strokeWidth: 1}).length,
                  g.sceneSegmentsWithStyle(mixed, {zValue: 4}).length,
                  g.sceneSegmentsWithStyle(mixed, {strokeColor: "engraving"}).length,
                  g.sceneSegmentsWithStyle(mixed, {strokeColor: "black"}).length,
                  g.sceneSegments(g.combineScenes([withSegments, mixed])).length,
                  g.sceneSegments(g.addLabelsToScene(withSegments, [{position: {entries: [1, 2]}, text: "#1"}])).length];
    out.segments = g.sceneSegments(withSegments);
    out.sceneErrors = [attempt(() => g.sceneSegments(g.combineScenes([]))),
                       attempt(() => g.createScene({material: ""})),
                       attempt(() => g.addSegmentsToScene(scene0, [], {strokeColor: "mauve"})),
                       attempt(() => g.addLabelsToScene(scene0, [{text: "x"}])),
                       attempt(() => g.combineScenes([scene0, 3])),
                       attempt(() => g.renderScene(scene0, "png", {})),
                       attempt(() => g.renderScene(scene0, "step", {})),
                       attempt(() => g.renderScene(scene0, "geo", {}).byteLength),
                       attempt(() => g.renderScene(scene0, "pdf", {})),
                       attempt(() => g.renderScene(scene0, "svg", {viewPort: 3})),
                       attempt(() => g.addPolygonsToScene(scene0, [{path: []}], {})),
                       attempt(() => g.addInnerOuterPolygonsToScene(scene0, 7, 8))];
    return out;
}
"""

SEGMENT_LIST = ("zorv::backend::ApiReadonlyVector<std::variant<zorv::backend::SegmentContent<(zorv::backend::SegmentType)0>, "
                "zorv::backend::SegmentContent<(zorv::backend::SegmentType)1> > >")
NO_BOX = "geo.util.boundingBox2d(): The geometric object holds no segment and so has no bounding box"
BOX_VARIANT = ("zorv::backend::ApiVariant<vngeo::d2::Polygon, vngeo::d2::InnerOuterPolygon, vngeo::d2::Layered, "
               "zorv::backend::ApiReadonlyVector<vngeo::d2::InnerOuterPolygon> >")


def line(p, q):
    return {"type": "line", "content": {"from": {"entries": list(p)}, "to": {"entries": list(q)}}}


def ring(points):
    return [line(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]


def box_ring(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def reversed_line(segment):
    c = segment["content"]
    return line(c["to"]["entries"], c["from"]["entries"])


def star(rng, n, cx, cy, r):
    """A random star-shaped ring: simple by construction."""
    angles = [(i + rng.uniform(-0.3, 0.3)) * 2 * math.pi / n for i in range(n)]
    return [(cx + r * rng.uniform(0.4, 1) * math.cos(a), cy + r * rng.uniform(0.4, 1) * math.sin(a)) for a in angles]


def contours():
    """Named segment lists and the rings shapely is to compare them with (None: no contour)."""
    rng = random.Random(25)
    outer, hole = box_ring(0, 0, 10, 10), box_ring(3, 3, 5, 6)
    shuffled = ring(outer) + ring(hole)
    rng.shuffle(shuffled)
    shuffled = [reversed_line(s) if i % 2 else s for i, s in enumerate(shuffled)]
    gap = lambda d: [line((0, 0), (10, 0)), line((10, d), (10, 10)), line((10, 10), (0, 10)), line((0, 10), (0, 0))]
    cases = [
        ("square", ring(outer), outer, []),
        ("square with hole, shuffled and reversed", shuffled, outer, [hole]),
        ("duplicate line", ring(outer) + [ring(outer)[2]], outer, []),
        ("gap below the tolerance", gap(5e-5), outer, []),
        ("gap above the tolerance", gap(1e-3), None, None),
        ("two squares side by side", ring(outer) + ring(box_ring(20, 0, 30, 10)), None, None),
        ("one line missing", ring(outer)[:3], None, None),
        ("degenerate line", [line((1, 1), (1, 1))], None, None),
    ]
    for i in range(4):
        big = star(rng, 12, 0, 0, 50)
        small = [(x * 0.1 + 1, y * 0.1 - 1) for x, y in star(rng, 7, 0, 0, 20)]
        segments = ring(big) + ring(small)
        rng.shuffle(segments)
        cases.append((f"random star {i}", segments, big, [small]))
    return cases


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    cases = contours()
    half_circle = {"from": {"entries": [1, 0]}, "to": {"entries": [-1, 0]}, "center": {"entries": [0, 0]},
                   "radius": 1, "length": math.pi, "type": 2}
    data = {"contours": [c[1] for c in cases], "halfCircle": half_circle}
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, _ = run_module(zorvcli, home, work, MODULE.replace("INPUT", json.dumps(data)))

    for (name, segments, shell, holes), got in zip(cases, out["iops"]):
        polygonizes = name != "gap below the tolerance"  # shapely closes no gaps
        if shell is None:
            check(name, got, "undefined")
            continue
        if got == "undefined":
            check(name, got, "a contour")
            continue
        shape = ShapelyPolygon(shell, holes)
        # shapely builds the same faces from the loose segments
        lines = MultiLineString([(tuple(s["content"]["from"]["entries"]), tuple(s["content"]["to"]["entries"]))
                                 for s in segments])
        faces = list(polygonize(unary_union(lines)))
        if polygonizes:
            # shapely builds the outer face from the same loose segments: the contour with its holes
            check(f"{name}: shapely polygonize", any(math.isclose(f.exterior.length, shape.exterior.length, rel_tol=1e-9)
                                                     for f in faces), True)
        # a gap closed within the tolerance moves a corner by up to the gap
        check(f"{name}: area", math.isclose(got["area"], shape.area, rel_tol=1e-5), True)
        check(f"{name}: holes", got["holes"], len(holes))
        lower, upper = got["box"]["lower"]["entries"], got["box"]["upper"]["entries"]
        check(f"{name}: box", all(math.isclose(a, b, abs_tol=1e-4) for a, b in zip(lower + upper, shape.bounds)), True)
        outer = ShapelyPolygon(shell)
        cx, cy = got["centroid"]["entries"]
        check(f"{name}: centroid", math.isclose(cx, outer.centroid.x, abs_tol=1e-4) and
              math.isclose(cy, outer.centroid.y, abs_tol=1e-4), True)
        check(f"{name}: outer segments", got["outer"], len(shell))

    is_circle, radius, center, half_disc, circumference = out["circle"]
    check("circle", [is_circle, radius, center, half_disc], [True, 5, {"entries": [0, 0]}, False])
    check("circumference of the circle", math.isclose(circumference, 10 * math.pi, rel_tol=1e-12), True)
    check("path lengths", out["lengths"][0], 0)
    check("length of a line and a half circle", math.isclose(out["lengths"][1], 5 + math.pi, rel_tol=1e-12), True)
    check("errors", out["errors"], [
        {"error": "geo.util.circleRadius():  Polygon is not a circle"},
        {"error": "geo.util.circleCenter():  Polygon is not a circle"},
        {"error": "geo.util.pathLength():  At least one segment is invalid"},
        {"error": "geo.util.dump(): This function can only be used in debug mode."},
        {"error": conversion("vngeo::d2::Polygon", "circumference")},
        {"error": conversion("vngeo::d2::InnerOuterPolygon", "outerPolygon")},
        {"error": conversion(SEGMENT_LIST, "createIop")},
        {"error": conversion(SEGMENT_LIST, "createIop")},
        {"error": NO_BOX}, {"error": conversion(BOX_VARIANT, "boundingBox2d")}, {"error": NO_BOX}])
    check("box of a square and a circle", out["boxOfTwo"], {"lower": {"entries": [-5, -5]},
                                                            "upper": {"entries": [10, 10]}})
    check("box of a layered half circle", out["layeredBox"], {"lower": {"entries": [-1, 0]},
                                                              "upper": {"entries": [1, 1]}})
    check("layered index past its paths", out["badLayered"], [{"error": conversion("vngeo::d2::Layered", "layerPaths")},
                                                              {"error": conversion("vngeo::d2::Layered", "isLayerEmpty")}])

    check("segment counts of scenes", out["scenes"], [2, 3, 0, 2, 3, 2, 1, 5, 2])
    check("segments keep their order and ends", out["segments"], [line((0, 0), (1, 0)), line((1, 0), (1, 1))])
    scene = "std::shared_ptr<vngeo::d2::Scene const>"
    check("scene errors", out["sceneErrors"], [
        {"error": "geo.util.combineScenes(): No scene to combine"},
        {"error": conversion("vngeo::d2::scene::SceneData", "createScene")},
        {"error": conversion("zorv::backend::SceneStyle", "addSegmentsToScene")},
        {"error": conversion("zorv::backend::ApiReadonlyVector<zorv::backend::SceneLabel>", "addLabelsToScene")},
        {"error": conversion("zorv::backend::ApiReadonlyVector<std::shared_ptr<vngeo::d2::Scene const> >",
                             "combineScenes")},
        {"error": 'geo.util.renderTwoDimRep(): fileType "png" not available for TwoDimRepresentation.'},
        {"error": 'geo.util.renderTwoDimRep(): fileType "step" not available for TwoDimRepresentation.'},
        0,
        {"error": conversion("zorv::FileType", "renderScene")},
        {"error": conversion("zorv::backend::RenderSceneSettings", "renderScene")},
        {"error": conversion("zorv::backend::ApiReadonlyVector<vngeo::d2::Polygon>", "addPolygonsToScene")},
        {"error": conversion("zorv::backend::SceneStyle", "addInnerOuterPolygonsToScene")}])
    check.finish("contours, measures and scene queries answer through the program")


if __name__ == "__main__":
    main()
