#!/usr/bin/python3
"""Outside reference for the convex hull and the minimum-area rectangle: shapely (GEOS).

Each input line is one point set, "x0 y0 x1 y1 ..." (numbers as text). Each output line
answers it: "hull N x0 y0 ... area A", the hull's vertices without the closing repeat
(N of them, exactly as given in the input) and the area of shapely's minimum rotated
rectangle of the set (0 when the set is degenerate).
"""

import sys

from shapely.geometry import MultiPoint


def answer(numbers):
    points = list(zip(numbers[0::2], numbers[1::2]))
    cloud = MultiPoint(points)
    hull = cloud.convex_hull
    if hull.geom_type == "Polygon":
        vertices = list(hull.exterior.coords)[:-1]
    else:
        vertices = list(hull.coords)
    rectangle = cloud.minimum_rotated_rectangle
    words = ["hull", str(len(vertices))]
    for x, y in vertices:
        words += [repr(x), repr(y)]
    words += ["area", repr(rectangle.area)]
    return " ".join(words)


def main():
    with open(sys.argv[1]) as source:
        for line in source:
            numbers = [float(word) for word in line.split()]
            if numbers:
                print(answer(numbers))


if __name__ == "__main__":
    main()
