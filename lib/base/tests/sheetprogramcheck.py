"""Rebuilds the toolpath of a sheet's laser program from its NC lines and checks it against
the sheet's contours with shapely.

Usage: sheetprogramcheck.py FILE. FILE is the LST text (read by the tests' reader,
subprojects/vncam/tests/lstreader.py); FILE.contours holds "sheet W H" and one line
"contour x y x y ..." per contour (its sample points, 0.1 mm apart). The NC program is that
of the first row of "PROGRAMM", absolute coordinates: G1, G2 and G3 move the head (an axis
left out keeps its value; I and J give an arc's centre from its start; G823 marks a movement
with the beam suppressed), TC_LASER_ON switches the laser on and TC_LASER_OFF off.

Checks:
- every contour is traced by the laser: no point of the contour lies farther than 1e-3 from
  the cutting movements, beyond the rounding of the NC text (2.5e-3 in all);
- every cut begins after a TC_LASER_ON and travels run with the laser off: the cutting
  movements above are those between a TC_LASER_ON and the next TC_LASER_OFF, and no
  travel runs along a contour (less than 0.5 mm of each within 3e-3, its first and last
  0.5 mm, which may lie on the contour it leaves, left out), and once a run of the laser
  has reached a contour (after its approach) it does not leave the contours;
- the head stays on the sheet: every position within [0, W] x [0, H];
- the length cut along the contours equals their total length within 0.1 %.
Prints "ok N L D" (N contours, L the length cut along them, D the largest distance of a
contour point from the cut) or the failures (exit 1).
"""

import math
import os
import sys

import numpy
from shapely.geometry import LineString, MultiLineString
from shapely.ops import substring, unary_union

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "subprojects", "vncam",
                                "tests"))
import lstreader  # noqa: E402

# The NC text writes three decimals: ends lie within 7.1e-4 of the planned ones, and an arc's
# centre may move by a step of the last decimal in each axis to keep its radii equal (1.4e-3).
# The contour lies within 1e-3 of the toolpath beyond that rounding.
HAUSDORFF = 1e-3 + 1.5e-3
BAND = 3e-3
# A travel that crosses a contour at a shallow angle stays in its band for a few hundredths.
ALONG = 0.5


def arc_points(x0, y0, x1, y1, cx, cy, ccw):
    r = math.hypot(x0 - cx, y0 - cy)
    a0 = math.atan2(y0 - cy, x0 - cx)
    a1 = math.atan2(y1 - cy, x1 - cx)
    if ccw:
        while a1 <= a0 + 1e-12:
            a1 += 2 * math.pi
    else:
        while a1 >= a0 - 1e-12:
            a1 -= 2 * math.pi
    # Chords whose sagitta stays below 1e-5 mm.
    step = 2 * math.acos(max(-1.0, 1 - 1e-5 / r)) if r > 1e-5 else math.pi
    n = max(4, int(math.ceil(abs(a1 - a0) / step)))
    return [(cx + r * math.cos(a0 + (a1 - a0) * k / n), cy + r * math.sin(a0 + (a1 - a0) * k / n))
            for k in range(n + 1)]


def directed_distance(points, lines, arcs):
    """The largest distance from the points to the nearest line (x0, y0, x1, y1) or arc
    (cx, cy, r, start angle, sweep)."""
    best = numpy.full(len(points), numpy.inf)
    for start in range(0, len(points), 512):
        p = points[start:start + 512, None, :]
        d = numpy.full(len(p), numpy.inf)
        if len(lines):
            a = lines[:, 0:2]
            ab = lines[:, 2:4] - a
            length2 = numpy.maximum((ab * ab).sum(axis=1), 1e-30)
            t = numpy.clip(((p - a) * ab).sum(axis=2) / length2, 0, 1)
            q = a + t[:, :, None] * ab
            d = numpy.minimum(d, numpy.sqrt(((p - q) ** 2).sum(axis=2)).min(axis=1))
        if len(arcs):
            c = arcs[:, 0:2]
            r, a0, sweep = arcs[:, 2], arcs[:, 3], arcs[:, 4]
            rel = p - c
            radial = numpy.abs(numpy.hypot(rel[:, :, 0], rel[:, :, 1]) - r)
            angle = numpy.arctan2(rel[:, :, 1], rel[:, :, 0])
            # The angle from the start in the arc's turning sense, in [0, 2 pi).
            along = numpy.mod(numpy.where(sweep >= 0, angle - a0, a0 - angle), 2 * numpy.pi)
            inside = along <= numpy.abs(sweep) + 1e-12
            ends = []
            for angle_of_end in (a0, a0 + sweep):
                e = c + numpy.stack([r * numpy.cos(angle_of_end), r * numpy.sin(angle_of_end)], axis=1)
                ends.append(numpy.sqrt(((p - e) ** 2).sum(axis=2)))
            d = numpy.minimum(d, numpy.where(inside, radial, numpy.minimum(ends[0], ends[1])).min(axis=1))
        best[start:start + 512] = d
    return float(best.max())


