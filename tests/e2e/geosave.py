#!/usr/bin/env python3
"""Scenes saved as GEO drawings through the program: zorv.geo.util.renderScene(scene, "geo")
of a square against the text built here line by line, of a richer part against the lines
that its contours, attribute and bending must have, and of seeded random scenes read with
the tests' own GEO reading (georeading.py), every segment on its layer, and read back with
createLayered to the same; the refusals and the empty scene.

Usage: geosave.py ZORVCLI
"""

import json
import math
import random
import re
import sys
import tempfile
import os
import time

from fsscript import ATTEMPT, Checks, run_module
from georeading import COLOUR_PLACES, drawn_segments

MODULE = ATTEMPT + r"""
function v(e) { return {entries: e}; }
function stored(p, q) { return {from: v(p), to: v(q), center: v([0, 0]), radius: -1, length: Math.hypot(q[0] - p[0], q[1] - p[1]), type: 1}; }
function ring(points) { return {path: points.map((p, i) => stored(p, points[(i + 1) % points.length]))}; }
function segment(s) {
    return s.center === undefined ? {type: "line", content: {from: v(s.from), to: v(s.to)}}
                                  : {type: "arc", content: {from: v(s.from), to: v(s.to), center: v(s.center), ccw: s.ccw}};
}
function text(buffer) { return String.fromCharCode(...new Uint8Array(buffer)); }
function build(g, spec) {
    let scene = g.createScene(spec.data);
    for (const item of spec.items) {
        const style = {strokeColor: item.color, strokeStyle: item.dashed ? "dashed" : "continuous"};
        if (item.kind === "polygon") {
            scene = g.addPolygonsToScene(scene, [ring(item.outer)], style);
        } else if (item.kind === "iop") {
            scene = g.addInnerOuterPolygonsToScene(scene, [{outerPolygon: ring(item.outer), innerPolygons: item.holes.map(ring)}], style);
        } else if (item.kind === "segments") {
            scene = g.addSegmentsToScene(scene, item.segments.map(segment), style);
        } else if (item.kind === "bend") {
            scene = g.addBendLinesToScene(scene, false, [{constructedInnerRadius: 1, resultingInnerRadius: 1, bendAngle: item.angle,
                                                          bendDescriptor: 0, segments: item.segments.map(segment)}], [item.data]);
        } else if (item.kind === "label") {
            scene = g.addLabelsToScene(scene, [{position: v(item.at), text: item.text}]);
        }
    }
    return scene;
}
export function run() {
    const g = zorv.geo.util;
    return SCENES.map(spec => attempt(() => {
        const bytes = g.renderScene(build(g, spec), "geo", {});
        const layered = g.createLayered(bytes);
        return {text: text(bytes), layered: layered === undefined ? "undefined" : layered,
                extra: g.createLayeredExtraData(bytes)};
    }));
}
"""

ZERO3 = "0.000000000 0.000000000 0.000000000"
IDENTITY = ["1.000000000 0.000000000 0.000000000 0.000000000", "0.000000000 1.000000000 0.000000000 0.000000000",
            "0.000000000 0.000000000 1.000000000 0.000000000", "0.000000000 0.000000000 0.000000000 1.000000000"]
COLOURS = ["black", "white", "green", "yellow", "cyan", "blue", "magenta", "none", "red", "lightgrey", "lime",
           "turquoise", "violet", "saddlebrown", "darkorange", "sienna", "closedContour", "closedInnerContour",
           "closedOuterContour", "openContour", "engraving", "bendLine", "bendLineUp", "bendLineDown"]
GEO_COLOUR = dict(zip(COLOURS, [0, 1, 4, 3, 5, 6, 7, 1, 2, 1, 4, 5, 6, 0, 2, 2, 1, 1, 1, 1, 3, 4, 4, 4]))
BEND = {"green", "bendLine", "bendLineUp", "bendLineDown"}


def f9(x):
    return f"{x:.9f}"


