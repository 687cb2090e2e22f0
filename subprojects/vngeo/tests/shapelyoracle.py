#!/usr/bin/python3
"""Outside reference for the geometry tests: reads contours of lines and arcs, densifies
the arcs finely and answers measures, distances, containment and simplicity through
shapely (GEOS).

Request lines (one per line, numbers as text):
  shape ID  L x0 y0 x1 y1 | A x0 y0 x1 y1 cx cy ccw|cw  ...   define contour ID
  measure ID                -> measure ID area centroidx centroidy length simple
  pointdist ID x y          -> pointdist ID x y distance-to-contour
  contains ID x y           -> contains ID x y inside(0/1) distance-to-contour
  shapedist IDA IDB         -> shapedist IDA IDB distance-between-contours
"""

import math
import sys

from shapely.geometry import LinearRing, LineString, Point, Polygon

MAX_ARC_STEP = 1e-3  # radians between densified arc points at most
MAX_SAGITTA = 2e-6  # largest gap between a densified arc and the true one
COINCIDENT_SQUARED = 1e-8


def arc_points(x0, y0, x1, y1, cx, cy, turning):
    r = math.hypot(x0 - cx, y0 - cy)
    a0 = math.atan2(y0 - cy, x0 - cx)
    if (x1 - x0) ** 2 + (y1 - y0) ** 2 < COINCIDENT_SQUARED:
        sweep = 2 * math.pi
    else:
        a1 = math.atan2(y1 - cy, x1 - cx)
        sweep = a1 - a0 if turning == "ccw" else a0 - a1
        if sweep <= 0:
            sweep += 2 * math.pi
    sense = 1.0 if turning == "ccw" else -1.0
    step = min(MAX_ARC_STEP, math.sqrt(8 * MAX_SAGITTA / r))
    steps = max(2, int(math.ceil(sweep / step)))
    points = []
    for k in range(steps):
        a = a0 + sense * sweep * k / steps
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


def contour(tokens):
    points = []
    i = 0
    while i < len(tokens):
        kind = tokens[i]
        if kind == "L":
            x0, y0 = float(tokens[i + 1]), float(tokens[i + 2])
            points.append((x0, y0))
            i += 5
        elif kind == "A":
            x0, y0, x1, y1, cx, cy = (float(t) for t in tokens[i + 1:i + 7])
            points.extend(arc_points(x0, y0, x1, y1, cx, cy, tokens[i + 7]))
            i += 8
        else:
            raise ValueError("unknown segment kind " + kind)
    return points


def main():
    shapes = {}
    answers = []
    with open(sys.argv[1]) as requests:
        for text in requests:
            tokens = text.split()
            if not tokens:
                continue
            command = tokens[0]
            if command == "shape":
                shapes[tokens[1]] = contour(tokens[2:])
            elif command == "measure":
                ring = LinearRing(shapes[tokens[1]])
                polygon = Polygon(ring)
                c = polygon.centroid
                answers.append("measure %s %.17g %.17g %.17g %.17g %d" % (
                    tokens[1], polygon.area, c.x, c.y, ring.length, 1 if ring.is_simple else 0))
            elif command == "pointdist":
                ring = LinearRing(shapes[tokens[1]])
                x, y = float(tokens[2]), float(tokens[3])
                answers.append("pointdist %s %s %s %.17g" % (tokens[1], tokens[2], tokens[3],
                                                              ring.distance(Point(x, y))))
            elif command == "contains":
                ring = LinearRing(shapes[tokens[1]])
                x, y = float(tokens[2]), float(tokens[3])
                inside = Polygon(ring).contains(Point(x, y))
                answers.append("contains %s %s %s %d %.17g" % (tokens[1], tokens[2], tokens[3],
                                                                1 if inside else 0, ring.distance(Point(x, y))))
            elif command == "shapedist":
                a = LineString(shapes[tokens[1]] + [shapes[tokens[1]][0]])
                b = LineString(shapes[tokens[2]] + [shapes[tokens[2]][0]])
                answers.append("shapedist %s %s %.17g" % (tokens[1], tokens[2], a.distance(b)))
            else:
                raise ValueError("unknown request " + command)
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(answers) + "\n")


if __name__ == "__main__":
    main()
