"""Long polylines as ezdxf writes and reads them: writes drawings of LWPOLYLINE and
POLYLINE entities of tens of thousands of vertices (bulges, widths, closed and open, the
extrusion turned round, a 3-D polyline, a polygon mesh that draws nothing) into DIR, reads
each back with ezdxf and prints, per file, every drawable entity's layer, colour (256: that
of its layer) and segments in
world coordinates: kind, ends, and for an arc its centre, radius and sense (ezdxf's
bulge_to_arc on the world points; turning the extrusion round turns the sense).

Usage: dxfpolylines.py DIR"""

import json
import math
import os
import sys

import ezdxf
from ezdxf.math import Vec3, bulge_to_arc


def wavy(count, seed):
    """(x, y, bulge) of `count` vertices apart from each other, every third with a bulge."""
    out = []
    for k in range(count):
        x = 0.25 * k + seed
        y = 40 * math.sin(0.01 * k + seed) + 3 * math.cos(0.7 * k)
        bulge = 0.0 if k % 3 else 0.4 * math.sin(0.05 * k + seed) + 0.05
        out.append((x, y, bulge))
    return out


def drawing():
    doc = ezdxf.new("R2010")
    doc.units = 4
    for name in ("Cut", "Engrave", "Marks", "Wire", "Mesh"):
        doc.layers.add(name)
    return doc, doc.modelspace()


def write(folder):
    names = []
    doc, space = drawing()
    space.add_line((0, -5), (3, -6), dxfattribs={"layer": "Marks"})
    closed = [(x, y, 1.5, 0.5, b) if k % 5 == 0 else (x, y, 0, 0, b) for k, (x, y, b) in enumerate(wavy(20000, 0.5))]
    space.add_lwpolyline(closed, format="xyseb", close=True, dxfattribs={"layer": "Cut", "color": 3})
    mirrored = space.add_lwpolyline(wavy(30000, 2.0), format="xyb", dxfattribs={"layer": "Engrave"})
    mirrored.dxf.extrusion = (0, 0, -1)
    space.add_line((5, -5), (8, -9), dxfattribs={"layer": "Marks"})
    doc.saveas(os.path.join(folder, "lightweight.dxf"))
    names.append("lightweight.dxf")

    doc, space = drawing()
    heavy = space.add_polyline2d([(x, y) for x, y, _ in wavy(7000, 1.0)], close=True,
                                 dxfattribs={"layer": "Cut"})
    for vertex, (_, _, bulge) in zip(heavy.vertices, wavy(7000, 1.0)):
        vertex.dxf.bulge = bulge
    turned = space.add_polyline2d([(x, y) for x, y, _ in wavy(6500, 3.0)], dxfattribs={"layer": "Engrave"})
    for vertex, (_, _, bulge) in zip(turned.vertices, wavy(6500, 3.0)):
        vertex.dxf.bulge = bulge
    turned.dxf.extrusion = (0, 0, -1)
    space.add_polyline3d([(x, y, 0.1 * k) for k, (x, y, _) in enumerate(wavy(6500, 4.0))],
                         dxfattribs={"layer": "Wire"})
    mesh = space.add_polymesh(size=(80, 60), dxfattribs={"layer": "Mesh"})
    for m in range(80):
        for n in range(60):
            mesh.set_mesh_vertex((m, n), (m, n, 0.01 * m * n))
    space.add_circle((-20, -20), 4, dxfattribs={"layer": "Marks"})
    doc.saveas(os.path.join(folder, "heavy.dxf"))
    names.append("heavy.dxf")
    return names


def segment(a, b, bulge):
    if bulge == 0:
        return {"kind": "line", "from": a, "to": b}
    center, _, _, radius = bulge_to_arc(a, b, bulge)
    return {"kind": "arc", "from": a, "to": b, "center": [center.x, center.y], "radius": radius, "ccw": bulge > 0}


def polyline_segments(points, bulges, closed):
    if closed and points[0] != points[-1]:
        points = points + [points[0]]
        bulges = bulges + [bulges[0]]
    return [segment(a, b, bulge) for a, b, bulge in zip(points, points[1:], bulges)]


def read(path):
    out = []
    for e in ezdxf.readfile(path).modelspace():
        before = len(out)
        kind = e.dxftype()
        if kind == "LINE":
            out.append({"layer": e.dxf.layer, "segments": [segment(list(e.dxf.start)[:2], list(e.dxf.end)[:2], 0)]})
        elif kind == "CIRCLE":
            c = e.dxf.center
            out.append({"layer": e.dxf.layer, "circle": [c.x, c.y, e.dxf.radius]})
        elif kind == "LWPOLYLINE":
            ocs = e.ocs()
            turned = ocs.uz.z < 0
            points = [[p.x, p.y] for p in map(Vec3, ocs.points_to_wcs([Vec3(x, y, 0) for x, y in e.get_points("xy")]))]
            # Widths written between a vertex's 20 and 42 leave it without bulge in the
            # program's reading: such vertices count as written without one.
            widths = [s != 0 or t != 0 for s, t in e.get_points("se")]
            bulges = [0.0 if w else (-b if turned else b) for w, (b,) in zip(widths, e.get_points("b"))]
            out.append({"layer": e.dxf.layer, "segments": polyline_segments(points, bulges, e.closed)})
        elif kind == "POLYLINE" and not (e.is_polygon_mesh or e.is_poly_face_mesh):
            if e.is_3d_polyline:
                points = [[v.dxf.location.x, v.dxf.location.y] for v in e.vertices]
                bulges = [0.0] * len(points)
            else:
                ocs = e.ocs()
                turned = ocs.uz.z < 0
                points = [[p.x, p.y] for p in map(Vec3, ocs.points_to_wcs([v.dxf.location for v in e.vertices]))]
                bulges = [-v.dxf.bulge if turned else v.dxf.bulge for v in e.vertices]
            out.append({"layer": e.dxf.layer, "segments": polyline_segments(points, bulges, e.is_closed)})
        if len(out) > before:
            out[-1]["color"] = e.dxf.color
    return out


def main(folder):
    print(json.dumps({name: read(os.path.join(folder, name)) for name in write(folder)}))


if __name__ == "__main__":
    main(sys.argv[1])
