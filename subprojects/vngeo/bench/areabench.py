#!/usr/bin/python3
"""GEOS (through shapely) beside the area benchmark: reads the sheet and the cut-outs that
the benchmark wrote, densifies their arcs, and times each boolean of the sheet with the
cut-outs.

Arguments: geometry file, sagitta (largest gap between a densified arc and the true one),
repetitions. The geometry file holds lines "face NAME <ring>" and "hole NAME <ring>", a
ring being segments "L x0 y0 x1 y1" and "A x0 y0 x1 y1 cx cy ccw|cw". Prints one line per
operation: its name, the best time in seconds and the result's area.
"""

import math
import sys
import time

from shapely.geometry import Polygon
from shapely.ops import unary_union


def arc_points(x0, y0, x1, y1, cx, cy, turning, sagitta):
    r = math.hypot(x0 - cx, y0 - cy)
    a0 = math.atan2(y0 - cy, x0 - cx)
    if (x1 - x0) ** 2 + (y1 - y0) ** 2 < 1e-8:
        sweep = 2 * math.pi
    else:
        a1 = math.atan2(y1 - cy, x1 - cx)
        sweep = a1 - a0 if turning == "ccw" else a0 - a1
        if sweep <= 0:
            sweep += 2 * math.pi
    sense = 1.0 if turning == "ccw" else -1.0
    step = 2 * math.acos(max(-1.0, 1 - sagitta / r)) if sagitta < r else math.pi / 2
    steps = max(2, int(math.ceil(sweep / step)))
    return [(cx + r * math.cos(a0 + sense * sweep * k / steps),
             cy + r * math.sin(a0 + sense * sweep * k / steps)) for k in range(steps)]


def ring(tokens, sagitta):
    points = []
    i = 0
    while i < len(tokens):
        if tokens[i] == "L":
            points.append((float(tokens[i + 1]), float(tokens[i + 2])))
            i += 5
        else:
            x0, y0, x1, y1, cx, cy = (float(t) for t in tokens[i + 1:i + 7])
            points.extend(arc_points(x0, y0, x1, y1, cx, cy, tokens[i + 7], sagitta))
            i += 8
    return points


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
                faces.setdefault(t[1], []).append((ring(t[2:], sagitta), []))
            else:
                faces[t[1]][-1][1].append(ring(t[2:], sagitta))
    regions = {name: unary_union([Polygon(shell, holes) for shell, holes in f]) for name, f in faces.items()}
    sheet, cutouts = regions["sheet"], regions["cutouts"]
    operations = [("unite", sheet.union), ("intersect", sheet.intersection),
                  ("subtract", sheet.difference), ("symmetricDifference", sheet.symmetric_difference)]
    for name, operation in operations:
        best = math.inf
        for _ in range(repetitions):
            start = time.perf_counter()
            result = operation(cutouts)
            best = min(best, time.perf_counter() - start)
        print("%s %.9f %.9f" % (name, best, result.area))


if __name__ == "__main__":
    main()
