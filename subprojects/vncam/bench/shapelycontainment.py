"""The peer of the sheet contours benchmark: which contours of a sheet lie inside which, by
shapely (an STRtree of the contours and prepared polygons' contains).

Usage: shapelycontainment.py --rounds R INPUT OUTPUT. INPUT holds one contour a line, its
points "x y x y ...". They are read once, outside the timing; OUTPUT gets the fastest of R
rounds in seconds, then the number of contours and the number of (container, inside) pairs.
"""

import sys
import time
import warnings

import shapely

from shapely.geometry import Polygon
from shapely.prepared import prep
from shapely.strtree import STRtree

SHAPELY_1 = shapely.__version__.startswith("1.")
warnings.filterwarnings("ignore")


def query(tree, polygon):
    """The indices of the contours whose boxes meet the polygon's (shapely 1.8 and 2)."""
    if hasattr(tree, "query_items"):
        return tree.query_items(polygon)
    return tree.query(polygon)


def pairs(polygons):
    if SHAPELY_1:
        tree = STRtree(polygons, range(len(polygons)))
    else:
        tree = STRtree(polygons)
    count = 0
    for i, polygon in enumerate(polygons):
        container = prep(polygon)
        for j in query(tree, polygon):
            if j != i and container.contains(polygons[j]):
                count += 1
    return count


def main():
    rounds = int(sys.argv[2])
    with open(sys.argv[3]) as f:
        polygons = []
        for line in f:
            values = [float(v) for v in line.split()]
            polygons.append(Polygon(list(zip(values[0::2], values[1::2]))))
    best, found = float("inf"), 0
    for _ in range(rounds):
        start = time.perf_counter()
        found = pairs(polygons)
        best = min(best, time.perf_counter() - start)
    with open(sys.argv[4], "w") as f:
        f.write("%.9f\n%d\n%d\n" % (best, len(polygons), found))


if __name__ == "__main__":
    main()
