#!/usr/bin/python3
"""Outside reference for the no-fit and inner-fit polygons, with shapely (GEOS).

Request lines; a polygon is its outer ring, then its holes, the rings separated by "|",
each ring a list of x y pairs; polygons are separated by ";":
  pair ID A ; B ; E ; C    E the exact no-fit polygon B + (-A), C its coarsened form
  fit ID R ; P ; F ; G     F the exact inner-fit ring of part P in region ring R, G coarsened
Every answer line is "ID failures", then one line per failure.

pair: translations t strictly inside E make A + t overlap B, those outside do not, those
on its boundary only touch; C covers the true sum B + (-A) of shapely. fit: P + t lies in R
for t in F, not for t just outside F; G lies within F.

E is exact up to one grid unit: where two edges of the convolution cross, Boost.Polygon
puts the crossing on the integer grid. Overlaps and gaps are therefore judged with the
moved part shrunk or grown by GRID (by twice that on the boundary of an exact polygon,
whose corners can join two rounded crossings); the coarsened polygons, which the nesting uses, are
checked without tolerance.
"""

import importlib.util
import os
import sys

from shapely.affinity import translate
from shapely.geometry import Point, Polygon

TOUCH = 1e-6  # areas below this are taken as touching only
GRID = 1.0    # the rounding of crossings onto the grid
STEP = 2.0    # probes this far from the boundary points of E or F
CLEAR = 1.5   # a probe counts as inside or outside only this far from the boundary

_spec = importlib.util.spec_from_file_location(
    "intpolygonoracle", os.path.join(os.path.dirname(os.path.abspath(__file__)), "intpolygonoracle.py"))
intpolygonoracle = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(intpolygonoracle)


parse_rings = intpolygonoracle.parse_polygon


def parse(text):
    rings = parse_rings(text)
    holes = [r for r in rings[1:] if len(r) >= 3]
    return Polygon(rings[0], holes)


def boundary_points(polygon):
    rings = [polygon.exterior] + list(polygon.interiors)
    points = []
    for ring in rings:
        coords = list(ring.coords)[:-1]
        for i, (x, y) in enumerate(coords):
            nx, ny = coords[(i + 1) % len(coords)]
            points.append((x, y))
            points.append(((x + nx) / 2, (y + ny) / 2))
    return points


def probes(polygon):
    """(point, side) pairs: side 1 strictly inside, -1 outside, 0 on the boundary."""
    result = []
    for x, y in boundary_points(polygon):
        result.append(((x, y), 0))
        for dx in (-STEP, 0, STEP):
            for dy in (-STEP, 0, STEP):
                if dx == 0 and dy == 0:
                    continue
                q = Point(x + dx, y + dy)
                if polygon.boundary.distance(q) < CLEAR:
                    continue
                result.append(((q.x, q.y), 1 if polygon.contains(q) else -1))
    return result


def check_pair(a, b, exact, coarse, a_rings):
    failures = []
    # The true sum of the outer rings; holes of the operands only take area away from it.
    reflected = [(-x, -y) for x, y in a_rings[0]]
    true_sum = intpolygonoracle.minkowski([list(b.exterior.coords)[:-1]], reflected)
    # With holes, the coarse outline still covers the true sum of the outer rings.
    cover = coarse if len(a_rings) == 1 and not b.interiors else Polygon(coarse.exterior)
    missed = true_sum.difference(cover).area
    if missed > TOUCH:
        failures.append("coarse polygon misses %g of the true sum" % missed)
    if exact.difference(coarse).area > TOUCH:
        failures.append("coarse polygon misses %g of the exact one" % exact.difference(coarse).area)
    for (x, y), side in probes(exact):
        moved = translate(a, x, y)
        overlap = moved.intersection(b).area
        deep = moved.buffer(-GRID, join_style=2).intersection(b).area
        # A part that fits a notch of the other exactly slides along a zero-width region
        # that the sum does not keep: inside E it still touches B there.
        if side == 1 and overlap <= TOUCH and moved.distance(b) > TOUCH:
            failures.append("inside at %g %g but no overlap" % (x, y))
        elif side == -1 and deep > TOUCH:
            failures.append("outside at %g %g but overlap %g" % (x, y, overlap))
        elif side == 0 and (moved.buffer(-2 * GRID, join_style=2).intersection(b).area > TOUCH
                            or moved.distance(b) > 2 * GRID):
            failures.append("on the boundary at %g %g: overlap %g, gap %g" % (x, y, overlap, moved.distance(b)))
    return failures


def check_fit(region, part, exact, coarse):
    failures = []
    if coarse.difference(exact).area > TOUCH:
        failures.append("coarse fit region leaves the exact one by %g" % coarse.difference(exact).area)
    for (x, y), side in probes(exact):
        moved = translate(part, x, y)
        outside = moved.difference(region).area
        if side == 1 and outside > TOUCH:
            failures.append("placed at %g %g the part leaves the region by %g" % (x, y, outside))
        elif side == 0 and moved.buffer(-2 * GRID, join_style=2).difference(region).area > TOUCH:
            failures.append("placed at %g %g the part leaves the region by %g" % (x, y, outside))
        elif side == -1 and moved.buffer(GRID, join_style=2).difference(region).area <= TOUCH:
            failures.append("outside the fit region at %g %g but the part lies in the region" % (x, y))
    # Every placement the coarsened region allows is safe, without tolerance.
    for (x, y), side in probes(coarse):
        if side >= 0:
            outside = translate(part, x, y).difference(region).area
            if outside > TOUCH:
                failures.append("coarse placement at %g %g leaves the region by %g" % (x, y, outside))
    return failures


def main():
    with open(sys.argv[1]) as requests, open(sys.argv[2], "w") as answers:
        for line in requests:
            fields = line.split(None, 2)
            if len(fields) < 3:
                continue
            kind, ident, rest = fields
            texts = rest.split(";")
            polygons = [parse(p) for p in texts]
            if kind == "pair":
                failures = check_pair(*polygons, parse_rings(texts[0]))
            else:
                failures = check_fit(*polygons)
            answers.write("%s %d\n" % (ident, len(failures)))
            for failure in failures[:5]:
                answers.write("  %s\n" % failure)


main()
