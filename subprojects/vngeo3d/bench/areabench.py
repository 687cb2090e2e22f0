#!/usr/bin/python3
"""GEOS (through shapely) beside the area benchmark: reads the two operands that the
benchmark wrote (the sheet and the cut-outs, or two plain polygons), densifies their arcs,
and times each boolean of the first operand with the second.

Arguments: geometry file, sagitta (largest gap between a densified arc and the true one),
repetitions. The geometry file holds lines "face NAME <ring>" and "hole NAME <ring>", a
ring being segments "L x0 y0 x1 y1" and "A x0 y0 x1 y1 cx cy ccw|cw"; the first NAME in the
file is the first operand. Prints one line per operation: its name, the best time in
seconds and the result's area; nothing for an operation whose result is not valid.
"""

import math
import os
import sys
import time

from shapely.geometry import Polygon
from shapely.ops import unary_union

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "vngeo", "tests"))
from oraclearcs import contour_points  # noqa: E402


def main():
    sagitta = float(sys.argv[2])
    repetitions = int(sys.argv[3])
    faces = {}
    with open(sys.argv[1]) as geometry:
        for text in geometry:
            t = text.split()
            if not t:
                continue
            if t[0] == "face":
                faces.setdefault(t[1], []).append((contour_points(t[2:], sagitta), []))
            else:
                faces[t[1]][-1][1].append(contour_points(t[2:], sagitta))
    regions = {name: unary_union([Polygon(shell, holes) for shell, holes in f]) for name, f in faces.items()}
    first, second = list(regions.values())[:2]
    operations = [("unite", first.union), ("intersect", first.intersection),
                  ("subtract", first.difference), ("symmetricDifference", first.symmetric_difference)]
    for name, operation in operations:
        best = math.inf
        for _ in range(repetitions):
            start = time.perf_counter()
            result = operation(second)
            best = min(best, time.perf_counter() - start)
        if result.is_valid:
            print("%s %.9f %.9f" % (name, best, result.area), flush=True)


if __name__ == "__main__":
    main()
