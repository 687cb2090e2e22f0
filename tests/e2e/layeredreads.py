#!/usr/bin/env python3
"""The drawing functions on a drawing value that a script has read or written: once a
script walks the members of createLayered's value, the functions read the value itself.
A drawing that ezdxf writes, of several layers (one with a name beyond ASCII, one in the
table only), is read once per case of a table: left untouched, walked, one member read, parsed
from its JSON text, a number given as a text (a form that the plain reading leaves to the
conversion), its paths copied, a segment remade without a prototype, and walked and then written (a layer renamed, a segment's end moved, a path
moved to another layer, a damaged segment). Every case calls layers, then layerPaths,
isLayerEmpty and layerDescriptorWithNumber once per layer, then boundingBox2d and
layersToScene and cam.util's twoDimRepFromLayered (of the outline and the marks) on the same
value. The untouched drawing's paths agree with ezdxf's
entities, layer by layer; every case that only read answers exactly as the untouched
drawing; every write is seen by the calls after it, and only there; a damaged segment is
refused by the calls that read it.

Usage: layeredreads.py ZORVCLI
"""

import copy
import json
import math
import os
import sys
import tempfile

import ezdxf

from fsscript import ATTEMPT, Checks, run_module
from layeredsegments import arc, differences, line, polyline_segments

LAYERS = ["outer", "Ebene-ä", "holes", "marks", "empty"]

MODULE = ATTEMPT + r"""
function walk(d) {
    let n = 0;
    for (const p of d.layeredPaths)
        for (const s of p.second)
            n += s.from.entries[0] + s.to.entries[1];
    return n;
}
// The path of the layer named `name` whose first segment is a line.
function lineOf(d, name) {
    const layer = d.layers.findIndex(l => l.name === name);
    return d.layeredPaths[d.layerToLayeredPathDescriptors[layer].find(i => d.layeredPaths[i].second[0].type === 1)];
}
let damagedLayer = -1;
const CASES = {
    untouched: d => d,
    walked: d => { walk(d); return d; },
    oneMember: d => { d.layers.length; return d; },
    parsed: d => JSON.parse(JSON.stringify(d)),
    numberAsText: d => { const s = d.layeredPaths[0].second[0]; s.radius = String(s.radius); return d; },
    copied: d => { d.layeredPaths = d.layeredPaths.map(p => ({first: p.first, second: p.second.slice()})); return d; },
    nullPrototype: d => { const p = d.layeredPaths[0].second; p[0] = Object.assign(Object.create(null), p[0]); return d; },
    renamed: d => { walk(d); d.layers[0].name = "renamed"; return d; },
    moved: d => { walk(d); const s = lineOf(d, "holes").second[0]; s.to.entries = [s.to.entries[0] + 1000, 5000]; return d; },
    regrouped: d => {
        walk(d);
        const index = name => d.layers.findIndex(l => l.name === name);
        const path = d.layerToLayeredPathDescriptors[index("marks")].shift();
        d.layerToLayeredPathDescriptors[index("holes")].push(path);
        d.layeredPaths[path].first = index("holes");
        return d;
    },
    damaged: d => { walk(d); damagedLayer = d.layeredPaths[1].first; d.layeredPaths[1].second[0].type = 7; return d; },
};
// The descriptors of the part's layers, as the untouched drawing names them.
const PART = {};
function answers(g, d) {
    const layers = attempt(() => g.layers(d));
    if (!Array.isArray(layers))
        return {layers: layers};
    const all = layers.map(l => l.descriptor);
    return {
        layers: layers,
        paths: all.map(k => attempt(() => g.layerPaths(d, k))),
        empty: all.map(k => g.isLayerEmpty(d, k)),
        numbers: layers.map(l => g.layerDescriptorWithNumber(d, l.number)),
        box: attempt(() => g.boundingBox2d(d)),
        scene: attempt(() => Array.from(new Uint8Array(g.serializeScene(g.layersToScene(d, all, {}))))),
        part: attempt(() => {
            const c = zorv.cam.util;
            const made = c.twoDimRepFromLayered(d, [PART.outer], [PART.marks], 0.001);
            if (made.type !== "success")
                return made;
            const rep = made.content.twoDimRep;
            return [c.extractInnerOuterPolygons(rep), Array.from(new Uint8Array(g.serializeScene(c.extractEngravings(rep))))];
        }),
    };
}
export function run() {
    const g = zorv.geo.util;
    const data = zorv.io.fs.readFile(FILE);
    for (const l of g.layers(g.createLayered(data)))
        PART[l.name] = l.descriptor;
    const out = {};
    for (const name in CASES)
        out[name] = JSON.stringify(answers(g, CASES[name](g.createLayered(data))));
    out.damagedLayer = damagedLayer;
    return out;
}
"""


