"""Area and orientation of flat-part contours, measured with shapely.

Reads from standard input a JSON list of contours, each {"outer": [[x, y], ...],
"holes": [[[x, y], ...], ...]}, and prints one line: the summed area (holes taken away),
then 1 or 0 for: every contour is a valid polygon, every outer ring runs
counter-clockwise, every hole runs clockwise.
"""
import json
import sys

from shapely.geometry import LinearRing, Polygon


def main():
    contours = json.load(sys.stdin)
    polygons = [Polygon(c["outer"], c["holes"]) for c in contours]
    valid = all(p.is_valid for p in polygons)
    outer_ccw = all(LinearRing(c["outer"]).is_ccw for c in contours)
    holes_cw = all(not LinearRing(h).is_ccw for c in contours for h in c["holes"])
    print(repr(sum(p.area for p in polygons)), int(valid), int(outer_ccw), int(holes_cw))


if __name__ == "__main__":
    main()
