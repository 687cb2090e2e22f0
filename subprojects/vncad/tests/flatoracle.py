"""Outside measures of flat patterns for the unfolding tests.

overlap FILE: FILE holds {"polygons": [[[x, y], ...], ...]}; prints the area and bounds of
the union over all pairs i < j of the intersection of polygon i and polygon j (shapely).

dxf FILE: prints the measures of a flat-pattern DXF read by ezdxf: the outer boundary's
area, the net area with holes, the sides of the minimum-area rectangle, the hole areas
(sorted) and the lengths of the bend lines (LINEs of linetype CENTERX2), as JSON.

rings FILE: the same measures of a contour given as point rings (see rings()).
"""
import json
import math
import sys


def overlap(path):
    from shapely.geometry import Polygon
    from shapely.ops import unary_union
    with open(path) as f:
        polygons = [Polygon(p) for p in json.load(f)["polygons"]]
    parts = []
    for i in range(len(polygons)):
        for j in range(i + 1, len(polygons)):
            x = polygons[i].intersection(polygons[j])
            if x.area > 0:
                parts.append(x)
    result = unary_union(parts) if parts else Polygon()
    print(json.dumps({"area": result.area, "bounds": list(result.bounds) if parts else []}))


def dxf(path):
    import ezdxf
    from ezdxf import path as ezpath
    from shapely.geometry import LineString, Polygon
    from shapely.ops import polygonize, unary_union
    doc = ezdxf.readfile(path)
    bends = []
    lines = []
    # End points are snapped to a grid finer than any drawing tolerance, so that the
    # contours close where the drawing's entities meet.
    snap = lambda v: (round(v.x, 4), round(v.y, 4))
    for e in doc.modelspace():
        if e.dxftype() == "LINE" and e.dxf.linetype.upper() == "CENTERX2":
            bends.append(math.dist(snap(e.dxf.start), snap(e.dxf.end)))
        elif e.dxftype() in ("LINE", "ARC", "CIRCLE", "LWPOLYLINE", "POLYLINE", "SPLINE", "ELLIPSE"):
            points = [snap(v) for v in ezpath.make_path(e).flattening(0.0005)]
            if len(points) >= 2:
                lines.append(LineString(points))
    faces = list(polygonize(unary_union(lines)))
    outer = max(faces, key=lambda p: Polygon(p.exterior).area)
    print(json.dumps(measures(outer, sorted(bends))))


def measures(outer, bends):
    from shapely.geometry import Polygon
    shell = Polygon(outer.exterior)
    holes = sorted(Polygon(r).area for r in outer.interiors)
    corners = list(shell.minimum_rotated_rectangle.exterior.coords)
    sides = sorted([math.dist(corners[0], corners[1]), math.dist(corners[1], corners[2])], reverse=True)
    return {"outlineArea": shell.area, "netArea": outer.area, "rectLong": sides[0], "rectShort": sides[1],
            "holes": holes, "bendLines": bends}


def rings(path):
    """FILE holds {"outer": [[x, y], ...], "holes": [ring, ...], "bends": [length, ...]}."""
    from shapely.geometry import Polygon
    with open(path) as f:
        data = json.load(f)
    print(json.dumps(measures(Polygon(data["outer"], data["holes"]), sorted(data["bends"]))))


if __name__ == "__main__":
    {"overlap": overlap, "dxf": dxf, "rings": rings}[sys.argv[1]](sys.argv[2])