def drawing(folder):
    """Writes the drawing; per layer name, its paths as ezdxf reads the entities back."""
    doc = ezdxf.new("R2010")
    doc.units = 4  # millimetres: the reading keeps the coordinates as they are written
    space = doc.modelspace()
    for name in LAYERS:
        doc.layers.add(name)
    space.add_lwpolyline([(0, 0, 0), (400, 0, 0.25), (400, 300, 0), (0, 300, 0)], format="xyb", close=True,
                         dxfattribs={"layer": "outer"})
    space.add_line((10, 10), (60, 15.5), dxfattribs={"layer": "Ebene-ä"})
    space.add_arc((200, 150), 12.5, 15, 200, dxfattribs={"layer": "Ebene-ä"})
    for k in range(6):
        space.add_line((50 + 40 * k, 250), (70 + 40 * k, 260.25), dxfattribs={"layer": "holes"})
        space.add_arc((50 + 40 * k, 100), 7.5, 10 * k, 180 + 10 * k, dxfattribs={"layer": "holes"})
    space.add_lwpolyline([(300, 20), (320, 40), (340, 20)], dxfattribs={"layer": "marks"})
    path = os.path.join(folder, "layers.dxf")
    doc.saveas(path)
    paths = {name: [] for name in LAYERS}
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            paths[e.dxf.layer].append([line(e.dxf.start, e.dxf.end)])
        elif kind == "ARC":
            paths[e.dxf.layer].append([arc(e.start_point, e.end_point, e.dxf.center, e.dxf.radius, True)])
        elif kind == "LWPOLYLINE":
            paths[e.dxf.layer].append(polyline_segments(e))
    return path, paths


def ezdxf_box(paths):
    """The box of the ends and of the arcs' extreme points that lie on them."""
    xs, ys = [], []
    for path in paths:
        for s in path:
            for p in (s["from"], s["to"]):
                xs.append(p[0])
                ys.append(p[1])
            if s["kind"] == "arc":
                (cx, cy), r = s["center"], s["radius"]
                a0 = math.atan2(s["from"][1] - cy, s["from"][0] - cx)
                a1 = math.atan2(s["to"][1] - cy, s["to"][0] - cx)
                sweep = (a1 - a0) % (2 * math.pi) if s["ccw"] else -((a0 - a1) % (2 * math.pi))
                for q in range(-8, 9):
                    a = q * math.pi / 2
                    if 0 < ((a - a0) if sweep > 0 else (a0 - a)) % (2 * math.pi) < abs(sweep):
                        xs.append(cx + r * math.cos(a))
                        ys.append(cy + r * math.sin(a))
    return [min(xs), min(ys)], [max(xs), max(ys)]


def box_of(value):
    return [value["lower"]["entries"], value["upper"]["entries"]] if "lower" in value else value


