"""Checks the scrap cuts of holes with shapely.

Input lines: "hole <id> x y x y ..." (the hole's sample points), then per cut of that hole
"cut x y x y ..." (the vertices of a full cut) and "half x y x y ..." (a half cut). For
every hole: each full cut lies inside the hole and meets its contour nowhere; the ends of
full and half cuts stay within 1.2 mm of the contour; the cuts run along or across the long
side of the hole's minimum rotated rectangle (mod 90 degrees), judged by the median of the
full cuts' directions. Prints "ok <holes>" or the first failure and exits 1.
"""
import math
import statistics
import sys

from shapely.geometry import LineString, Point, Polygon


def pairs(values):
    v = [float(t) for t in values]
    return list(zip(v[0::2], v[1::2]))


def check(hole_id, ring, cuts, halves):
    hole = Polygon(ring)
    if not hole.is_valid:
        hole = hole.buffer(0)
    boundary = hole.exterior
    for pts in cuts:
        line = LineString(pts)
        if not hole.contains(line):
            return f"hole {hole_id}: cut {pts[0]}..{pts[-1]} leaves the hole"
        if line.intersects(boundary):
            return f"hole {hole_id}: cut {pts[0]}..{pts[-1]} meets the contour"
    for pts in cuts + halves:
        end = Point(pts[-1])
        if boundary.distance(end) > 1.2 + 1e-6:
            return f"hole {hole_id}: end {pts[-1]} is {boundary.distance(end)} off the contour"
    for pts in cuts:
        if boundary.distance(Point(pts[0])) > 1.2 + 1e-6:
            return f"hole {hole_id}: start {pts[0]} is {boundary.distance(Point(pts[0]))} off the contour"
    # The hull first: this shapely turns every point of the shape for each hull edge.
    rect = list(hole.convex_hull.simplify(0.02).minimum_rotated_rectangle.exterior.coords)
    sides = [math.dist(rect[0], rect[1]), math.dist(rect[1], rect[2])]
    # A nearly square rectangle has no long side to follow.
    if abs(sides[0] - sides[1]) < 0.05 * max(sides):
        return None
    a, b = (rect[0], rect[1]) if sides[0] > sides[1] else (rect[1], rect[2])
    long_side = math.atan2(b[1] - a[1], b[0] - a[0])
    deviations = []
    for pts in cuts:
        (x0, y0), (x1, y1) = pts[0], pts[-1]
        if math.hypot(x1 - x0, y1 - y0) < 5:
            continue
        d = (math.atan2(y1 - y0, x1 - x0) - long_side) % (math.pi / 2)
        deviations.append(min(d, math.pi / 2 - d))
    if deviations and statistics.median(deviations) > math.radians(1.5):
        return f"hole {hole_id}: cuts deviate {math.degrees(statistics.median(deviations))} degrees from the long side"
    return None


def main():
    holes = []
    with open(sys.argv[1]) as f:
        for raw in f:
            parts = raw.split()
            if not parts:
                continue
            if parts[0] == "hole":
                holes.append((parts[1], pairs(parts[2:]), [], []))
            elif parts[0] == "cut":
                holes[-1][2].append(pairs(parts[1:]))
            elif parts[0] == "half":
                holes[-1][3].append(pairs(parts[1:]))
    for hole_id, ring, cuts, halves in holes:
        failure = check(hole_id, ring, cuts, halves)
        if failure:
            print(failure)
            sys.exit(1)
    print(f"ok {len(holes)}")


main()
