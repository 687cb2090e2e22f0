"""Bend lines of a flat part placed in its own frame, for comparing a flat part with the
maker's drawing whatever the position and turn of either.

The frame is the outline's minimum-area rectangle: per bend line the distances of its
middle from the rectangle's centre along the long and the short side (unsigned, so that
a mirrored or half-turned drawing compares equal), its length and its angle to the long
side folded into [0, pi/2]. Printed as JSON with the rectangle's sides and the number of
holes.

dxf FILE: the drawing read by ezdxf; bend lines are its LINEs of linetype CENTERX2, the
outline and holes the faces that its other curves close.
rings FILE: FILE holds {"outer": [[x, y], ...], "holes": [ring, ...],
"bends": [[x1, y1, x2, y2], ...]}.
"""
import json
import math
import sys


def placed(shell, holes, bends):
    from shapely.geometry import Polygon
    rectangle = Polygon(shell.exterior).minimum_rotated_rectangle
    corners = list(rectangle.exterior.coords)
    sides = [(corners[1][0] - corners[0][0], corners[1][1] - corners[0][1]),
             (corners[2][0] - corners[1][0], corners[2][1] - corners[1][1])]
    sides.sort(key=lambda s: math.hypot(*s), reverse=True)
    long_side, short_side = (math.hypot(*s) for s in sides)
    u = (sides[0][0] / long_side, sides[0][1] / long_side)
    v = (-u[1], u[0])
    c = rectangle.centroid
    lines = []
    for x1, y1, x2, y2 in bends:
        mx, my = (x1 + x2) / 2 - c.x, (y1 + y2) / 2 - c.y
        dx, dy = x2 - x1, y2 - y1
        angle = abs(math.atan2(dx * v[0] + dy * v[1], dx * u[0] + dy * u[1])) % math.pi
        angle = min(angle, math.pi - angle)
        lines.append([abs(mx * u[0] + my * u[1]), abs(mx * v[0] + my * v[1]), math.hypot(dx, dy), angle])
    lines.sort()
    return {"rectLong": long_side, "rectShort": short_side, "holes": holes, "bendLines": lines}


def dxf(path):
    import ezdxf
    from ezdxf import path as ezpath
    from shapely.geometry import LineString, Polygon
    from shapely.ops import polygonize, unary_union
    snap = lambda v: (round(v.x, 4), round(v.y, 4))
    bends = []
    curves = []
    for e in ezdxf.readfile(path).modelspace():
        if e.dxftype() == "LINE" and e.dxf.linetype.upper() == "CENTERX2":
            (x1, y1), (x2, y2) = snap(e.dxf.start), snap(e.dxf.end)
            bends.append([x1, y1, x2, y2])
        elif e.dxftype() in ("LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "SPLINE", "ELLIPSE"):
            points = [snap(v) for v in ezpath.make_path(e).flattening(0.0005)]
            if len(points) >= 2:
                curves.append(LineString(points))
    faces = list(polygonize(unary_union(curves)))
    outer = max(faces, key=lambda p: Polygon(p.exterior).area)
    print(json.dumps(placed(outer, len(outer.interiors), bends)))


def rings(path):
    from shapely.geometry import Polygon
    with open(path) as f:
        data = json.load(f)
    print(json.dumps(placed(Polygon(data["outer"], data["holes"]), len(data["holes"]), data["bends"])))


if __name__ == "__main__":
    {"dxf": dxf, "rings": rings}[sys.argv[1]](sys.argv[2])
