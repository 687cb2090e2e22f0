"""Outside figures of a maker's flat-pattern DXF for the sheet-cutting tests, read with
ezdxf and measured with shapely.

Usage: cuttingoracle.py DRAWING
Prints the net area of the largest contour (holes taken out) and its number of holes on
the first line, then one line "x1 y1 x2 y2" per bend line (a LINE of linetype CENTERX2),
which is no cutting contour.
"""
import sys

import ezdxf
from ezdxf import path as ezpath
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union


def main():
    doc = ezdxf.readfile(sys.argv[1])
    bends = []
    lines = []
    # End points snapped to a grid finer than any drawing tolerance, so that the contours
    # close where the drawing's entities meet.
    snap = lambda v: (round(v.x, 4), round(v.y, 4))
    for e in doc.modelspace():
        if e.dxftype() == "LINE" and e.dxf.linetype.upper() == "CENTERX2":
            bends.append((*snap(e.dxf.start), *snap(e.dxf.end)))
        elif e.dxftype() in ("LINE", "ARC", "CIRCLE", "LWPOLYLINE"):
            points = [snap(v) for v in ezpath.make_path(e).flattening(0.0005)]
            if len(points) >= 2:
                lines.append(LineString(points))
    faces = list(polygonize(unary_union(lines)))
    outer = max(faces, key=lambda p: Polygon(p.exterior).area)
    print(repr(outer.area), len(outer.interiors))
    for b in bends:
        print(*b)


if __name__ == "__main__":
    main()
