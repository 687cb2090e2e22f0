#!/usr/bin/python3
"""Times shapely's make_valid (GEOS) on self-crossing rings for the repair benchmark.

Arguments: the input file (one ring per line as x y pairs), the answer file, the number
of rounds. Answers the fastest round in seconds over all rings and the total area of
the results.
"""

import sys
import time

from shapely.validation import make_valid
from shapely.geometry import Polygon


def main():
    source, answer, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rings = []
    with open(source) as text:
        for row in text:
            values = [float(v) for v in row.split()]
            rings.append(Polygon(list(zip(values[0::2], values[1::2]))))
    best = None
    area = 0.0
    for _ in range(rounds):
        start = time.perf_counter()
        results = [make_valid(ring) for ring in rings]
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
        area = sum(r.area for r in results)
    with open(answer, "w") as out:
        out.write("%.9f %.6f\n" % (best, area))


if __name__ == "__main__":
    main()
