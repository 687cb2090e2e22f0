#!/usr/bin/python3
"""Times shapely's unary_union (GEOS) on the segment buffers of the region union benchmark.

Arguments: the input file (one region a line as contour tokens, "L x0 y0 x1 y1" and
"A x0 y0 x1 y1 cx cy ccw|cw", arcs densified here), the answer file, the number of
rounds. Answers the fastest round in seconds, the area of the union and its number of
holes.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

from shapely.geometry import Polygon  # noqa: E402
from shapely.ops import unary_union  # noqa: E402

from oraclearcs import contour_points  # noqa: E402

SAGITTA = 1e-4  # the program's own tolerance for equal loops


def main():
    source, answer, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(source) as text:
        polygons = [Polygon(contour_points(row.split(), SAGITTA)) for row in text if row.strip()]
    best = None
    united = None
    for _ in range(rounds):
        start = time.perf_counter()
        united = unary_union(polygons)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    parts = list(united.geoms) if hasattr(united, "geoms") else [united]
    with open(answer, "w") as out:
        out.write("%.9f %.6f %d\n" % (best, united.area, sum(len(p.interiors) for p in parts)))


if __name__ == "__main__":
    main()
