#!/usr/bin/python3
"""Times the offset of a polyline for the offset benchmark: shapely's parallel_offset or
buffer (GEOS), or pyclipper's round offset of the open path (Clipper) on the path scaled to
integers.

Arguments: the peer (parallel_offset, buffer or pyclipper), the input file (one path per
line as x y pairs), the answer file, the number of rounds and the offset distance. Answers
the fastest round in seconds over all paths and the total length of the offset lines (for
buffer and pyclipper: of the boundaries).
"""

import math
import sys
import time

SCALE = 1000  # integer units per length unit for Clipper
ARC_TOLERANCE = 6e-4  # largest chord error of the round joins, as shapely's 16 chords a quarter at 0.5


def shapely_offset(paths, distance, kind):
    from shapely.geometry import LineString

    lines = [LineString(p) for p in paths]
    if kind == "parallel_offset":
        return lambda: [line.parallel_offset(distance, "right", join_style=1) for line in lines], \
            lambda results: sum(r.length for r in results)
    return lambda: [line.buffer(distance, cap_style=1, join_style=1) for line in lines], \
        lambda results: sum(r.exterior.length for r in results)


def clipper_offset(paths, distance):
    import pyclipper

    scaled = [[(round(x * SCALE), round(y * SCALE)) for x, y in p] for p in paths]

    def run():
        results = []
        for path in scaled:
            offset = pyclipper.PyclipperOffset(2.0, ARC_TOLERANCE * SCALE)
            offset.AddPath(path, pyclipper.JT_ROUND, pyclipper.ET_OPENROUND)
            results.append(offset.Execute(distance * SCALE))
        return results

    def measure(results):
        total = 0.0
        for rings in results:
            for ring in rings:
                total += sum(math.dist(ring[k - 1], ring[k]) for k in range(len(ring))) / SCALE
        return total

    return run, measure


def main():
    peer, source, answer, rounds, distance = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), float(sys.argv[5])
    paths = []
    with open(source) as text:
        for row in text:
            values = [float(v) for v in row.split()]
            paths.append(list(zip(values[0::2], values[1::2])))
    run, measure = clipper_offset(paths, distance) if peer == "pyclipper" else shapely_offset(paths, distance, peer)
    best = None
    results = None
    for _ in range(rounds):
        start = time.perf_counter()
        results = run()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    with open(answer, "w") as out:
        out.write("%.9f %.6f\n" % (best, measure(results)))


if __name__ == "__main__":
    main()
