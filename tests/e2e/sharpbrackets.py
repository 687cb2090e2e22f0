#!/usr/bin/env python3
"""An L-bracket of 2 mm sheet, 30 x 28.7 x 32 mm, three holes of 4.5 mm in each leg, its outer
corner rounded with R1 and its inner corner sharp, built by the geometry kit and written as
STEP (subprojects/vncad/tests/bracketfixture.hpp): once with the inner corner an edge, and
twice with it drawn as a planar strip across the corner, as some writers put a sharp bend: a
strip of 1e-6 mm, whose region the kit makes, and one of 3e-8 mm, below the model's precision,
whose region the kit refuses. Through the program each is a bent part of 2 mm whose only
offered flat-part step is sheet bending, with no failed detection in the log, and each has the
flat part of the sharp one: one contour with the six holes, read by shapely as a valid polygon
whose holes are circles of 4.5 mm, its outline a rectangle 30 wide whose length lies between
the flanges' inner lengths (56.7) and those plus the bend's arc at the sheet's outer side.

Usage: sharpbrackets.py ZORVCLI FIXTURESTEP
"""

import json
import math
import os
import subprocess
import sys
import tempfile

from shapely.geometry import Polygon

from fsscript import ATTEMPT, Checks, run_module

STRIPS = [None, "1e-6", "3e-8"]
STEPS = ["sheetCutting", "sheetBending", "tubeCutting"]
THICKNESS = 2.0
WIDTH = 30.0
INNER_LENGTH = (32 - THICKNESS) + (28.7 - THICKNESS)
HOLE = 4.5
ARC_CCW, ARC_CW = 2, 3  # the types of a segment as scripts read them

MODULE = ATTEMPT + r"""
export function run() {
    const out = {};
    for (const [name, path] of Object.entries(FILES)) {
        zorv.graphManipulator.clear();
        zorv.graphManipulator.add([{type: "assembly", content: {data: zorv.io.fs.readFile(path), id: name}}]);
        // The part itself: the vertex nothing is made from (a bent part's cut blank and
        // sheet lead to it).
        const parts = zorv.graph.vertices().filter(v => zorv.node.inputAssembly(v) !== undefined &&
                                                        zorv.graph.targets(v).length === 0);
        out[name] = parts.map(v => {
            const row = {type: zorv.node.workStepType(v), thickness: attempt(() => zorv.node.sheetThickness(v)),
                         offered: zorv.node.checkWorkStepAvailability(v, STEPS)};
            const rep = zorv.node.twoDimRep(v);
            if (row.type === "sheetBending" && rep !== undefined) {
                row.contours = zorv.cam.util.extractInnerOuterPolygons(rep).map(iop => ({
                    path: [iop.outerPolygon, ...iop.innerPolygons].map(p => p.path.map(s => ({
                        from: s.from.entries, to: s.to.entries, center: s.center ? s.center.entries : null, type: s.type})))}));
            }
            return row;
        });
    }
    return out;
}
"""


def ring(path):
    """The ring of a contour's segments, arcs densified to chords of at most 0.001 rad."""
    points = []
    for s in path:
        points.append(tuple(s["from"]))
        if s["type"] in (ARC_CCW, ARC_CW):
            cx, cy = s["center"]
            r = math.dist(s["from"], s["center"])
            a0 = math.atan2(s["from"][1] - cy, s["from"][0] - cx)
            a1 = math.atan2(s["to"][1] - cy, s["to"][0] - cx)
            ccw = s["type"] == ARC_CCW
            sweep = (a1 - a0) if ccw else (a0 - a1)
            if sweep <= 1e-12:
                sweep += 2 * math.pi
            steps = max(2, int(sweep / 1e-3))
            for k in range(1, steps):
                a = a0 + (sweep if ccw else -sweep) * k / steps
                points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def main():
    zorvcli, fixturestep = sys.argv[1], sys.argv[2]
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        files = {}
        for strip in STRIPS:
            name = "sharp" if strip is None else f"strip {strip}"
            files[name] = os.path.join(work, f"bracket{len(files)}.step")
            subprocess.run([fixturestep, "lbracket", files[name]] + ([strip] if strip else []), check=True)
        out, log = run_module(zorvcli, home, work,
                              f"const FILES = {json.dumps(files)};\nconst STEPS = {json.dumps(STEPS)};\n" + MODULE)

    check("no sheet detection failed", [line for line in log.splitlines() if "Sheet detection failed" in line], [])
    flats = {}
    for name, rows in out.items():
        check(f"{name}: one part", len(rows), 1)
        if len(rows) != 1:
            continue
        row = rows[0]
        check(f"{name}: bent", row["type"], "sheetBending")
        check(f"{name}: its thickness", row["thickness"], THICKNESS)
        check(f"{name}: the steps offered", row["offered"], ["sheetBending"])
        contours = row.get("contours", [])
        check(f"{name}: one flat contour", len(contours), 1)
        if len(contours) != 1:
            continue
        rings = [ring(p) for p in contours[0]["path"]]
        flat = Polygon(rings[0], rings[1:])
        flats[name] = flat
        check(f"{name}: a valid flat ({flat.is_valid})", flat.is_valid, True)
        check(f"{name}: six holes", len(rings) - 1, 6)
        for k, hole in enumerate(rings[1:]):
            area = Polygon(hole).area
            check(f"{name}: hole {k} a circle of {HOLE} ({area})",
                  math.isclose(area, math.pi * HOLE * HOLE / 4, rel_tol=1e-5), True)
        x0, y0, x1, y1 = flat.exterior.bounds
        width, length = sorted((x1 - x0, y1 - y0))
        check(f"{name}: 30 wide ({width})", math.isclose(width, WIDTH, abs_tol=1e-6), True)
        check(f"{name}: the outline a rectangle", math.isclose(Polygon(rings[0]).area, width * length, rel_tol=1e-9),
              True)
        check(f"{name}: the length {length} between the inner and the outer developed length",
              INNER_LENGTH <= length <= INNER_LENGTH + math.pi / 2 * THICKNESS, True)
    sharp = flats.get("sharp")
    for name, flat in flats.items():
        if sharp is not None and flat is not sharp:
            check(f"{name}: the sharp bracket's flat (symmetric difference {flat.symmetric_difference(sharp).area})",
                  flat.symmetric_difference(sharp).area < 1e-9 * sharp.area, True)
    check.finish("a bracket bent sharp is a sheet part, whether its inner corner is an edge or a strip")


if __name__ == "__main__":
    main()
