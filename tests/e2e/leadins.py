#!/usr/bin/env python3
"""Where the laser enters the contours of an LST job, for parts whose outlines start where no
lead-in fits: in a bend-relief slit narrower than a lead-in, at the foot or the top of a
small step, in a comb of slits, holes that are narrow slots, in several sizes, and plates
whose edges have such features at random (seeded) with random starts. Each part
is drawn with its outline starting there, nested four times by zorv.cam.nest2 and written as
a job by zorv.cam.util.createLst; every entry of the job's NC program (its pierce point and
its lead-in up to the contour) is checked against the placed parts with shapely
(subprojects/vncam/tests/lstleadins.py), and every contour is cut once. A hole too narrow
for any pierce point (a slot 0.6 mm wide; a board of 1.591 mm with a hole 0.9 mm across) is
left out of the job of zorv.cam.util.createLstJob, the same job as createLst's, which cuts
every other contour; the job and a warning of the log name the hole with its part, its size
and why.

Usage: leadins.py ZORVCLI
"""

import json
import math
import os
import random
import re
import sys
import tempfile

from camutil import arc, line
from fsscript import Checks, run_module
from lstscript import SHAPES, placed_contours, placed_material

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "subprojects", "vncam",
                                "tests"))
import lstcuts  # noqa: E402
import lstleadins  # noqa: E402

SHEET = (400, 300)
# The job's technology table names no cut size: the program cuts with a kerf of 0.2 mm.
KERF = 0.2

MODULE = SHAPES + r"""
export function run() {
    const n = zorv.cam.nest2;
    const P = {programName: "LEADIN", lttIdentifier: "X1-020-LS-N2S-30-2", sheetThickness: 2,
               sheetMaterial: "1.0038", measureSheet: false, loadingSystem: "manual", evaporate: "none",
               measuringCorner: "lowerLeft", sheetMetalStop: "lowerRight"};
    return CASES.map(([paths, thickness]) => {
        const layered = {layers: [{name: "contour", number: 10}],
                         layeredPaths: paths.map(p => ({first: 0, second: p})),
                         layerToLayeredPathDescriptors: [paths.map((_, k) => k)]};
        const part = zorv.cam.util.twoDimRepFromLayered(layered, [0], [], 0.001).content.twoDimRep;
        const iop = zorv.cam.util.extractInnerOuterPolygons(part)[0];
        const rep = zorv.util.getFutureResult(n.asyncNest(
            {parts: [{iop, minCount: 4, maxCount: 4, fixedRotations: []}], targetBoundary: rect(0, 0, SHEET[0], SHEET[1]),
             nestingDistance: 8}, {timeout: 0, numRelevantNestings: 0}));
        const entry = {start: iop.outerPolygon.path[0].from.entries,
                       iops: n.partDescriptors(rep).map(d => n.partIop(rep, d)),
                       layouts: n.nestingDescriptors(rep).map(d => ({placed: n.nesting(rep, d)}))};
        if (thickness === null) {
            entry.lst = zorv.cam.util.createLst(rep, P);
        } else {
            const Q = Object.assign({}, P, {sheetThickness: thickness});
            entry.job = zorv.cam.util.createLstJob(rep, Q);
            entry.lst = zorv.cam.util.createLst(rep, Q);
        }
        return entry;
    });
}
"""


def ring(points, start=0):
    """The closed path through the points, starting at the given one, as line segments."""
    points = points[start:] + points[:start]
    return [line(points[k], points[(k + 1) % len(points)]) for k in range(len(points))]


def split_edge(points, k, at):
    """The points with one more on the edge from point k, at the fraction `at` of it."""
    (x0, y0), (x1, y1) = points[k], points[(k + 1) % len(points)]
    return points[:k + 1] + [(x0 + at * (x1 - x0), y0 + at * (y1 - y0))] + points[k + 1:]


def slit_outline(width, depth=5.0, size=(60.0, 40.0)):
    """A plate with a bend-relief slit from the middle of its lower edge, counter-clockwise
    from the slit's right mouth."""
    w, h = size
    x = w / 2
    return [(x + width / 2, 0), (w, 0), (w, h), (0, h), (0, 0), (x - width / 2, 0), (x - width / 2, depth),
            (x + width / 2, depth)]


def comb_outline(width, count=4, depth=6.0):
    """A plate with a comb of slits along its lower edge."""
    points = [(80.0, 0.0), (80.0, 30.0), (0.0, 30.0), (0.0, 0.0)]
    for k in range(count):
        x = 10.0 + 18.0 * k
        points += [(x, 0.0), (x, depth), (x + width, depth), (x + width, 0.0)]
    return points


def step_outline(height, up):
    """A plate whose lower edge has a step of the given height at its middle, going up or
    down, counter-clockwise from the plate's lower left corner."""
    low, high = (0.0, height) if up else (height, 0.0)
    return [(0.0, low), (25.0, low), (25.0, high), (50.0, high), (50.0, 30.0), (0.0, 30.0)]