def main(zorvcli):
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        path, theirs = drawing(home)
        out, _ = run_module(zorvcli, home, home, MODULE.replace("FILE", json.dumps(path)))
    damaged_layer = out.pop("damagedLayer")
    got = {name: json.loads(text) for name, text in out.items()}
    base = got["untouched"]

    # The untouched drawing against ezdxf: its layers, each layer's paths, the box.
    names = [l["name"] for l in base["layers"]]
    # A layer of the table without entities is no layer of the drawing.
    check("the layers", sorted(names), sorted(n for n in LAYERS if theirs[n]))
    found = []
    for layer, paths in zip(base["layers"], base["paths"]):
        expected = theirs.get(layer["name"], [])
        if len(paths) != len(expected):
            found.append(f"layer {layer['name']}: {len(paths)} paths, ezdxf {len(expected)}")
            continue
        # A layer's paths in the order of their first segment's start, on both sides.
        order = lambda p: tuple(round(v, 6) for v in p[0]["content"]["from"]["entries"])
        start = lambda p: tuple(round(v, 6) for v in p[0]["from"])
        for i, (a, b) in enumerate(zip(sorted(paths, key=order), sorted(expected, key=start))):
            found += differences(f"layer {layer['name']}, path {i}", a, b)
    check("paths that differ from ezdxf's (the first ten)", found[:10], [])
    check("layers without paths", [l["name"] for l, e in zip(base["layers"], base["empty"]) if e], [])
    lower, upper = ezdxf_box([p for ps in theirs.values() for p in ps])
    box = box_of(base["box"])
    check("the box is ezdxf's", all(math.isclose(a, b, abs_tol=1e-6) for a, b in zip(box[0] + box[1], lower + upper)),
          True)

    # Reading, in any way, changes no answer.
    for name in ("walked", "oneMember", "parsed", "numberAsText", "copied", "nullPrototype"):
        check(f"{name}: answers as untouched", got[name], base)

    # A write after reading is seen by the calls after it, and nothing else changes.
    renamed = copy.deepcopy(base)
    renamed["layers"][0]["name"] = "renamed"
    check("renamed: the new name, the rest as before", got["renamed"], renamed)

    holes = names.index("holes")
    moved = got["moved"]
    ends = [s["content"]["to"]["entries"] for p in moved["paths"][holes] for s in p]
    check("moved: the moved end in the layer's paths", [1000 + 70, 5000] in ends, True)
    check("moved: the box reaches the moved end", box_of(moved["box"])[1], [max(upper[0], 1070), 5000])
    check("moved: the other layers as before", [p for k, p in enumerate(moved["paths"]) if k != holes],
          [p for k, p in enumerate(base["paths"]) if k != holes])
    check("moved: the scene changed", moved["scene"] != base["scene"], True)
    check("the part of the outline and the marks, where neither changed",
          [got[name]["part"] for name in ("renamed", "moved", "damaged")], [base["part"]] * 3)

    regrouped = got["regrouped"]
    marks = names.index("marks")
    check("regrouped: the path left its layer", [regrouped["paths"][marks], regrouped["empty"][marks]], [[], True])
    check("regrouped: the other layer holds it", regrouped["paths"][holes], base["paths"][holes] + base["paths"][marks])
    check("regrouped: the same box and layers", [regrouped["box"], regrouped["layers"]], [base["box"], base["layers"]])
    check("regrouped: the part has lost its marks", regrouped["part"] != base["part"], True)

    # A damaged segment: the calls that read it refuse the drawing, the others answer.
    damaged = dict({"paths": [None] * len(names), "box": None, "scene": None, "empty": None, "numbers": None},
                   **got["damaged"])
    refused = lambda v: isinstance(v, dict) and "error" in v
    check("damaged: refused where the segment is read",
          [refused(damaged["paths"][damaged_layer]), refused(damaged["box"]), refused(damaged["scene"])],
          [True, True, True])
    check("damaged: the other layers as before",
          [damaged["layers"], damaged["empty"], damaged["numbers"]] +
          [p for k, p in enumerate(damaged["paths"]) if k != damaged_layer],
          [base["layers"], base["empty"], base["numbers"]] +
          [p for k, p in enumerate(base["paths"]) if k != damaged_layer])
    check.finish("drawing calls after a script read or wrote the drawing answer for what it holds")


if __name__ == "__main__":
    main(sys.argv[1])
