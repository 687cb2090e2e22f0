#!/usr/bin/python3
"""Checks box packings on their own, without the engine.

  packcheck.py CASES   one case per line, a JSON object:
                       {"name": ..., "bin": [x0, y0, z0, x1, y1, z1],
                        "boxes": [[x0, y0, z0, x1, y1, z1, weight], ...],
                        "maxWeight": w, "bins": [[[index, x, y, z], ...], ...]}

For every case prints "ok NAME" or "fail NAME: REASON". A packing is valid when every input
box appears exactly once, every box lies inside the bin (positions are relative to the
bin's lower corner), no two boxes of one bin share interior volume (touching faces are
allowed), and with a positive maximum weight no bin holds more.
"""

import json
import sys


def problems(case):
    x0, y0, z0, x1, y1, z1 = case["bin"]
    size = (x1 - x0, y1 - y0, z1 - z0)
    boxes = case["boxes"]
    seen = [0] * len(boxes)
    for number, content in enumerate(case["bins"]):
        placed = []
        weight = 0
        for index, x, y, z in content:
            if not 0 <= index < len(boxes):
                yield f"bin {number}: no input box {index}"
                continue
            seen[index] += 1
            b = boxes[index]
            extent = (b[3] - b[0], b[4] - b[1], b[5] - b[2])
            weight += b[6]
            lower = (x, y, z)
            if any(lower[a] < 0 or lower[a] + extent[a] > size[a] for a in range(3)):
                yield f"box {index} at {lower} with extents {extent} leaves the bin {size}"
            for other, olower, oextent in placed:
                if all(lower[a] < olower[a] + oextent[a] and olower[a] < lower[a] + extent[a] for a in range(3)):
                    yield f"boxes {other} and {index} overlap in bin {number}"
            placed.append((index, lower, extent))
        if case["maxWeight"] > 0 and weight > case["maxWeight"]:
            yield f"bin {number} weighs {weight} > {case['maxWeight']}"
    for index, count in enumerate(seen):
        if count != 1:
            yield f"box {index} appears {count} times"


def main():
    for line in open(sys.argv[1]):
        if not line.strip():
            continue
        case = json.loads(line)
        found = list(problems(case))
        print(f"ok {case['name']}" if not found else f"fail {case['name']}: {found[0]}")


if __name__ == "__main__":
    main()
