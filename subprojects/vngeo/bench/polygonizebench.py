#!/usr/bin/python3
"""Times shapely (GEOS) on loose segments for the sheet benchmark.

Arguments: operation (polygonize or polygonize_full), the input file (one line string per
line as x y pairs), the answer file, the number of rounds. Answers the fastest round in
seconds and the number of polygons found.
"""

import sys
import time

from shapely.geometry import LineString
from shapely.ops import polygonize, polygonize_full


def main():
    operation, source, answer, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    lines = []
    with open(source) as text:
        for row in text:
            values = [float(v) for v in row.split()]
            if len(values) >= 4:
                lines.append(LineString(list(zip(values[0::2], values[1::2]))))
    best = None
    found = 0
    for _ in range(rounds):
        start = time.perf_counter()
        if operation == "polygonize":
            found = len(list(polygonize(lines)))
        else:
            polygons, _, _, _ = polygonize_full(lines)
            found = len(polygons.geoms)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    with open(answer, "w") as out:
        out.write("%.9f %d\n" % (best, found))


if __name__ == "__main__":
    main()