def square_text(date):
    """The whole text of the square of (10, 20) to (30, 40), material 1.0038, thickness 2."""
    point = lambda n, x, y: ["P", str(n), f"{f9(x)} {f9(y)} 0.000000000", "|~"]
    lines = (["#~1", "1.03", "0", date, ZERO3, "20.000000000 20.000000000 0.000000000", f9(0), "1", f9(0.001), "0",
              "1", "##~~", "#~11", "SQUARE", "the comment", "", "", "", "St37-20", f9(2), "", "", "", "1", "0", "0"] +
             ["0"] * 6 + ["", "##~~", "#~END"] +
             ["#~3", "", "LASER", "", "0.000000000 0.000000000 1.000000000"] + IDENTITY +
             [ZERO3, "20.000000000 20.000000000 0.000000000", "10.000000000 10.000000000 0.000000000", f9(400),
              "1", "0", "0", "0", "0", "##~~", "#~30", "WERKSTOFF@1.0038", "#~TTINFO_END", "#~31"] +
             point(1, 0, 0) + point(2, 0, 20) + point(3, 20, 0) + point(4, 20, 20) +
             ["##~~", "#~33", "", "1 24 0", "0", "0.000000000 0.000000000 1.000000000", ZERO3,
              "20.000000000 20.000000000 0.000000000", "10.000000000 10.000000000 0.000000000", f9(400), "0", "##~~",
              "#~331"])
    for a, b in ((1, 3), (3, 4), (4, 2), (2, 1)):
        lines += ["LIN", "0 0", f"{a} {b}", "|~"]
    return lines + ["##~~", "#~KONT_END", "#~END", "#~EOF"]


def rectangle(x0, y0, x1, y1):
    return [[x0, y0], [x1, y0], [x1, y1], [x0, y1]]


def data(**values):
    out = {"material": "", "thickness": 0, "identifier": "", "comment": "", "globalMaterial": ""}
    out.update(values)
    return out


def bend_data(upper="UPPER-A"):
    return {"zValue": 0, "bendAngle": math.pi / 2, "innerRadius": 2, "upperDieGroup": upper, "lowerDieGroup": "LOWER-B",
            "sharpDeduction": 4.5}


def rich_scene(identifier="RICH", upper="UPPER-A"):
    return {"data": data(material="1.0038", thickness=2, identifier=identifier),
            "items": [{"kind": "iop", "color": "black", "outer": rectangle(10, 5, 110, 55), "holes": [rectangle(30, 15, 40, 25)]},
                      {"kind": "segments", "color": "engraving", "segments": [{"from": [20, 40], "to": [60, 40]}]},
                      {"kind": "segments", "color": "red",
                       "segments": [{"from": [90, 30], "to": [80, 40], "center": [80, 30], "ccw": True}]},
                      {"kind": "bend", "angle": 90, "data": bend_data(upper),
                       "segments": [{"from": [70, 5], "to": [70, 55]}]}]}


def random_scene(seed):
    """A frame and, inside it, parts with holes, circles, open lines and arcs, engravings,
    bend lines, dropped bend-colour segments and labels. Returns the spec and the segments
    expected per layer, moved to the origin."""
    rng = random.Random(seed)
    ox, oy = rng.randrange(-50, 50), rng.randrange(-50, 50)
    expected = {}

    def put(layer, s):
        expected.setdefault(layer, []).append(s)

    def closed_layer(colour, dashed):
        return 8 * (1 if dashed else 0) + COLOUR_PLACES[GEO_COLOUR[colour]]

    def ring_segments(points):
        return [("line", (p[0] - ox, p[1] - oy), (q[0] - ox, q[1] - oy)) for p, q in zip(points, points[1:] + points[:1])]

    items = [{"kind": "polygon", "color": "black", "outer": rectangle(ox, oy, ox + 1000, oy + 600)}]
    for s in ring_segments(rectangle(ox, oy, ox + 1000, oy + 600)):
        put(1, s)
    for i in range(rng.randrange(3, 8)):
        x, y = ox + 20 + 120 * i, oy + 20 + rng.randrange(0, 300)
        w, h = round(rng.uniform(40, 100), 3), round(rng.uniform(40, 100), 3)
        colour, dashed = rng.choice(COLOURS), rng.random() < 0.3
        outer = rectangle(x, y, x + w, y + h)
        holes = [rectangle(x + 10, y + 10, x + 20, y + 20)] if rng.random() < 0.7 else []
        items.append({"kind": "iop", "color": colour, "dashed": dashed, "outer": outer, "holes": holes})
        for r in [outer] + holes:
            for s in ring_segments(r):
                put(closed_layer(colour, dashed), s)
    for i in range(rng.randrange(1, 4)):
        cx, cy, r = ox + 100 + 150 * i, oy + 500, rng.randrange(5, 30)
        colour, dashed = rng.choice(COLOURS), rng.random() < 0.3
        items.append({"kind": "segments", "color": colour, "dashed": dashed,
                      "segments": [{"from": [cx + r, cy], "to": [cx + r, cy], "center": [cx, cy], "ccw": True}]})
        put(closed_layer(colour, dashed), ("circle", (cx - ox, cy - oy), r))
    for i in range(rng.randrange(2, 6)):
        colour = rng.choice([c for c in COLOURS if c not in BEND])
        x0, y0 = round(rng.uniform(10, 990), 3), round(rng.uniform(400, 590), 3)
        x1, y1 = round(rng.uniform(10, 990), 3), round(rng.uniform(400, 590), 3)
        items.append({"kind": "segments", "color": colour, "segments": [{"from": [ox + x0, oy + y0], "to": [ox + x1, oy + y1]}]})
        put(6, ("line", (x0, y0), (x1, y1)))
    for i in range(rng.randrange(1, 4)):
        colour = rng.choice([c for c in COLOURS if c not in BEND])
        cx, cy, r, ccw = 200 + 100 * i, 450, rng.randrange(5, 30), rng.random() < 0.5
        items.append({"kind": "segments", "color": colour,
                      "segments": [{"from": [ox + cx + r, oy + cy], "to": [ox + cx, oy + cy + r], "center": [ox + cx, oy + cy],
                                    "ccw": ccw}]})
        put(6, ("arc", (cx + r, cy), (cx, cy + r), (cx, cy), r, ccw))
    items.append({"kind": "segments", "color": "green", "segments": [{"from": [ox + 5, oy + 5], "to": [ox + 9, oy + 9]}]})
    items.append({"kind": "label", "at": [ox + 500, oy + 300], "text": "LABEL"})
    for i in range(rng.randrange(1, 4)):
        x = ox + 40 + 120 * i + 0.5
        angle = rng.choice([90, -90, 45, -135])
        items.append({"kind": "bend", "angle": angle, "data": bend_data(),
                      "segments": [{"from": [x, oy + 380], "to": [x, oy + 395]}]})
        put(34 if angle < 0 else 33, ("line", (x - ox, 380), (x - ox, 395)))
    return {"data": data(identifier=f"RANDOM-{seed}"), "items": items}, expected