def slot(x, y, length, width):
    """A slot hole (a thin rectangle), clockwise from the middle of its lower side."""
    return [(x + length / 2, y), (x, y), (x, y + width), (x + length, y + width), (x + length, y)]


def cases():
    """Per case: its name and its paths (the outline first)."""
    out = []
    for width in (0.15, 0.268, 0.4):
        s = slit_outline(width)
        # Starts on the slit's left side (at its middle), at its bottom and at its mouth.
        out.append((f"slit {width}: side", [ring(split_edge(s, 5, 0.5), 6)]))
        out.append((f"slit {width}: bottom", [ring(split_edge(s, 6, 0.5), 7)]))
        out.append((f"slit {width}: mouth", [ring(s, 5)]))
        c = comb_outline(width)
        out.append((f"comb {width}", [ring(split_edge(c, 4, 0.5), 5)]))
    for height in (0.2, 0.5, 1.0):
        for up in (True, False):
            s = step_outline(height, up)
            name = f"step {height} {'up' if up else 'down'}"
            out.append((name + ": foot", [ring(s, 1 if up else 2)]))
            out.append((name + ": top", [ring(s, 2 if up else 1)]))
            out.append((name + ": beside", [ring(split_edge(s, 0, 0.99), 1)]))
            out.append((name + ": on its face", [ring(split_edge(s, 1, 0.5), 2)]))
            # A start 0.1 mm after the foot leaves the cut too short a last movement there.
            out.append((name + ": after the foot", [ring(split_edge(s, 2 if up else 1, 0.1 / height), 3 if up else 2)]))
    plate = [(0.0, 0.0), (60.0, 0.0), (60.0, 40.0), (0.0, 40.0)]
    for width in (1.0, 1.2, 2.0):
        out.append((f"slot {width}", [ring(plate), ring(slot(10.0, 10.0, 40.0, width))]))
    for seed in (1, 2, 3):
        rng = random.Random(seed)
        out += [(f"random {seed}.{k}", random_case(rng)) for k in range(30)]
    return out


def random_outline(rng):
    """A plate whose lower edge has small features at random: steps up and down, slits of
    bend-relief widths and notches."""
    points, x, y = [(0.0, 0.0)], 0.0, 0.0
    # The features end before the plate's right edge at 60.
    while x < 44:
        x += rng.uniform(3, 8)
        kind = rng.choice(["step", "slit", "notch"])
        if kind == "step":
            h = rng.choice([0.1, 0.2, 0.3, 0.5, 0.8, 1.2])
            top = y + h if rng.random() < 0.5 or y - h < -3 else y - h
            points += [(x, y), (x, top)]
            y = top
        elif kind == "slit":
            w, d = rng.choice([0.1, 0.15, 0.268, 0.4, 0.6, 0.9]), rng.uniform(0.5, 5)
            points += [(x, y), (x, y + d), (x + w, y + d), (x + w, y)]
            x += w
        else:
            w, d = rng.uniform(0.3, 3), rng.uniform(0.2, 2)
            points += [(x, y), (x, y - d), (x + w, y - d), (x + w, y)]
            x += w
    return points + [(60.0, y), (60.0, 40.0), (0.0, 40.0)]


def random_case(rng):
    """A random outline starting at a random vertex or on an edge near its ends or middle,
    with up to two slot holes starting anywhere."""
    points = random_outline(rng)
    k = rng.randrange(len(points))
    if rng.random() < 0.5:
        points = split_edge(points, k, rng.choice([0.5, 0.05, 0.95, 0.3]))
        k += 1
    paths = [ring(points, k)]
    # The slots lie in bands of their own, so that they keep apart.
    for band in range(rng.randrange(3)):
        width = rng.choice([1.0, 1.1, 1.5, 3.0])
        at = (rng.uniform(5, 30), 10 + 12 * band + rng.uniform(0, 6))
        paths.append(ring(slot(*at, rng.uniform(3, 20), width), rng.randrange(5)))
    return paths


def circle(centre, radius):
    """A full circle as two counter-clockwise arcs."""
    return [arc(centre, radius, 0, 180), arc(centre, radius, 180, 360)]


# The jobs that leave a hole uncut: the case's name, its paths, the sheet's thickness, the
# hole (its index among the part's holes) and its size.
LEFT_OUT = [
    ("a slot too narrow for a pierce point",
     [ring([(0.0, 0.0), (60.0, 0.0), (60.0, 40.0), (0.0, 40.0)]), ring(slot(10.0, 10.0, 40.0, 0.6))], 2, 0, (40, 0.6)),
    ("a board with a hole 0.9 mm across",
     [ring([(0.0, 0.0), (40.0, 0.0), (40.0, 50.0), (0.0, 50.0)]), circle((30, 10), 1.5),
      circle((8.143, 26.243), 0.45)], 1.591, 1, (0.9, 0.9)),
]


