"""Checks the approaches of the contours of a sheet with shapely.

Input: "sheet <width> <height>", then per contour "contour <id> <kind> x y x y ..." (its
sample points; kind 0 a hole, 1 an outline), "start x y" (its start sample), "approach
<clear> <segments...>" where each segment is "L x0 y0 x1 y1" or "A x0 y0 x1 y1 cx cy <2|3>"
and clear is 1 when the approach must keep its clearances (a fitted approach, or a fallback
whose shortening succeeded). Every approach ends at its start sample and starts in the
scrap; a clear one keeps 0.5 mm from every other contour and its start 2 mm inside the
sheet; one that ends in an arc meets the contour tangentially. Prints "ok <contours>" or the
first failure and exits 1.
"""
import math
import sys

from shapely.geometry import LineString, Point, Polygon


def arc_points(x0, y0, x1, y1, cx, cy, kind):
    a0 = math.atan2(y0 - cy, x0 - cx)
    a1 = math.atan2(y1 - cy, x1 - cx)
    r = math.hypot(x0 - cx, y0 - cy)
    if kind == 2:
        while a1 <= a0:
            a1 += 2 * math.pi
    else:
        while a1 >= a0:
            a1 -= 2 * math.pi
    steps = max(4, int(abs(a1 - a0) * r / 0.05))
    return [(cx + r * math.cos(a0 + (a1 - a0) * k / steps), cy + r * math.sin(a0 + (a1 - a0) * k / steps))
            for k in range(steps + 1)]


def main():
    contours = []
    with open(sys.argv[1]) as f:
        lines = [l.split() for l in f if l.strip()]
    width, height = float(lines[0][1]), float(lines[0][2])
    i = 1
    while i < len(lines):
        cid, kind = lines[i][1], int(lines[i][2])
        v = [float(t) for t in lines[i][3:]]
        ring = list(zip(v[0::2], v[1::2]))
        start = (float(lines[i + 1][1]), float(lines[i + 1][2]))
        clear = lines[i + 2][1] == "1"
        tokens = lines[i + 2][2:]
        segments = []
        k = 0
        while k < len(tokens):
            if tokens[k] == "L":
                segments.append(("L", [float(t) for t in tokens[k + 1:k + 5]]))
                k += 5
            else:
                segments.append(("A", [float(t) for t in tokens[k + 1:k + 7]] + [int(tokens[k + 7])]))
                k += 8
        contours.append((cid, kind, ring, start, clear, segments))
        i += 3
    shapes = {c[0]: Polygon(c[2]) for c in contours}
    for cid, kind, ring, start, clear, segments in contours:
        if not segments:
            print(f"contour {cid}: no approach")
            sys.exit(1)
        points = []
        for typ, v in segments:
            points += [(v[0], v[1]), (v[2], v[3])] if typ == "L" else arc_points(*v)
        end = points[-1]
        if math.dist(end, start) > 1e-6:
            print(f"contour {cid}: the approach ends at {end}, not at {start}")
            sys.exit(1)
        first = Point(points[0])
        inside = shapes[cid].contains(first)
        if inside != (kind == 0):
            print(f"contour {cid}: the approach starts at {points[0]} outside the scrap")
            sys.exit(1)
        if clear:
            x, y = points[0]
            if not (2 - 1e-9 <= x <= width - 2 + 1e-9 and 2 - 1e-9 <= y <= height - 2 + 1e-9):
                print(f"contour {cid}: the approach starts at {points[0]}, within 2 mm of the sheet edge")
                sys.exit(1)
            path = LineString(points)
            for other, shape in shapes.items():
                if other != cid and path.distance(shape.exterior) < 0.5 - 1e-6:
                    print(f"contour {cid}: the approach comes {path.distance(shape.exterior)} near contour {other}")
                    sys.exit(1)
        typ, v = segments[-1]
        if typ == "A":
            tx, ty = -(v[3] - v[5]), v[2] - v[4]
            if v[6] == 3:
                tx, ty = -tx, -ty
            n = len(ring)
            j = min(range(n), key=lambda m: math.dist(ring[m], start))
            (ax, ay), (bx, by) = ring[(j - 1) % n], ring[(j + 1) % n]
            cross = (tx * (by - ay) - ty * (bx - ax)) / (math.hypot(tx, ty) * math.hypot(bx - ax, by - ay))
            if abs(cross) > 0.02:
                print(f"contour {cid}: the arc meets the contour at sin {cross}")
                sys.exit(1)
    print(f"ok {len(contours)}")


main()
