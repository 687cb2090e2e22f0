#!/usr/bin/python3
"""Checks packings of parts into packages on their own, from the packages' content.

  nest3check.py CASES   a JSON list of cases:
                        {"name": ..., "bin": [x0, y0, z0, x1, y1, z1], "maxWeight": w,
                         "parts": {"NAME": {"mass": m, "count": n}, ...},
                         "packages": [{"weight": w,
                                       "bodies": [{"part": "NAME", "box": [x0, y0, z0, x1, y1, z1]}, ...]},
                                      ...]}

A packing is valid when every copy of every part lies in exactly one package, every
body's box lies inside the bin, no two bodies' boxes of one package share interior volume
(touching is allowed), and every package weighs what its bodies weigh and no more than the
bin allows. Prints "ok NAME" or "fail NAME: REASON" per case; exits with 1 on any failure.
"""

import json
import sys

TOLERANCE = 1e-6


def problems(case):
    bin_box = case["bin"]
    parts = case["parts"]
    seen = {name: 0 for name in parts}
    for number, package in enumerate(case["packages"]):
        weight = 0.0
        boxes = []
        for body in package["bodies"]:
            name = body["part"]
            if name not in parts:
                yield f"package {number}: unknown part {name}"
                continue
            seen[name] += 1
            weight += parts[name]["mass"]
            b = body["box"]
            for a in range(3):
                if b[a] < bin_box[a] - TOLERANCE or b[a + 3] > bin_box[a + 3] + TOLERANCE:
                    yield f"package {number}: {name} at {b} leaves the bin {bin_box}"
                    break
            for other_name, o in boxes:
                if all(min(b[a + 3], o[a + 3]) - max(b[a], o[a]) > TOLERANCE for a in range(3)):
                    yield f"package {number}: {name} {b} overlaps {other_name} {o}"
            boxes.append((name, b))
        if abs(weight - package["weight"]) > 1e-9 * max(1.0, weight):
            yield f"package {number} claims {package['weight']} but holds {weight}"
        if weight > case["maxWeight"] * (1 + 1e-12):
            yield f"package {number} weighs {weight} > {case['maxWeight']}"
    for name, part in parts.items():
        if seen[name] != part["count"]:
            yield f"part {name}: {seen[name]} copies packed, {part['count']} given"


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    failed = False
    for case in cases:
        found = list(problems(case))
        if found:
            failed = True
            print(f"fail {case['name']}: " + "; ".join(found[:5]))
        else:
            print(f"ok {case['name']}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