def check_entries(check, name, entry, left_out=()):
    """Every lead-in of the entry's jobs in the scrap, and every contour cut once but the
    holes left out (hole indices of the part), which are not cut at all."""
    jobs = lstcuts.sections(entry["lst"])
    for k, (job, layout) in enumerate(zip(jobs[1:], entry["layouts"])):
        program = job.blocks()["PROGRAMM"][0].rows[0].text
        parts = placed_material(entry["iops"], layout["placed"])
        check(f"{name}, sheet {k}: four parts", len(parts), 4)
        check(f"{name}, sheet {k}: every lead-in in the scrap", lstleadins.check(program, parts, KERF), [])
        contours = [(c, h) for outline, holes in placed_contours(entry["iops"], layout["placed"])
                    for c, h in [(outline, -1)] + [(c, h) for h, c in enumerate(holes)]]
        found, _ = lstcuts.cut_order(program, [c for c, _ in contours])
        check(f"{name}, sheet {k}: every contour cut once",
              [c for c, (hits, share) in enumerate(found)
               if contours[c][1] not in left_out and (not hits or share < 0.9 or share > 1.2)], [])
        check(f"{name}, sheet {k}: the holes left out not cut",
              [c for c, (hits, _) in enumerate(found) if contours[c][1] in left_out and hits], [])


def main():
    zorvcli = sys.argv[1]
    check = Checks()
    named = cases()
    inputs = [[paths, None] for _, paths in named] + [[paths, thickness] for _, paths, thickness, _, _ in LEFT_OUT]
    text = MODULE.replace("CASES", json.dumps(inputs)).replace("SHEET", json.dumps(SHEET))
    with tempfile.TemporaryDirectory() as home:
        work = os.path.join(home, "work")
        os.makedirs(work)
        out, log = run_module(zorvcli, home, work, text)
    for (name, paths), entry in zip(named, out):
        first = paths[0][0]["from"]["entries"]
        check(f"{name}: the outline starts where it is drawn to", [round(c, 6) for c in entry["start"]],
              [round(c, 6) for c in first])
        check(f"{name}: an LST job", len(entry["lst"]) > 0, True)
        if entry["lst"]:
            check_entries(check, name, entry)

    warnings = [l for l in log.splitlines() if "[warning] Warning: sheet" in l and "is left out of the job" in l]
    for (name, _, thickness, hole, size), entry in zip(LEFT_OUT, out[len(named):]):
        job = entry["job"]
        check(f"{name}: an LST job, the same as createLst's", [len(job["lst"]) > 0, job["lst"] == entry["lst"]],
              [True, True])
        if not job["lst"]:
            continue
        check_entries(check, name, entry, (hole,))
        # One entry for each placed part, on its layout: its part, the hole, its box on the
        # sheet (that of the placed hole as shapely draws it) and the box's size.
        placed = [(d, k) for d, layout in enumerate(entry["layouts"]) for k in range(len(layout["placed"]))]
        check(f"{name}: the holes left out", [(c["nesting"], c["placedPart"], c["part"], c["hole"])
                                              for c in job["leftOut"]], [(d, k, 0, hole) for d, k in placed])
        for c in job["leftOut"]:
            ring = placed_contours(entry["iops"], entry["layouts"][c["nesting"]]["placed"], 0.05)[c["placedPart"]][1][hole]
            box = c["box"]["lower"]["entries"] + c["box"]["upper"]["entries"]
            check(f"{name}: sheet {c['nesting']}, placed part {c['placedPart']}: its box and size",
                  [round(v, 3) for v in box + c["size"]],
                  [round(v, 3) for v in list(ring.bounds) + [ring.bounds[2] - ring.bounds[0],
                                                             ring.bounds[3] - ring.bounds[1]]])
            check(f"{name}: sheet {c['nesting']}, placed part {c['placedPart']}: the size of the hole",
                  sorted(round(v, 6) for v in c["size"]), sorted(size))
        reason = "no lead-in fits in it: a pierce point keeps 0.49 mm from every contour, and no point of a hole " \
                 f"{min(size):.3f} mm across lies that far from its edge"
        check(f"{name}: why", {c["reason"] for c in job["leftOut"]}, {reason})
        # The warning of each: the sheet, the part's hole, its size and its place, and why.
        for c in job["leftOut"]:
            (x0, y0), (x1, y1) = c["box"]["lower"]["entries"], c["box"]["upper"]["entries"]
            said = [w for w in warnings if f"Warning: sheet {c['nesting']} (program LEADIN{c['nesting']}), " in w
                    and f": hole {hole} of part 0 (placed part {c['placedPart']}), {x1 - x0:.3f} x {y1 - y0:.3f} mm "
                        f"from ({x0:.3f}, {y0:.3f}) to ({x1:.3f}, {y1:.3f}), is left out of the job: {reason}." in w]
            # createLstJob and createLst each say it once.
            check(f"{name}: sheet {c['nesting']}, placed part {c['placedPart']}: the warnings", len(said), 2)
    check.finish("lead-ins of parts that start where none fits: all checks passed")


if __name__ == "__main__":
    main()
