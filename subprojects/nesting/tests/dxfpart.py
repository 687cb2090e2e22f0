#!/usr/bin/python3
"""Reads a flat part from a DXF drawing with ezdxf: the outline from its LINE and ARC
entities (bend lines, linetype CENTERX2, left out), the holes from its CIRCLEs. Arcs and
circles become chords of at most 0.05 sagitta. Writes one line: the outer ring, then
every hole after "|", each ring "x y x y ...".

  dxfpart.py DRAWING OUT
"""

import math
import sys

import ezdxf
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union

SAGITTA = 0.05


def snapped(x, y):
    # Ends of lines and arcs meet only within the drawing's precision.
    return (round(x, 3), round(y, 3))


def arc_points(cx, cy, r, start, end):
    sweep = (end - start) % 360 or 360
    step = 2 * math.degrees(math.acos(max(-1.0, 1 - SAGITTA / r)))
    n = max(2, int(math.ceil(sweep / step)))
    return [snapped(cx + r * math.cos(math.radians(start + sweep * k / n)),
                    cy + r * math.sin(math.radians(start + sweep * k / n))) for k in range(n + 1)]


def drawing_curves(path):
    """The drawing's LINE and ARC entities (bend lines left out) as line strings, and its
    CIRCLEs as closed rings of points, read by ezdxf."""
    lines = []
    circles = []
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == "LINE" and e.dxf.get("linetype", "") != "CENTERX2":
            lines.append(LineString([snapped(e.dxf.start.x, e.dxf.start.y), snapped(e.dxf.end.x, e.dxf.end.y)]))
        elif kind == "ARC":
            lines.append(LineString(arc_points(e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
                                               e.dxf.start_angle, e.dxf.end_angle)))
        elif kind == "CIRCLE":
            circles.append(arc_points(e.dxf.center.x, e.dxf.center.y, e.dxf.radius, 0, 360))
    return lines, circles


def main(path, out):
    lines, circles = drawing_curves(path)
    holes = [ring[:-1] for ring in circles]
    outline = max(polygonize(unary_union(lines)), key=lambda p: p.area)
    outline = Polygon(outline.exterior.coords).simplify(0.001)
    rings = [list(outline.exterior.coords)[:-1]] + holes
    with open(out, "w") as f:
        f.write(" | ".join(" ".join("%.6f %.6f" % p for p in ring) for ring in rings) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
