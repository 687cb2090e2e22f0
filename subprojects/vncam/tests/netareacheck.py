"""Checks the net area and centroid of cut-out pieces with shapely.

Input lines: "ring <id> <parent> <held> x y x y ..." for every contour (parent -1 for the
piece itself, held 1 when the contour's slug is held by joints), then "net <area> <cx> <cy>"
closing a piece. The region is the piece less the slugs that fall out: a child that is not
held falls out whole; in a held child the same rule applies to its own children. Prints
"ok <pieces>" or the first difference and exits 1.
"""
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def main():
    pieces = 0
    rings = {}
    with open(sys.argv[1]) as f:
        for raw in f:
            parts = raw.split()
            if not parts:
                continue
            if parts[0] == "ring":
                v = [float(t) for t in parts[4:]]
                rings[int(parts[1])] = (int(parts[2]), parts[3] == "1", Polygon(list(zip(v[0::2], v[1::2]))))
                continue
            area, cx, cy = (float(t) for t in parts[1:])
            children = {}
            for i, (parent, _, _) in rings.items():
                children.setdefault(parent, []).append(i)
            falling = []
            stack = list(children.get(0, []))
            while stack:
                c = stack.pop()
                if rings[c][1]:
                    stack += children.get(c, [])
                else:
                    falling.append(rings[c][2])
            region = rings[0][2].difference(unary_union(falling)) if falling else rings[0][2]
            pieces += 1
            ok = abs(region.area - area) <= 1e-6 * max(1.0, region.area)
            if ok and region.area > 1e-5:
                ok = abs(region.centroid.x - cx) <= 1e-6 and abs(region.centroid.y - cy) <= 1e-6
            if not ok:
                print(f"piece {pieces}: {area} ({cx}, {cy}) against {region.area} "
                      f"({region.centroid.x}, {region.centroid.y})")
                sys.exit(1)
            rings = {}
    print(f"ok {pieces}")


main()
