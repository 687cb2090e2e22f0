#!/usr/bin/python3
"""Checks sheet nestings on their own, from the exported contours, with shapely.

  nest2check.py CASES   a JSON list of cases:
                        {"name": ..., "distance": d, "parts": n,
                         "counts": [c, ...] (optional),
                         "sheets": [{"outline": [[x, y], ...],
                                     "placed": [{"part": i, "outer": [[x, y], ...],
                                                 "holes": [[[x, y], ...], ...]}, ...]}, ...]}

A nesting is valid when every placed part lies inside its sheet's outline, no two placed
parts of one sheet are closer than the distance (so none overlap), and every part index
below "parts" is placed exactly once over all sheets (or as often as "counts" says).
Prints "ok NAME" or "fail NAME: REASON" per case; exits with 1 on any failure.
"""

import json
import sys

from shapely.geometry import Polygon

# Coordinates come as decimal text of doubles; allow for their rounding.
TOLERANCE = 1e-6


def check(case):
    distance = case["distance"]
    counts = {}
    for s, sheet in enumerate(case["sheets"]):
        outline = Polygon(sheet["outline"])
        if not outline.is_valid:
            return "sheet %d: invalid outline" % s
        allowed = outline.buffer(TOLERANCE)
        shapes = []
        for placed in sheet["placed"]:
            shape = Polygon(placed["outer"], placed["holes"])
            if not shape.is_valid:
                return "sheet %d: part %d has an invalid contour" % (s, placed["part"])
            if not allowed.contains(shape):
                return "sheet %d: part %d leaves the sheet" % (s, placed["part"])
            counts[placed["part"]] = counts.get(placed["part"], 0) + 1
            shapes.append(shape)
        for i, shape in enumerate(shapes):
            for j in range(i + 1, len(shapes)):
                gap = shape.distance(shapes[j])
                if gap < distance - TOLERANCE:
                    return "sheet %d: parts %d and %d are %.6f apart (at least %.6f wanted)" % (
                        s, sheet["placed"][i]["part"], sheet["placed"][j]["part"], gap, distance)
    wanted = case.get("counts", [1] * case["parts"])
    for part in range(case["parts"]):
        if counts.get(part, 0) != wanted[part]:
            return "part %d placed %d times (%d wanted)" % (part, counts.get(part, 0), wanted[part])
    return None


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    failed = False
    for case in cases:
        reason = check(case)
        if reason:
            failed = True
            print("fail %s: %s" % (case["name"], reason))
        else:
            print("ok %s" % case["name"])
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
