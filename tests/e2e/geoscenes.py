#!/usr/bin/env python3
"""Scenes of zorv.geo.util through the program: the scene bytes decoded by a reader of
their own here (struct), bend lines with their styles and labels, layers drawn into
scenes, and the errors as scripts see them.

Usage: geoscenes.py ZORVCLI
"""

import json
import math
import os
import struct
import sys
import tempfile

from fsscript import ATTEMPT, Checks, conversion, run_module

MODULE = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function line(p, q) { return {type: "line", content: {from: v(p), to: v(q)}}; }
function arc(p, q, c, ccw) { return {type: "arc", content: {from: v(p), to: v(q), center: v(c), ccw: ccw}}; }
function bytes(buffer) { return Array.from(new Uint8Array(buffer)); }
function stored(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function data(n) { return {zValue: n, bendAngle: 90 + n, innerRadius: 1, upperDieGroup: "U" + n, lowerDieGroup: "L", sharpDeduction: 0.5}; }
function bend(d, angle, segments) { return {constructedInnerRadius: 1, resultingInnerRadius: 2, bendAngle: angle, bendDescriptor: d, segments: segments}; }
export function run() {
    const g = zorv.geo.util;
    const empty = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const named = g.createScene({material: "1.0038", thickness: 2.5, identifier: "part", comment: "c", globalMaterial: "S235"});
    const out = {};
    out.empty = bytes(g.serializeScene(empty));
    out.segments = bytes(g.serializeScene(g.addSegmentsToScene(named, [line([0, 0], [1, 0]), arc([1, 0], [-1, 0], [0, 0], false)],
                                                               {strokeColor: "engraving", strokeStyle: "dashed", strokeWidth: 0.5,
                                                                fillColor: v([0, 0.5, 1, 0.25]), zValue: 7})));
    const lines = [bend(1, -90, [line([30, 0], [30, 10])]),
                   bend(0, 0, [line([10, 0], [10, 10]), arc([0.7071, -0.7071], [0.7071, 0.7071], [0, 0], true)]),
                   bend(2, 45, [line([20, 5], [20, 5])])];
    out.bends = bytes(g.serializeScene(g.addBendLinesToScene(empty, true, lines, [data(0), data(1), data(2)])));
    out.bendsUnlabelled = bytes(g.serializeScene(g.addBendLinesToScene(empty, false, lines.slice().reverse(), [data(0), data(1), data(2)])));
    const layered = {layers: [{name: "CUT", number: 0}, {name: "EMPTY", number: 8}],
                     layeredPaths: [{first: 0, second: [stored([5, 5], [1, 1]), stored([1, 1], [0, 3])]},
                                    {first: 0, second: [stored([4, 0], [4, 4]), stored([4, 4], [0, 4]), stored([0, 4], [0, 0]), stored([0, 0], [4, 0])]}],
                     layerToLayeredPathDescriptors: [[0, 1], []]};
    out.layers = bytes(g.serializeScene(g.addLayersToScene(g.addLabelsToScene(named, [{position: v([1, 2]), text: "#1 ↑"}]),
                                                           layered, [0, 1, 0], {strokeColor: "red"})));
    out.layerScene = bytes(g.serializeScene(g.layersToScene(layered, [], {})));
    out.polygons = bytes(g.serializeScene(g.addInnerOuterPolygonsToScene(empty, [{outerPolygon: {path: [stored([0, 0], [0, 4]), stored([0, 4], [4, 4]), stored([4, 4], [4, 0]), stored([4, 0], [0, 0])]}, innerPolygons: []}], {})));
    out.layered = [g.layers(layered), g.layerDescriptorWithNumber(layered, 8), attempt(() => g.layerDescriptorWithNumber(layered, 3)),
                   g.isLayerEmpty(layered, 1), g.isLayerEmpty(layered, 0), g.layerPaths(layered, 1), g.layerPaths(layered, 0),
                   g.extractInnerOuterPolygon(layered) === undefined, g.boundingBox2d(layered)];
    out.errors = [attempt(() => g.addBendLinesToScene(empty, true, lines, [data(0), data(1)])),
                  attempt(() => g.addBendLinesToScene(empty, false, [], [data(0)])),
                  attempt(() => g.addBendLinesToScene(empty, false, [bend(0, 0, [line([1, 0], [1, 1])]), bend(2, 0, [line([2, 0], [2, 1])])], [data(0), data(1)])),
                  attempt(() => g.addBendLinesToScene(empty, false, [{bendAngle: 0, bendDescriptor: 0, segments: []}], [data(0)])),
                  attempt(() => g.addBendLinesToScene(empty, false, [], [{zValue: 1}])),
                  attempt(() => g.addLayersToScene(named, layered, [0, 2], {})),
                  attempt(() => g.layersToScene(layered, [-1], {})),
                  attempt(() => g.isLayerEmpty(layered, 2)),
                  attempt(() => g.layerPaths(layered, -1)),
                  attempt(() => g.layers({layers: []})),
                  attempt(() => g.serializeScene(g.combineScenes([]))),
                  attempt(() => g.createLayeredExtraData(new ArrayBuffer(4)))];
    // Scenes the script keeps while it appends to them, or to a later one, twice to one.
    const a = line([0, 0], [1, 0]), b = line([0, 1], [1, 1]), c = line([0, 2], [1, 2]), d = line([0, 3], [1, 3]);
    const s1 = g.addSegmentsToScene(empty, [a], {});
    const s1Before = bytes(g.serializeScene(s1));
    const s2 = g.addSegmentsToScene(s1, [b], {});
    const s2b = g.addSegmentsToScene(s1, [c], {zValue: 1});
    const s3 = g.addSegmentsToScene(s2, [d], {});
    const s2Again = g.addSegmentsToScene(s1, [b], {});
    out.kept = {empty: bytes(g.serializeScene(empty)), s1Before: s1Before, s1: bytes(g.serializeScene(s1)),
                s2: bytes(g.serializeScene(s2)), s2b: bytes(g.serializeScene(s2b)), s3: bytes(g.serializeScene(s3)),
                s2Again: bytes(g.serializeScene(s2Again)),
                oneCallAB: bytes(g.serializeScene(g.addSegmentsToScene(empty, [a, b], {}))),
                oneCallABD: bytes(g.serializeScene(g.addSegmentsToScene(empty, [a, b, d], {}))),
                oneCallAC: bytes(g.serializeScene(g.addSegmentsToScene(g.addSegmentsToScene(empty, [a], {}), [c], {zValue: 1})))};
    return out;
}
"""

KINDS = ["text", "point", "segment", "path", "polygon", "iop"]


class SceneReader:
    """The portable binary scene form, class versions written at the first use of a type."""

    def __init__(self, data):
        self.data, self.at, self.seen = bytes(data), 0, {}

    def take(self, fmt):
        size = struct.calcsize(fmt)
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def version(self, name):
        if name not in self.seen:
            self.seen[name] = self.take("I")
        return self.seen[name]

    def string(self):
        n = self.take("Q")
        text = self.data[self.at:self.at + n].decode("utf-8")
        self.at += n
        return text

    def point(self):
        self.version("Point")
        return list(self.take("dd"))

    def segment(self):
        self.version("Segment")
        s = {"from": self.point(), "to": self.point(), "center": self.point()}
        s["radius"], s["length"], s["type"] = self.take("ddi")
        return s

    def path(self):
        return [self.segment() for _ in range(self.take("Q"))]

    def polygon(self):
        self.version("Polygon")
        return self.path()

    def item(self, kind):
        if kind == "text":
            self.version("Text")
            text = self.string()
            self.version("CoordinateSystem2")
            self.version("Vector2")
            origin = list(self.take("dd"))
            self.version("Matrix2")
            return {"text": text, "origin": origin, "matrix": list(self.take("dddd"))}
        if kind == "point":
            return self.point()
        if kind == "segment":
            return self.segment()
        if kind == "path":
            return self.path()
        if kind == "polygon":
            return self.polygon()
        if kind == "iop":
            self.version("InnerOuterPolygon")
            return {"outer": self.polygon(), "inner": [self.polygon() for _ in range(self.take("Q"))]}
        return [self.item(KINDS[self.take("i")]) for _ in range(self.take("Q"))]  # group

    def style(self):
        self.version("Style")
        colour, stroke, width = self.take("iid")
        self.version("Vector4")
        fill = list(self.take("dddd"))
        size = self.take("d")
        return {"strokeColor": colour, "strokeStyle": stroke, "strokeWidth": width, "fill": fill, "fontSize": size,
                "fontFamily": self.string()}

    def object_data(self):
        self.version("ObjectData")
        z, angle, radius = self.take("ddd")
        upper, lower = self.string(), self.string()
        return [z, angle, radius, upper, lower, self.take("d")]

    def scene(self):
        flag = self.take("B")
        self.version("SceneData")
        scene = {"flag": flag, "material": self.string(), "thickness": self.take("d"), "identifier": self.string(),
                 "comment": self.string(), "globalMaterial": self.string()}
        for kind in KINDS + ["group"]:
            objects = []
            for _ in range(self.take("Q")):
                self.version("Object:" + kind)
                objects.append({"value": self.item(kind), "style": self.style(), "data": self.object_data(),
                                "number": self.take("i")})
            scene[kind] = objects
        if self.at != len(self.data):
            raise ValueError(f"{len(self.data) - self.at} bytes after the scene")
        return scene


def decode(data):
    reader = SceneReader(data)
    scene = reader.scene()
    scene["versions"] = reader.seen
    return scene


def near(a, b, tol=1e-9):
    return all(math.isclose(x, y, abs_tol=tol) for x, y in zip(a, b))


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, MODULE)

    check("the empty scene", out["empty"], [1] + [0] * 100)

    kept = out["kept"]
    check("scenes kept by the script stay as they were made",
          [kept["empty"], kept["s1"]], [out["empty"], kept["s1Before"]])
    check("appends to a kept scene, to a later one and twice to one give what single calls give",
          [kept["s2"], kept["s2Again"], kept["s3"], kept["s2b"]],
          [kept["oneCallAB"], kept["oneCallAB"], kept["oneCallABD"], kept["oneCallAC"]])
    check("the scenes differ where their appends do",
          [len(decode(kept[k])["segment"]) for k in ("s1", "s2", "s2b", "s3")], [1, 2, 2, 3])

    s = decode(out["segments"])
    check("scene data", [s["material"], s["thickness"], s["identifier"], s["comment"], s["globalMaterial"]],
          ["1.0038", 2.5, "part", "c", "S235"])
    check("segment versions, each written once", s["versions"],
          {"SceneData": 0, "Object:segment": 0, "Segment": 1, "Point": 0, "Style": 0, "Vector4": 0, "ObjectData": 0})
    check("two segments", [o["value"]["type"] for o in s["segment"]], [1, 3])
    check("the half circle", [s["segment"][1]["value"]["radius"], s["segment"][1]["value"]["center"]], [1, [0, 0]])
    check("segment style", s["segment"][0]["style"], {"strokeColor": 20, "strokeStyle": 1, "strokeWidth": 0.5,
                                                      "fill": [0, 0.5, 1, 0.25], "fontSize": 16,
                                                      "fontFamily": "sans-serif"})
    check("segment numbers and zValue", [(o["number"], o["data"][0]) for o in s["segment"]], [(0, 7), (1, 7)])

    b = decode(out["bends"])
    groups = b["group"]
    check("bend groups: line and label groups in first-segment order",
          [(g["number"], g["style"]["strokeColor"], g["style"]["strokeStyle"], g["style"]["strokeWidth"]) for g in groups],
          [(0, 22, 0, 2.0), (1, 0, 0, 1.0), (2, 22, 0, 2.0), (3, 23, 1, 2.0), (4, 0, 0, 1.0)])
    check("object data by bend descriptor", [g["data"] for g in groups],
          [[0, 90, 1, "U0", "L", 0.5], [3, 0, 0, "", "", 0], [2, 92, 1, "U2", "L", 0.5],
           [1, 91, 1, "U1", "L", 0.5], [3, 0, 0, "", "", 0]])
    check("a degenerate bend line gives an empty group and no label", groups[2]["value"], [])
    labels = groups[1]["value"]
    check("labels of bend 0", [t["text"] for t in labels], ["#0 \u2191", "#0 \u2191"])
    check("label at the middle of the line's box", labels[0]["origin"], [10, 5])
    check("label at the middle of the arc's box", near(labels[1]["origin"], [(0.7071 + 1) / 2, 0], 1e-4), True)
    check("labels unrotated", labels[0]["matrix"], [1, 0, 0, 1])
    check("label of a bend down", groups[4]["value"][0]["text"], "#1 \u2193")
    unlabelled = decode(out["bendsUnlabelled"])["group"]
    check("without labels, any input order", [(g["number"], g["data"][1]) for g in unlabelled], [(0, 90), (1, 92), (2, 91)])

    layers = decode(out["layers"])
    check("the label", [(t["value"]["text"], t["number"], t["data"][0], t["style"]["strokeColor"]) for t in layers["text"]],
          [("#1 \u2191", 0, 3, 0)])
    paths = layers["path"]
    check("layer paths, a layer twice", [p["number"] for p in paths], [1, 2, 3, 4])
    check("an open path runs from its smaller end", [[s["from"], s["to"]] for s in paths[0]["value"]],
          [[[0, 3], [1, 1]], [[1, 1], [5, 5]]])
    check("a closed path starts at its smallest point", paths[1]["value"][0]["from"], [0, 0])
    check("layer paths in the layer style", {p["style"]["strokeColor"] for p in paths}, {8})
    check("no layers: an empty scene", decode(out["layerScene"])["path"], [])
    iop = decode(out["polygons"])["iop"][0]["value"]["outer"]
    check("an inner/outer polygon turned counter-clockwise", [s["to"] for s in iop], [[4, 0], [4, 4], [0, 4], [0, 0]])

    layer_list, numbered, unnumbered, empty_layer, full_layer, no_paths, two_paths, no_iop, box = out["layered"]
    check("layers", layer_list, [{"descriptor": 0, "number": 0, "name": "CUT"}, {"descriptor": 1, "number": 8, "name": "EMPTY"}])
    check("descriptors by number", [numbered, unnumbered], [1, "undefined"])
    check("empty layers", [empty_layer, full_layer, no_paths], [True, False, []])
    check("layer paths", [len(p) for p in two_paths], [2, 4])
    check("two contours side by side give no inner/outer polygon", no_iop, True)
    check("box of the drawing", box, {"lower": {"entries": [0, 0]}, "upper": {"entries": [5, 5]}})

    bend_length = "addBendLinesToScene called with bendLines and objectDatas of different length"
    bend_descriptor = "addBendLinesToScene called with illegal BendDescriptor in bendLines or illegal objectDatas"
    check("errors", out["errors"], [
        {"error": "geo.util.addBendLinesToScene(): " + bend_length},
        {"error": "geo.util.addBendLinesToScene(): " + bend_length},
        {"error": "geo.util.addBendLinesToScene(): " + bend_descriptor},
        {"error": conversion("zorv::backend::ApiReadonlyVector<zorv::backend::BendLineData>", "addBendLinesToScene")},
        {"error": conversion("zorv::backend::ApiReadonlyVector<vngeo::d2::scene::ObjectData>", "addBendLinesToScene")},
        {"error": "geo.util.addLayersToScene():  At least one invalid layer descriptor submitted"},
        {"error": "geo.util.sceneFromLayers():  At least one invalid layer descriptor submitted"},
        {"error": "geo.util.isLayerEmptyImpl():  Invalid layer descriptor submitted"},
        {"error": "geo.util.layerPaths():  layer descriptor invalid"},
        {"error": conversion("vngeo::d2::Layered", "layers")},
        {"error": "geo.util.combineScenes(): No scene to combine"},
        {"material": "", "name": "", "thickness": 0}])
    check("the failures are logged too", [bend_length in log, bend_descriptor in log], [True, True])
    check.finish("scenes answer through the program")


if __name__ == "__main__":
    main()
