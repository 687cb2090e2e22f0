#!/usr/bin/env python3
"""Outside check of nested layouts with shapely.

Reads a JSON file {"distance": d, "sheets": [{"sheet": [[x, y], ...],
"parts": [[[x, y], ...], ...]}, ...]} of placed original part outlines and prints one
line per fault: a part not inside its sheet, two parts that overlap, or two parts closer
than the nesting distance. Exit status 0 when there is no fault.

A part may also be {"outer": ring, "holes": [ring, ...]}, so that parts may lie in the
holes of others. With "overlapShare" s, two parts overlap when their common area exceeds
s times the smaller part's area."""

import json
import sys

from shapely.geometry import Polygon

# Absolute slack for the rounding of coordinates onto the integer grid and back.
SLACK = 1e-6


def main(path):
    with open(path) as f:
        data = json.load(f)
    distance = data.get("distance", 0.0)
    share = data.get("overlapShare")
    faults = []
    for s, sheet in enumerate(data["sheets"]):
        outline = Polygon(sheet["sheet"])
        scale = max(outline.bounds[2] - outline.bounds[0], outline.bounds[3] - outline.bounds[1])
        tolerance = SLACK * scale
        parts = [Polygon(p["outer"], p.get("holes", [])) if isinstance(p, dict) else Polygon(p)
                 for p in sheet["parts"]]
        grown = outline.buffer(tolerance, join_style=2)
        for i, part in enumerate(parts):
            if not part.is_valid:
                faults.append(f"sheet {s} part {i}: invalid outline")
            elif not grown.contains(part):
                faults.append(f"sheet {s} part {i}: outside the sheet by {part.difference(outline).area}")
        for i in range(len(parts)):
            for j in range(i + 1, len(parts)):
                overlap = parts[i].intersection(parts[j]).area
                limit = tolerance * tolerance if share is None else share * min(parts[i].area, parts[j].area)
                if overlap > limit:
                    faults.append(f"sheet {s} parts {i} {j}: overlap of area {overlap}")
                elif distance > 0 and parts[i].distance(parts[j]) < distance - tolerance:
                    faults.append(f"sheet {s} parts {i} {j}: {parts[i].distance(parts[j])} apart")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
