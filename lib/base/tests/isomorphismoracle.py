#!/usr/bin/python3
"""Outside reference for the contour-set comparison: seeded random simple polygons, moved
by shapely.affinity either by one of the eight quarter turns and mirrorings (plus a shift)
or by a map that changes the shape (a turn by a non-right angle, a scale, a shear), and
shuffled. The expected answer comes from shapely itself: the second set is the same as
the first when each of its rings lies within the tolerance (Hausdorff distance) of a
distinct ring of the first set under one of the eight maps, both moved to their lower left
bounds.

Usage: isomorphismoracle.py SEED COUNT OUTFILE
Output, per case:
  case EXPECTED N           EXPECTED 1 or 0, N rings per set
  ring x0 y0 x1 y1 ...      N rings of the first set, then N of the second (closed,
                            first point not repeated)
"""

import math
import random
import sys

from shapely import affinity
from shapely.geometry import LineString, Polygon

TOLERANCE = 1e-4
SYMMETRIES = [(1, 0, 0, 1), (0, -1, 1, 0), (-1, 0, 0, -1), (0, 1, -1, 0),
              (1, 0, 0, -1), (0, 1, 1, 0), (-1, 0, 0, 1), (0, -1, -1, 0)]


def random_polygon(rng):
    """A star-shaped (hence simple) polygon of 5 to 10 corners around the origin."""
    count = rng.randint(5, 10)
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(count))
    points = [(r * math.cos(a), r * math.sin(a)) for a, r in ((a, rng.uniform(3, 12)) for a in angles)]
    polygon = Polygon(points)
    return polygon if polygon.is_valid and polygon.area > 1 else random_polygon(rng)


def symmetry(polygon, index):
    xx, xy, yx, yy = SYMMETRIES[index]
    # shapely's matrix [a, b, d, e, xoff, yoff] maps (x, y) to (a x + b y, d x + e y).
    return affinity.affine_transform(polygon, [xx, yx, xy, yy, 0, 0])


def to_origin(polygon):
    minx, miny, _, _ = polygon.bounds
    return affinity.translate(polygon, -minx, -miny)


def boundary(polygon):
    # As an open chain: shapely 1.8 measures Hausdorff distances of rings wrongly.
    return LineString(polygon.exterior.coords)


def same_shape(a, b):
    moved_b = boundary(to_origin(b))
    return any(boundary(to_origin(symmetry(a, k))).hausdorff_distance(moved_b) <= TOLERANCE for k in range(8))


def expected(first, second):
    used = [False] * len(second)
    for a in first:
        for j, b in enumerate(second):
            if not used[j] and same_shape(a, b):
                used[j] = True
                break
        else:
            return False
    return True


def changed(polygon, rng):
    kind = rng.randrange(3)
    if kind == 0:
        return affinity.rotate(polygon, rng.choice([30, 45, 135]), origin=(0, 0))
    if kind == 1:
        return affinity.scale(polygon, 1.05, 1.05, origin=(0, 0))
    return affinity.skew(polygon, xs=8, origin=(0, 0))


def ring_text(polygon):
    coordinates = list(polygon.exterior.coords)[:-1]
    return "ring " + " ".join(f"{x!r} {y!r}" for x, y in coordinates)


def main():
    seed, count, out_name = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    with open(out_name, "w") as out:
        for _ in range(count):
            first = [random_polygon(rng) for _ in range(rng.randint(1, 4))]
            second = []
            for polygon in first:
                moved = symmetry(polygon, rng.randrange(8))
                if rng.random() < 0.25:
                    moved = changed(moved, rng)
                second.append(affinity.translate(moved, rng.uniform(-50, 50), rng.uniform(-50, 50)))
            rng.shuffle(second)
            out.write(f"case {int(expected(first, second))} {len(first)}\n")
            for polygon in first + second:
                out.write(ring_text(polygon) + "\n")


if __name__ == "__main__":
    main()