def moves(text):
    """(line number, points, laser on, suppressed, primitive) per motion, and the failures on
    the way. A primitive is ("L", x0, y0, x1, y1) or ("A", cx, cy, r, start angle, sweep)."""
    out, problems = [], []
    x = y = None
    laser = False
    for number, words in lstreader.nc_lines(text):
        if any(w.startswith("TC_LASER_ON") for w in words):
            laser = True
        if any(w.startswith("TC_LASER_OFF") for w in words):
            laser = False
        motion, v, suppressed = None, {}, False
        for w in words:
            if w in ("G1", "G2", "G3"):
                motion = int(w[1])
            elif w == "G823":
                suppressed = True
            elif w and w[0] in "XYIJ" and len(w) > 1:
                v[w[0]] = float(w[1:])
        # A motion word alone sets the mode ("G90 G1"); a full circle names only its centre.
        if motion is None or not v:
            continue
        if (x is None and "X" not in v) or (y is None and "Y" not in v):
            problems.append(f"N{number}: an axis left out before the position is known")
            return out, problems
        sx, sy = x, y
        x, y = v.get("X", x), v.get("Y", y)
        if sx is None:
            continue
        if motion == 1:
            points = [(sx, sy), (x, y)]
            primitive = ("L", sx, sy, x, y)
        else:
            cx, cy = sx + v.get("I", 0.0), sy + v.get("J", 0.0)
            points = arc_points(sx, sy, x, y, cx, cy, motion == 3)
            r = 0.5 * (math.hypot(sx - cx, sy - cy) + math.hypot(x - cx, y - cy))
            a0 = math.atan2(sy - cy, sx - cx)
            a1 = math.atan2(points[-1][1] - cy, points[-1][0] - cx)
            sweep = a1 - a0
            if motion == 3:
                while sweep <= 1e-12:
                    sweep += 2 * math.pi
            else:
                while sweep >= -1e-12:
                    sweep -= 2 * math.pi
            primitive = ("A", cx, cy, r, a0, sweep)
        out.append((number, points, laser, suppressed, primitive))
    return out, problems


def main():
    path = sys.argv[1]
    with open(path, newline="", encoding="utf-8") as f:
        job = lstreader.read(f.read())
    with open(path + ".contours") as f:
        lines = [l.split() for l in f if l.strip()]
    width, height = float(lines[0][1]), float(lines[0][2])
    contours = []
    for l in lines[1:]:
        v = [float(t) for t in l[1:]]
        pts = list(zip(v[0::2], v[1::2]))
        contours.append(LineString(pts + [pts[0]]))
    row = job.blocks()["PROGRAMM"][0].rows[0]
    motions, problems = moves(row.text)

    for number, points, laser, suppressed, _ in motions:
        for px, py in points:
            if not (-1e-9 <= px <= width + 1e-9 and -1e-9 <= py <= height + 1e-9):
                problems.append(f"N{number}: the head leaves the sheet at ({px}, {py})")
                break
    if not any(m[2] for m in motions):
        problems.append("the laser is never switched on")

    cutting = [m for m in motions if m[2] and not m[3] and len(m[1]) >= 2]
    cut = unary_union(MultiLineString([LineString(m[1]) for m in cutting])) if cutting else None
    lines = numpy.array([m[4][1:] for m in cutting if m[4][0] == "L"]).reshape(-1, 4)
    arcs = numpy.array([m[4][1:] for m in cutting if m[4][0] == "A"]).reshape(-1, 5)
    # Boxes of the primitives (an arc's whole circle), to take only those near a contour.
    line_lower = numpy.minimum(lines[:, 0:2], lines[:, 2:4])
    line_upper = numpy.maximum(lines[:, 0:2], lines[:, 2:4])
    arc_lower = arcs[:, 0:2] - arcs[:, 2:3]
    arc_upper = arcs[:, 0:2] + arcs[:, 2:3]
    bands = [c.buffer(BAND) for c in contours]
    along = 0.0
    worst = 0.0
    for k, (contour, band) in enumerate(zip(contours, bands)):
        points = numpy.array(contour.coords)
        low, high = points.min(axis=0) - BAND, points.max(axis=0) + BAND
        near_lines = numpy.all(line_lower <= high, axis=1) & numpy.all(line_upper >= low, axis=1)
        near_arcs = numpy.all(arc_lower <= high, axis=1) & numpy.all(arc_upper >= low, axis=1)
        if not near_lines.any() and not near_arcs.any():
            problems.append(f"contour {k}: not cut")
            continue
        d = directed_distance(points, lines[near_lines], arcs[near_arcs])
        worst = max(worst, d)
        if d > HAUSDORFF:
            problems.append(f"contour {k}: its points lie up to {d:.6f} from the cut")
        along += cut.intersection(band).length
    total = sum(c.length for c in contours)
    if abs(along - total) > 1e-3 * total:
        problems.append(f"cut along the contours {along:.4f} against their length {total:.4f}")

    bandUnion = unary_union(bands)
    # A run of the laser begins with its approach; once it has reached a contour it stays on
    # the contours until the laser goes off.
    reached, previous = False, False
    for number, points, laser, suppressed, _ in motions:
        if laser and not previous:
            reached = False
        previous = laser
        if laser:
            if suppressed:
                continue
            path = LineString(points)
            outside = path.length - path.intersection(bandUnion).length
            if reached and outside >= ALONG:
                problems.append(f"N{number}: the laser stays on for {outside:.4f} mm away from the contours")
            reached = reached or outside < path.length - 1e-9
            continue
        # A travel leaves from the end of a cut and ends at an approach: its ends may lie on a contour.
        travel = LineString(points)
        if travel.length <= 1.0:
            continue
        run = substring(travel, 0.5, travel.length - 0.5).intersection(bandUnion).length
        if run >= ALONG:
            problems.append(f"N{number}: a travel runs {run:.4f} mm along a contour")

    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    print(f"ok {len(contours)} {along:.3f} {worst:.6f}")


if __name__ == "__main__":
    main()
