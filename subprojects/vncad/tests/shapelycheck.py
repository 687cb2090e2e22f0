#!/usr/bin/python3
# Reads polygons as JSON lists of [x, y] rings from standard input and prints the area of
# the intersection of the first two and the area of each, computed by shapely.
import json
import sys

from shapely.geometry import Polygon

rings = json.load(sys.stdin)
a, b = Polygon(rings[0]), Polygon(rings[1])
print(json.dumps({"intersection": a.intersection(b).area, "areas": [Polygon(r).area for r in rings]}))
