#!/usr/bin/python3
"""Outside reference for the integer polygon tests: areas of booleans, Minkowski sums and
mitred offsets of integer rings, computed with shapely (GEOS).

Request lines (numbers as text); a polygon is its outer ring, then its holes, the rings
separated by "|", each ring a list of x y pairs:
  boolean ID OP A ; B      -> boolean ID area      OP: union, intersection, difference
  minkowski ID A ; B       -> minkowski ID area    A or B without holes
  mitre ID D A             -> mitre ID area        offset by D with mitred corners

The Minkowski sum uses A + B = (A + b) union (boundary of A) + B for a connected B: B is cut
into triangles by ear clipping, and the boundary part of each triangle T is the union of
the convex hulls of every edge of A moved over T.
"""

import sys

from shapely.geometry import MultiPoint, Polygon
from shapely.ops import unary_union


def parse_polygon(text):
    rings = []
    for part in text.split("|"):
        values = [float(v) for v in part.split()]
        rings.append(list(zip(values[0::2], values[1::2])))
    return rings


def to_shapely(rings):
    shell = rings[0]
    holes = [r for r in rings[1:] if len(r) >= 3]
    return Polygon(shell, holes).buffer(0)


def signed_area(ring):
    s = 0.0
    for i in range(len(ring)):
        x0, y0 = ring[i]
        x1, y1 = ring[(i + 1) % len(ring)]
        s += x0 * y1 - x1 * y0
    return s / 2


def inside_triangle(p, a, b, c):
    def cross(o, u, v):
        return (u[0] - o[0]) * (v[1] - o[1]) - (u[1] - o[1]) * (v[0] - o[0])

    return cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0


def ear_clip(ring):
    points = list(ring)
    if signed_area(points) < 0:
        points.reverse()
    triangles = []
    guard = 0
    while len(points) > 3 and guard < 100000:
        guard += 1
        n = len(points)
        for i in range(n):
            a, b, c = points[i - 1], points[i], points[(i + 1) % n]
            turn = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
            if turn <= 0:
                if turn == 0:
                    del points[i]
                    break
                continue
            if any(inside_triangle(p, a, b, c) for p in points if p not in (a, b, c)):
                continue
            triangles.append((a, b, c))
            del points[i]
            break
    if len(points) == 3:
        triangles.append(tuple(points))
    return triangles


def minkowski(a_rings, b_ring):
    region = to_shapely(a_rings)
    edges = []
    for ring in a_rings:
        for i in range(len(ring)):
            edges.append((ring[i], ring[(i + 1) % len(ring)]))
    pieces = []
    for t in ear_clip(b_ring):
        tx, ty = t[0]
        pieces.append(Polygon([(x + tx, y + ty) for x, y in a_rings[0]],
                              [[(x + tx, y + ty) for x, y in h] for h in a_rings[1:] if len(h) >= 3]).buffer(0))
        for p, q in edges:
            corners = [(p[0] + x, p[1] + y) for x, y in t] + [(q[0] + x, q[1] + y) for x, y in t]
            pieces.append(MultiPoint(corners).convex_hull)
    del region
    return unary_union(pieces)


def main(path_in, path_out):
    answers = []
    with open(path_in) as requests:
        for line in requests:
            words = line.split(None, 2)
            if len(words) < 3:
                continue
            kind, ident, rest = words
            if kind == "boolean":
                op, operands = rest.split(None, 1)
                a_text, b_text = operands.split(";")
                a = to_shapely(parse_polygon(a_text))
                b = to_shapely(parse_polygon(b_text))
                result = {"union": a.union, "intersection": a.intersection, "difference": a.difference}[op](b)
                answers.append("boolean %s %.6f" % (ident, result.area))
            elif kind == "minkowski":
                a_text, b_text = rest.split(";")
                a, b = parse_polygon(a_text), parse_polygon(b_text)
                if len(b) > 1:
                    a, b = b, a
                result = minkowski(a, b[0])
                answers.append("minkowski %s %.6f" % (ident, result.area))
            elif kind == "mitre":
                d, polygon_text = rest.split(None, 1)
                result = to_shapely(parse_polygon(polygon_text)).buffer(float(d), join_style=2, mitre_limit=100)
                answers.append("mitre %s %.6f" % (ident, result.area))
    with open(path_out, "w") as out:
        out.write("\n".join(answers) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