def key(s):
    """A segment as (kind, numbers), independent of its direction."""
    if s[0] == "line":
        a, b = sorted([s[1], s[2]])
        return ("line", a + b)
    if s[0] == "circle":
        return ("circle", s[1] + (s[2],))
    _, p, q, c, r, ccw = s
    if not ccw:
        p, q = q, p
    return ("arc", p + q + c + (r,))


def drawn(layered):
    """The layered drawing's segments per layer, in the terms of key()."""
    out = {}
    for entry in layered["layeredPaths"]:
        for s in entry["second"]:
            p, q = tuple(s["from"]["entries"]), tuple(s["to"]["entries"])
            if s["type"] == 1:
                item = ("line", p, q)
            elif math.dist(p, q) < 1e-9:
                c = tuple(s["center"]["entries"])
                item = ("circle", c, s["radius"])
            else:
                item = ("arc", p, q, tuple(s["center"]["entries"]), s["radius"], s["type"] == 2)
            out.setdefault(entry["first"], []).append(item)
    return out


def same_segments(ours, theirs):
    rounded = lambda k: (k[0], tuple(round(x, 6) for x in k[1]))
    a, b = sorted(map(key, ours), key=rounded), sorted(map(key, theirs), key=rounded)
    return len(a) == len(b) and all(x[0] == y[0] and all(abs(u - w) < 1e-9 for u, w in zip(x[1], y[1]))
                                    for x, y in zip(a, b))


