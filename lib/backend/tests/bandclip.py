#!/usr/bin/env python3
"""Shapely's clip of hole segments by the bands of bend lines, for the bend script tests.

Reads JSON {"segments": [[x0, y0, x1, y1], ...], "bands": [[[x, y] * 4], ...]} on standard
input, where a segment [x0, y0, x1, y1, cx, cy, sense] is an arc about (cx, cy), sense 1
counter-clockwise and -1 clockwise; writes, per band, the pieces of the segments inside it
as [[x0, y0, x1, y1], ...], each in the direction of its segment, in segment order. With --time it writes instead the
seconds that the clipping took (the benchmark's peer).
"""

import json
import math
import sys
import time

from shapely.geometry import LineString, Polygon
from shapely.strtree import STRtree


def pieces(geometry):
    if geometry.is_empty:
        return []
    if geometry.geom_type == "LineString":
        return [geometry]
    if geometry.geom_type in ("MultiLineString", "GeometryCollection"):
        return [g for part in geometry.geoms for g in pieces(part)]
    return []


def outline(segment):
    """The segment as a line string; arcs in chords whose sagitta stays below 1e-7."""
    x0, y0, x1, y1 = segment[:4]
    if len(segment) == 4:
        return LineString([(x0, y0), (x1, y1)])
    cx, cy, sense = segment[4:]
    radius = math.hypot(x0 - cx, y0 - cy)
    start = math.atan2(y0 - cy, x0 - cx)
    sweep = (math.atan2(y1 - cy, x1 - cx) - start) * sense % (2 * math.pi) or 2 * math.pi
    steps = max(2, math.ceil(sweep / math.sqrt(8e-7 / radius)))
    points = [(cx + radius * math.cos(start + sense * sweep * i / steps),
               cy + radius * math.sin(start + sense * sweep * i / steps)) for i in range(steps + 1)]
    points[-1] = (x1, y1)
    return LineString(points)


def main():
    data = json.load(sys.stdin)
    if "--time" in sys.argv:
        lines = [LineString([(x0, y0), (x1, y1)]) for x0, y0, x1, y1 in data["segments"]]
        bands = [Polygon(corners) for corners in data["bands"]]
        start = time.perf_counter()
        # As a shapely user clips many segments: the candidates of each band from a tree.
        tree = STRtree(lines)
        count = sum(len(pieces(line.intersection(band))) for band in bands for line in tree.query(band))
        json.dump({"seconds": time.perf_counter() - start, "pieces": count}, sys.stdout)
        return
    out = []
    for corners in data["bands"]:
        band = Polygon(corners)
        found = []
        for segment in data["segments"]:
            whole = outline(segment)
            for piece in pieces(whole.intersection(band)):
                (a, b), (c, d) = piece.coords[0], piece.coords[-1]
                # Keep the segment's direction, judged inside the piece: the ends of a closed
                # arc project to its start.
                early, late = (piece.interpolate(f, normalized=True) for f in (0.25, 0.75))
                if whole.project(early) > whole.project(late):
                    a, b, c, d = c, d, a, b
                found.append([a, b, c, d])
        out.append(found)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
