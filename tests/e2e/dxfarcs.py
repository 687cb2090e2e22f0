#!/usr/bin/env python3
"""Arcs of any radius written by scripts: a scene of closed contours, each an arc (radius 10
to 2.1e8, sweep 1e-9 to pi) and two lines through a point on the centre's side, added with
zorv.geo.util.addSegmentsToScene and written with renderScene(scene, "dxf", {}). ezdxf
(tests/dxfclosure.py) finds every contour closed within 1e-6 and shapely polygonizes
them all; createLayered reads the contours within the reach of models (1e8 mm) back with
every end within 1e-6 of the arc's, and refuses the file of all of them, whose widest arcs
reach beyond it.
The same holds for the flat part of the imported Cover sample, bent by the bundled hooks,
whose straight edges beside its hems (free curves of the unfolding) come out as lines, not
as arcs of a radius that only rounding decides.

Usage: dxfarcs.py ZORVCLI CLOSURE_SCRIPT SAMPLE_DATA_DIR
"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

from fsscript import Checks, run_module, sample

MODULE = r"""
function v(e) { return {entries: e}; }
export function run() {
    const g = zorv.geo.util;
    const scene = g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""});
    const segments = CONTOURS.reduce((all, c) => all.concat([
        {type: "arc", content: {from: v(c.from), to: v(c.to), center: v(c.center), ccw: c.ccw}},
        {type: "line", content: {from: v(c.to), to: v(c.corner)}},
        {type: "line", content: {from: v(c.corner), to: v(c.from)}}]), []);
    const text = g.renderScene(g.addSegmentsToScene(scene, segments, {}), "dxf", {});
    const near = segments.filter((s, i) => NEAR.indexOf(Math.floor(i / 3)) >= 0);
    const nearText = g.renderScene(g.addSegmentsToScene(g.createScene({material: "", thickness: 0, identifier: "",
        comment: "", globalMaterial: ""}), near, {}), "dxf", {});
    const layered = g.createLayered(nearText);
    const read = g.layers(layered).reduce((all, l) => all.concat(g.layerPaths(layered, l.descriptor)), []);
    return {written: zorv.io.fs.writeFile("arcs.dxf", text), read: read, all: g.createLayered(text) === undefined};
}
"""


COVER = "openamr_MMP.01.00.00.001_Cover.STEP"

FLAT = r"""
export function run() {
    zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile("cover.step"), id: "cover"}}]);
    const v = zorv.graph.vertices().find(u => zorv.node.workStepType(u) === "sheetBending");
    const g = zorv.geo.util;
    const polygons = zorv.cam.util.extractInnerOuterPolygons(zorv.node.twoDimRep(v));
    const scene = g.addInnerOuterPolygonsToScene(
        g.createScene({material: "", thickness: 0, identifier: "", comment: "", globalMaterial: ""}), polygons, {});
    const large = polygons.reduce((n, p) => n + p.outerPolygon.path.filter(s => s.type === 2 || s.type === 3)
                                                  .filter(s => s.radius > 1e6).length, 0);
    return {written: zorv.io.fs.writeFile("cover.dxf", g.renderScene(scene, "dxf", {})), large: large};
}
"""


def closure(script, path):
    run = subprocess.run([sys.executable, script, path], capture_output=True, text=True, check=True)
    return json.loads(run.stdout)


def contours():
    out = []
    for radius in (10, 1e4, 1e6, 2.1e8):
        for sweep in (1e-9, 1e-6, 1e-3, 0.1, 1, math.pi):
            towards = 0.6 + len(out) * 0.37
            inward = (-math.cos(towards), -math.sin(towards))
            centre = (120.25 + radius * inward[0], -35.5 + radius * inward[1])
            at = lambda a: (centre[0] + radius * math.cos(towards + a), centre[1] + radius * math.sin(towards + a))
            a, b = at(-sweep / 2), at(sweep / 2)
            if math.dist(a, b) < 1e-4:
                continue  # ends within 1e-4: a full circle to the geometry
            ccw = len(out) % 2 == 0
            corner = ((a[0] + b[0]) / 2 + inward[0], (a[1] + b[1]) / 2 + inward[1])
            out.append({"from": a if ccw else b, "to": b if ccw else a, "center": centre, "ccw": ccw,
                        "corner": corner})
    return out


def reach(shape):
    """The farthest coordinate of the contour: its arc's ends and the extreme points of the
    circle that the arc passes, and the corner."""
    cx, cy = shape["center"]
    r = math.dist(shape["from"], shape["center"])
    start = math.atan2(shape["from"][1] - cy, shape["from"][0] - cx)
    sweep = (math.atan2(shape["to"][1] - cy, shape["to"][0] - cx) - start) % (2 * math.pi)
    if not shape["ccw"]:
        sweep -= 2 * math.pi
    points = [shape["from"], shape["to"], shape["corner"]]
    for k in range(4):
        angle = k * math.pi / 2
        passed = (angle - start) % (2 * math.pi) if sweep > 0 else (start - angle) % (2 * math.pi)
        if passed < abs(sweep):
            points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return max(abs(c) for p in points for c in p)


def point(p):
    return tuple(p["entries"])


def main():
    zorvcli, closure_script, data = sys.argv[1:4]
    check = Checks()
    shapes = contours()
    near = [i for i, shape in enumerate(shapes) if reach(shape) < 0.99e8]
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, f"const CONTOURS = {json.dumps(shapes)};\nconst NEAR = {near};\n"
                              + MODULE)
        check("file written", out["written"], True)
        arcs = closure(closure_script, os.path.join(work, "arcs.dxf"))
    check("contours beyond the reach of models", len(near) < len(shapes), True)
    check("the file of all contours refused", out["all"], True)
    check("its reason in the log", "mm, beyond the 1e+08 mm within which the kit's tolerance holds" in log, True)
    check("entities", arcs["entities"], 3 * len(shapes))
    check("open ends", arcs["openEnds"], 0)
    check("gaps within 1e-6", arcs["worstGap"] <= 1e-6, True)
    check("pieces shapely cannot use", arcs["leftOver"], 0)

    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        shutil.copy(sample(data, "step", COVER), os.path.join(work, "cover.step"))
        flat, _ = run_module(zorvcli, home, work, FLAT)
        check("cover: file written", flat["written"], True)
        cover = closure(closure_script, os.path.join(work, "cover.dxf"))
    check("cover: its outline holds no arcs of radius above 1e6", flat["large"], 0)
    check("cover: open ends", cover["openEnds"], 0)
    check(f"cover: gaps within 1e-6 ({cover['worstGap']})", cover["worstGap"] <= 1e-6, True)
    check("cover: pieces shapely cannot use", cover["leftOver"], 0)

    # The import reads each arc back counter-clockwise (a clockwise one reversed), or as the
    # line of its chord when it was nearly straight.
    ends = [(point(s["content"]["from"]), point(s["content"]["to"])) for path in out["read"] for s in path]
    check("segments read back", len(ends), 3 * len(near))
    for i, shape in enumerate(shapes[k] for k in near):
        if 3 * i >= len(ends):
            break
        got = ends[3 * i]
        expected = [tuple(shape["from"]), tuple(shape["to"])]
        worst = min(max(math.dist(got[0], expected[0]), math.dist(got[1], expected[1])),
                    max(math.dist(got[0], expected[1]), math.dist(got[1], expected[0])))
        check(f"contour {i}: arc ends within 1e-6", worst <= 1e-6, True)
    check.finish(f"{len(shapes)} arcs and the Cover's flat part written by scripts and read back closed")


if __name__ == "__main__":
    main()