def sections(lines, marker, end):
    """The line lists of every section that starts with marker and ends with end."""
    out, current = [], None
    for line in lines:
        if line == marker:
            current = []
        elif current is not None:
            if line == end:
                out.append(current)
                current = None
            else:
                current.append(line)
    return out


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    square = {"data": data(material="1.0038", thickness=2, identifier="SQUARE", comment="the comment"),
              "items": [{"kind": "polygon", "color": "black", "outer": rectangle(10, 20, 30, 40)}]}
    randoms = [random_scene(seed) for seed in range(12)]
    scenes = ([square, rich_scene(), rich_scene(identifier="TWO\nLINES"), rich_scene(upper="UP\nX"),
               {"data": data(), "items": []}] + [spec for spec, _ in randoms])
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        before = time.strftime("%d.%m.%Y")
        out, log = run_module(zorvcli, home, work, MODULE.replace("SCENES", json.dumps(scenes)))
        after = time.strftime("%d.%m.%Y")

    lines = out[0]["text"].split("\r\n")
    check("square: the text ends with a line end", lines[-1], "")
    # The day the drawing was written: the day of the run, at either end of it.
    today = lines[3] if lines[3] in (before, after) else before
    check("square: the date line", bool(re.fullmatch(r"\d\d\.\d\d\.\d{4}", lines[3])) and lines[3] == today, True)
    expected = square_text(today)
    check("square: line count", len(lines) - 1, len(expected))
    for number, (got, want) in enumerate(zip(lines, expected), 1):
        check(f"square: line {number}", got, want)
    check("square: extra data", out[0]["extra"], {"thickness": 2, "name": "SQUARE", "material": "St37-20"})

    rich = out[1]
    text = rich["text"].split("\r\n")
    contours = sections(text, "#~33", "#~KONT_END")
    check("rich: contours", [c[1:3] for c in contours],
          [["1 24 0", "1"], ["2 24 1", "0"], ["3 25 0", "2"], ["4 25 0", "3"]])
    check("rich: intValue3 of the contours", [c[8] for c in contours], ["0", "1", "1", "1"])
    attributes = sections(text, "#~36", "#~ATTRIBUTE_END")
    check("rich: the mark attribute", attributes, [["ATT", "1", "18", "MARK", "PROCESS_TYPE", "0", "|~"]])
    records = [c[c.index("#~331") + 1:] for c in contours]

    def attribute_lines(record):
        rest = record[2 + {"LIN": 1, "ARC": 2}[record[0]]:]
        return [] if rest[0] == "|~" else rest[:1 + int(rest[0])]
    check("rich: the mark on the engraving only", [attribute_lines(r) for r in records], [[], [], ["1", "1"], []])
    check("rich: the engraving's pen", records[2][1], "3 0")
    check("rich: the red arc's pen", records[3][1], "2 0")
    bending = sections(text, "#~37", "#~BIEG_END")
    check("rich: the bending", bending[0][:8] if bending else None,
          ["0 0 0", "90.000000000 0.000000000", "2.000000000 0.000000000", "4.500000000", "UPPER-A", "LOWER-B", "##~~",
           "#~371"])
    check("rich: one bend line of colour 4", [bending[0][8:10], bending[0].count("LIN")], [["LIN", "4 0"], 1])
    outline = [("line", tuple(p), tuple(q)) for p, q in zip(rectangle(0, 0, 100, 50), rectangle(0, 0, 100, 50)[1:] + [[0, 0]])]
    hole = [("line", tuple(p), tuple(q)) for p, q in zip(rectangle(20, 10, 30, 20), rectangle(20, 10, 30, 20)[1:] + [[20, 10]])]
    for reading, layers in (("read here", drawn_segments(rich["text"])), ("read back", drawn(rich["layered"]))):
        check(f"rich, {reading}: outline and hole on Black Solid", same_segments(layers.get(1, []), outline + hole), True)
        check(f"rich, {reading}: the open lines on layer 6", same_segments(layers.get(6, []), [
            ("line", (10, 35), (50, 35)), ("arc", (80, 25), (70, 35), (70, 25), 10, True)]), True)
        check(f"rich, {reading}: the bend line on Bend Solid", same_segments(layers.get(33, []), [("line", (60, 0), (60, 50))]),
              True)
        check(f"rich, {reading}: nothing else", sorted(layers), [1, 6, 33])
    check("rich: extra data", rich["extra"], {"thickness": 2, "name": "RICH", "material": "St37-20"})

    check("identifier with a line break",
          out[2], {"error": "geo.util.renderScene(): GEO drawing not written: the header's name holds a line break"})
    check("die group with a line break",
          out[3], {"error": "geo.util.renderScene(): GEO drawing not written: a bending's upper die group holds a line break"})
    check("empty scene: no bytes", [out[4]["text"], out[4]["layered"]], ["", "undefined"])
    check("empty scene: the log line", "No part found in scene." in log, True)

    for (spec, expected), got in zip(randoms, out[5:]):
        name = spec["data"]["identifier"]
        if not isinstance(got, dict) or got.get("layered") in (None, "undefined"):
            check(f"{name}: read back", got, "a drawing")
            continue
        for reading, layers in (("read here", drawn_segments(got["text"])), ("read back", drawn(got["layered"]))):
            check(f"{name}, {reading}: layers", sorted(layers), sorted(expected))
            for layer in sorted(set(layers) | set(expected)):
                check(f"{name}, {reading}: segments of layer {layer}",
                      same_segments(layers.get(layer, []), expected.get(layer, [])), True)
    check.finish("scenes saved as GEO drawings read back through the program")


if __name__ == "__main__":
    main()
