#!/usr/bin/env python3
"""The segments of a drawing as scripts see them, against ezdxf's reading of the same
entities: a small drawing that ezdxf writes, with paths of one segment (a line, an arc, a
circle), of two (an open polyline), of a few (a closed polyline with bulges) and of some
thousands (polylines of 4,096 and 5,000 segments); lists of one and two elements are made
otherwise than longer ones; 3,500 polylines of 19 segments with bulges and one of 70,000
segments make more segments than the value makes in one step. The JSON text of createLayered's value and layerPaths' lists
give, path by path, every segment's ends, kind, centre and radius as ezdxf computes them
from the entities.

Usage: layeredsegments.py ZORVCLI
"""

import json
import math
import os
import sys
import tempfile

import ezdxf
from ezdxf.math import bulge_to_arc

from fsscript import Checks, run_module

MODULE = r"""
export function run() {
    const g = zorv.geo.util;
    const value = g.createLayered(zorv.io.fs.readFile(FILE));
    const text = JSON.stringify(value);
    return {text: text, layerPaths: g.layers(value).map(l => JSON.stringify(g.layerPaths(value, l.descriptor)))};
}
"""

# A segment as ezdxf gives it: kind "line" or "arc", the ends, and for an arc its centre,
# radius and sense.
def xy(p):
    return (p[0], p[1])


def line(a, b):
    return {"kind": "line", "from": xy(a), "to": xy(b)}


def arc(a, b, center, radius, ccw):
    return {"kind": "arc", "from": xy(a), "to": xy(b), "center": xy(center), "radius": radius, "ccw": ccw}


def polyline_segments(e):
    points = list(e.get_points("xyb"))
    if e.closed:
        points.append(points[0])
    out = []
    for (x0, y0, bulge), (x1, y1, _) in zip(points, points[1:]):
        if bulge == 0:
            out.append(line((x0, y0), (x1, y1)))
        else:
            center, _, _, radius = bulge_to_arc((x0, y0), (x1, y1), bulge)
            out.append(arc((x0, y0), (x1, y1), center, radius, bulge > 0))
    return out


def drawing(folder):
    """Writes the drawing; its paths as ezdxf reads the entities back, in their order."""
    doc = ezdxf.new("R2010")
    doc.units = 4  # millimetres: the reading keeps the coordinates as they are written
    space = doc.modelspace()
    space.add_line((1.5, -2.25), (7.125, 3.0))
    space.add_arc((10, 10), 2.5, 30, 200)
    space.add_circle((-4, 6), 1.75)
    space.add_lwpolyline([(0, 0, 0), (4, 0, 0.5), (4, 3, 0), (0, 3, -0.25)], format="xyb", close=True)
    space.add_lwpolyline([(-10, -10, 0.75), (-7, -9, 0), (-5, -12, 0)], format="xyb")
    for count in (4097, 5001):
        space.add_lwpolyline([(0.5 * k, 20 + math.sin(0.3 * k) + count) for k in range(count)])
    # More segments than the value's making takes at once (some 65,000): paths of 19
    # segments over the boundaries between its steps, then one longer than a step.
    for p in range(3500):
        space.add_lwpolyline([(40.0 * (p % 100) + 1.5 * k, -40.0 * (p // 100) + math.cos(0.7 * (k + p)), 0.1 * (k % 3))
                              for k in range(20)], format="xyb")
    space.add_lwpolyline([(0.25 * k, -2000 + math.sin(0.1 * k)) for k in range(70001)])
    path = os.path.join(folder, "drawing.dxf")
    doc.saveas(path)
    paths = []
    for e in ezdxf.readfile(path).modelspace():
        kind = e.dxftype()
        if kind == "LINE":
            paths.append([line(e.dxf.start, e.dxf.end)])
        elif kind == "ARC":
            paths.append([arc(e.start_point, e.end_point, e.dxf.center, e.dxf.radius, True)])
        elif kind == "CIRCLE":
            paths.append([{"kind": "circle", "center": xy(e.dxf.center), "radius": e.dxf.radius}])
        elif kind == "LWPOLYLINE":
            paths.append(polyline_segments(e))
    return path, paths


def near(a, b):
    return all(math.isclose(x, y, rel_tol=1e-12, abs_tol=1e-9) for x, y in zip(a, b)) and len(a) == len(b)


def differences(where, ours, theirs):
    """What differs between a path of the program (the archive form, or script segments when
    `script`) and ezdxf's path."""
    if len(ours) != len(theirs):
        return [f"{where}: {len(ours)} segments, ezdxf {len(theirs)}"]
    out = []
    for i, (s, t) in enumerate(zip(ours, theirs)):
        here = f"{where}, segment {i}"
        if "content" in s:  # a script segment {type, content}
            c = s["content"]
            kind = s["type"]
            ends = c["from"]["entries"], c["to"]["entries"]
            center = c.get("center", {}).get("entries")
            ccw = c.get("ccw")
            radius = math.dist(center, ends[0]) if center is not None else None
        else:
            kind = "line" if s["type"] == 1 else "arc"
            ends = s["from"]["entries"], s["to"]["entries"]
            center = s["center"]["entries"] if kind == "arc" else None
            ccw = s["type"] == 2 if kind == "arc" else None
            radius = s["radius"] if kind == "arc" else None
        if t["kind"] == "circle":
            if kind != "arc" or not near(ends[0], ends[1]) or not near(center, t["center"]) or \
                    not math.isclose(radius, t["radius"], rel_tol=1e-12):
                out.append(f"{here}: {s}, ezdxf a circle about {t['center']} of radius {t['radius']}")
            continue
        if kind != t["kind"] or not near(ends[0], t["from"]) or not near(ends[1], t["to"]):
            out.append(f"{here}: {s}, ezdxf {t}")
        elif kind == "arc" and (ccw != t["ccw"] or not near(center, t["center"]) or
                                not math.isclose(radius, t["radius"], rel_tol=1e-9)):
            out.append(f"{here}: {s}, ezdxf {t}")
    return out


def main(zorvcli):
    check = Checks()
    with tempfile.TemporaryDirectory() as home:
        path, theirs = drawing(home)
        out, _ = run_module(zorvcli, home, home, MODULE.replace("FILE", json.dumps(path)))
    value = json.loads(out["text"])
    ours = [p["second"] for p in value["layeredPaths"]]
    check("paths", [len(p) for p in ours], [len(p) for p in theirs])
    check("layers of the paths", [p["first"] for p in value["layeredPaths"]], [0] * len(theirs))
    check("the value's keys", sorted(value), ["layerToLayeredPathDescriptors", "layeredPaths", "layers"])
    found = []
    for i, (a, b) in enumerate(zip(ours, theirs)):
        found += differences(f"path {i} of layeredPaths", a, b)
    layer = [json.loads(t) for t in out["layerPaths"]]
    check("one layer's paths", [len(p) for l in layer for p in l], [len(p) for p in theirs])
    for i, (a, b) in enumerate(zip((p for l in layer for p in l), theirs)):
        found += differences(f"path {i} of layerPaths", a, b)
    check("segments that differ from ezdxf's (the first ten)", found[:10], [])
    check.finish("a drawing's segments as scripts see them agree with ezdxf's entities")


if __name__ == "__main__":
    main(sys.argv[1])
