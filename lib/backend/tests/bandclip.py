#!/usr/bin/env python3
"""Shapely's clip of hole segments by the bands of bend lines, for the bend script tests.

Reads JSON {"segments": [[x0, y0, x1, y1], ...], "bands": [[[x, y] * 4], ...]} on standard
input; writes, per band, the pieces of the segments inside it as [[x0, y0, x1, y1], ...],
each in the direction of its segment, in segment order. With --time it writes instead the
seconds that the clipping took (the benchmark's peer).
"""

import json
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


def main():
    data = json.load(sys.stdin)
    lines = [LineString([(x0, y0), (x1, y1)]) for x0, y0, x1, y1 in data["segments"]]
    if "--time" in sys.argv:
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
        for x0, y0, x1, y1 in data["segments"]:
            for piece in pieces(LineString([(x0, y0), (x1, y1)]).intersection(band)):
                (a, b), (c, d) = piece.coords[0], piece.coords[-1]
                # Keep the segment's direction.
                if (c - a) * (x1 - x0) + (d - b) * (y1 - y0) < 0:
                    a, b, c, d = c, d, a, b
                found.append([a, b, c, d])
        out.append(found)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
